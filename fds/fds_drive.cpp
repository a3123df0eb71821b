/*
 * Emulates the disk adapter: the registers at $4020-$4033, the timer interrupt, and a head that
 * walks the inserted side one byte per kByteDelay clocks, reading or writing as the control
 * register says. fds_drive_clock runs timer, sound and head in that order. The head reaches
 * byte_step, which picks read_step or write_step; written bytes go into the side through
 * store_byte, and the walk ends in end_of_side. The profile in fds_disk.options selects
 * per-profile traits, and every access and step is logged to the event ring. The field table lays
 * out drive state for save states, hashing and text.
 */
#include "fds/fds_drive.h"

#include <cstring>

#include "base/event_ring.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "cart/cartridge.h"
#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/fds_hle.h"
#include "fds/fds_sound.h"

namespace tw {

FdsDrive fds_drive;

namespace {

// What sets the profiles apart, by `profile`.
struct ProfileTraits {
  u8 open_bus_mask;  // $4030 bits that come from open bus
  bool irq_at_end;   // the disk interrupt fires when the side ends
  bool reports_mirroring;
  bool reports_end;
  bool bit_serial_crc;
  bool later;  // the corrected behaviour of mesen2 and the console
};
// Rows indexed by profile: Mesen, Mesen2, hardware.
constexpr ProfileTraits kProfiles[3] = {
    {0x2C, false, false, false, true, false},
    {0x24, true, true, false, false, true},
    {0x23, true, true, true, false, true},
};

// Event-ring flags of a byte step.
enum ByteFlags : u16 { kWrote = 1, kGapEnd = 2, kTransfer = 4, kIrq = 8, kCrc = 0x10, kStored = 0x20 };
constexpr u32 kAckTimer = 1;
constexpr u32 kAckDisk = 2;
enum IrqSource : u32 { kTimerIrq = 1, kDiskIrq = 2 };
// Under kWriteAtMesen, a written byte lands two positions behind the head.
constexpr u8 kMesenWriteLag = 2;

const ProfileTraits& traits() {
  const int p = fds_disk.options.profile;
  // An out-of-range profile falls back to the Mesen row.
  return kProfiles[p >= 0 && p <= 2 ? p : 0];
}

bool is_profile(int profile) { return fds_disk.options.profile == profile; }

// Only a flag going from clear to set is logged.
void raise(u8& flag, IrqSource source) {
  if (flag) return;
  flag = 1;
  ring_event(kRingFdsIrq, 0, source);
}

// Clears the flags named and records which of them were set.
void acknowledge(u16 address, bool timer, bool disk_flag) {
  FdsDrive& d = fds_drive;
  // The event's value has 1 for the timer and 2 for the disk flag, and only for flags that were
  // actually set.
  const u32 cleared = (timer && d.timer_irq ? kAckTimer : 0) | (disk_flag && d.disk_irq ? kAckDisk : 0);
  if (timer) d.timer_irq = 0;
  if (disk_flag) d.disk_irq = 0;
  if (cleared) ring_event(kRingFdsAck, address, cleared);
}

void clock_timer() {
  FdsDrive& d = fds_drive;
  if (!d.irq_enabled) return;
  // The counter must reach zero and then see one more clock, so a reload of 2 fires on every third
  // clock.
  if (d.irq_counter != 0) {
    --d.irq_counter;
    return;
  }
  raise(d.timer_irq, kTimerIrq);
  d.irq_counter = d.irq_reload;
  // Without repeat, the timer fires once and then stops.
  if (!d.irq_repeat) d.irq_enabled = 0;
}

void crc_byte(u8 b) {
  FdsDrive& d = fds_drive;
  if (!traits().bit_serial_crc) {
    d.crc = disk_crc_step(d.crc, b);
    return;
  }
  // Bit-serial form: each data bit, lowest first, is folded in at bit 15 after the shift.
  for (int bit = 0; bit < 8; ++bit) {
    const bool out = d.crc & 1;
    d.crc = u16(d.crc >> 1);
    if (out) d.crc ^= 0x8408;
    if ((b >> bit) & 1) d.crc ^= 0x8000;
  }
}

DiskSide& inserted_side() { return fds_disk.sides[u32(fds_disk.inserted)]; }

void close_write_run() { write_run_close(fds_disk.run); }

// Refused under write protection or past the stream's end. A run's first byte lets the disk save
// copy the side before it changes. Only bytes that differ count as changes, but every stored byte
// goes into the write run.
bool store_byte(u32 position, u8 b) {
  if (fds_disk.options.write_protect) return false;
  std::vector<u8>& stream = inserted_side().stream;
  if (position >= stream.size()) return false;
  if (!fds_disk.run.active) disk_save_note_write_start(u32(fds_disk.inserted));
  const bool changed = stream[position] != b;
  if (changed) {
    stream[position] = b;
    fds_note_changed_byte(u32(fds_disk.inserted), position, b);
  }
  const u8 ctrl = fds_drive.ctrl;
  write_run_store(fds_disk.run, u32(fds_disk.inserted), position, changed, b, ctrl & kCtrlBlockStart, ctrl & kCtrlCrc);
  return true;
}

u16 read_step() {
  FdsDrive& d = fds_drive;
  const bool later = traits().later;
  // A read step ends any write run.
  close_write_run();
  const std::vector<u8>& stream = inserted_side().stream;
  const u8 b = d.position < stream.size() ? stream[d.position] : 0;
  u16 f = 0;
  // The CRC is not fed on the step after a step with CRC control set.
  if (!d.prev_crc_control) crc_byte(b);
  // Without block start the drive is in a gap, so the state for the next block is cleared.
  if (!(d.ctrl & kCtrlBlockStart)) {
    d.gap_ended = 0;
    d.crc = 0;
    if (later) d.bad_crc = 0;
  } else if (d.gap_ended) {
    d.transfer = 1;
    d.read_data = b;
    f |= kTransfer;
    if (d.ctrl & kCtrlDiskIrq) {
      raise(d.disk_irq, kDiskIrq);
      f |= kIrq;
    }
  } else if (b != 0) {
    // The start mark is delivered without an interrupt.
    d.gap_ended = 1;
    d.transfer = 1;
    d.read_data = b;
    f = kGapEnd | kTransfer;
  }
  if (d.ctrl & kCtrlCrc) {
    f |= kCrc;
    if (!d.prev_crc_control) {
      // bad_crc is decided once, at the first step with CRC control set, from the running
      // remainder.
      d.bad_crc = d.crc != 0;
      ring_event(kRingFdsCrc, d.bad_crc, d.crc);
    }
  }
  // Returns the flags in the low byte and the disk byte in the high byte.
  return u16(f | u16(b) << 8);
}

u16 write_step() {
  FdsDrive& d = fds_drive;
  const bool later = traits().later;
  u16 f = kWrote;
  u8 b = 0;
  // Outside CRC output, each step takes write_data and signals a transfer for the next byte.
  if (!(d.ctrl & kCtrlCrc)) {
    b = d.write_data;
    d.transfer = 1;
    f |= kTransfer;
    if (d.ctrl & kCtrlDiskIrq) {
      raise(d.disk_irq, kDiskIrq);
      f |= kIrq;
    }
  }
  if (!(d.ctrl & kCtrlBlockStart)) {
    b = 0;  // the gap is written as zeros
    if (later) d.crc = 0;
  }
  if (d.ctrl & kCtrlCrc) {
    // The Mesen profile pushes two zero bytes through the CRC once, at the first CRC step, before
    // emitting it.
    if (is_profile(kProfileMesen) && !d.prev_crc_control) {
      crc_byte(0);
      crc_byte(0);
    }
    // Low byte first: successive CRC steps emit the low byte, then the high byte.
    b = u8(d.crc);
    d.crc = u16(d.crc >> 8);
    f |= kCrc;
  } else {
    crc_byte(b);
  }
  const bool lagging = fds_disk.options.write_at == kWriteAtMesen;
  // For example, with the lag, the head at 10 stores to 8; at positions 0 and 1 nothing is stored.
  if (!lagging || d.position >= kMesenWriteLag) {
    if (store_byte(lagging ? d.position - kMesenWriteLag : d.position, b)) f |= kStored;
  }
  d.gap_ended = 0;
  if (later) d.bad_crc = 0;
  return u16(f | u16(b) << 8);
}

// Clears the motor bit, so clock_head parks the head on the next clock and a restart begins with a
// rewind.
void end_of_side() {
  FdsDrive& d = fds_drive;
  close_write_run();
  d.ctrl &= u8(~kCtrlMotor);
  d.at_end = 1;
  ring_event(kRingFdsEnd, 0, u32(inserted_side().stream.size()));
  ring_event(kRingFdsMotor, 1, 0);
  if (traits().irq_at_end && (d.ctrl & kCtrlDiskIrq)) raise(d.disk_irq, kDiskIrq);
}

void byte_step() {
  FdsDrive& d = fds_drive;
  // The first step after a rewind logs that the head is ready and notifies the HLE layer.
  if (!d.scanning) {
    ring_event(kRingFdsReady, 0, d.position);
    d.scanning = 1;
    fds_hle_note_scanning();
  }
  if (!(d.ctrl & kCtrlTransferReset)) fds_hle_note_activity();
  const u16 step = (d.ctrl & kCtrlReadMode) ? read_step() : write_step();
  // Detail: the disk byte in bits 24-31 and the position in the low 24 bits.
  ring_event(kRingFdsByte, step & 0xFF, u32(step >> 8) << 24 | (d.position & 0xFFFFFF));
  d.prev_crc_control = (d.ctrl & kCtrlCrc) ? 1 : 0;
  ++d.position;
  if (d.position < inserted_side().stream.size())
    d.delay = kByteDelay;
  else
    end_of_side();
}

void clock_head() {
  FdsDrive& d = fds_drive;
  // With no disk or no motor, the head parks; the next start begins with a rewind.
  if (fds_disk.inserted < 0 || !(d.ctrl & kCtrlMotor)) {
    close_write_run();
    d.end_of_head = 1;
    d.scanning = 0;
    return;
  }
  // Transfer reset holds the head while it is not yet scanning.
  if ((d.ctrl & kCtrlTransferReset) && !d.scanning) return;
  if (d.end_of_head) {
    close_write_run();
    d.end_of_head = d.gap_ended = d.at_end = 0;
    d.position = 0;
    // The rewound head starts at position 0 after kRewindDelay clocks.
    d.delay = kRewindDelay;
    ring_event(kRingFdsRewind, 0, kRewindDelay);
    fds_hle_note_rewind();
    return;
  }
  if (d.delay > 0) {
    --d.delay;
    return;
  }
  byte_step();
}

u8 read_status_4030(u8 open_bus) {
  FdsDrive& d = fds_drive;
  const ProfileTraits& t = traits();
  // Bit 0 is the timer IRQ and bit 1 the transfer flag; the profile's mask picks the bits taken
  // from open bus.
  u8 v = u8((open_bus & t.open_bus_mask) | d.transfer << 1 | d.timer_irq);
  if (t.reports_mirroring && (d.ctrl & kCtrlHorizontal)) v |= 0x08;
  // A bad CRC shows only with crc_check set, in the hardware profile, or in Mesen2 for a .qd
  // image.
  const bool crc_reported =
      fds_disk.options.crc_check || is_profile(kProfileHardware) || (is_profile(kProfileMesen2) && fds_disk.is_qd);
  if (d.bad_crc && crc_reported) v |= 0x10;
  if (t.reports_end && d.at_end) v |= 0x40;
  // Reading clears the transfer flag and both IRQ flags.
  d.transfer = 0;
  acknowledge(0x4030, true, true);
  return v;
}

u8 read_drive_status(u8 open_bus) {
  const bool empty = fds_disk.inserted < 0;
  // Bit 0 means empty, bit 1 not ready, bit 2 write protected; an empty drive sets all three.
  u8 v = u8(open_bus & 0xF8);
  if (empty) v |= 0x01;
  if (empty || !fds_drive.scanning) v |= 0x02;
  if (empty || fds_disk.options.write_protect) v |= 0x04;
  return v;
}

u8 read_external() {
  const FdsDrive& d = fds_drive;
  if (!is_profile(kProfileHardware)) return d.ext_out;
  // In the hardware profile, bit 7 reads 1 unless transfer reset is set.
  return u8((d.ctrl & kCtrlTransferReset ? 0 : 0x80) | (d.ext_out & 0x7F));
}

bool read_register(u16 address, u8 open_bus, u8& value) {
  FdsDrive& d = fds_drive;
  switch (address) {
    case 0x4030: value = read_status_4030(open_bus); return true;
    case 0x4031:
      value = d.read_data;
      d.transfer = 0;
      acknowledge(0x4031, false, true);
      fds_hle_note_activity();
      return true;
    case 0x4032:
      value = read_drive_status(open_bus);
      fds_hle_note_status_poll();
      return true;
    case 0x4033: value = read_external(); return true;
    default: break;
  }
  // Sound registers answer from $4040 up, and only while enabled.
  if (address >= 0x4040 && d.sound_regs) return fds_sound_read(address, open_bus, value);
  return false;
}

void write_control(u8 value) {
  FdsDrive& d = fds_drive;
  const u8 motor_before = d.ctrl & kCtrlMotor;
  d.ctrl = value;
  // A set horizontal bit gives mirroring 0; a clear one gives 1.
  cart.mirroring = (value & kCtrlHorizontal) ? 0 : 1;
  // Every control write clears the disk IRQ.
  acknowledge(0x4025, false, true);
  if ((value & kCtrlMotor) != motor_before) ring_event(kRingFdsMotor, 0, value & kCtrlMotor);
}

void write_timer_control(u8 value) {
  FdsDrive& d = fds_drive;
  d.irq_repeat = value & 1;
  // The timer starts only with bit 1 set and the disk registers enabled; otherwise it stops and
  // its flag clears.
  if ((value & 2) && d.disk_regs) {
    d.irq_counter = d.irq_reload;
    d.irq_enabled = 1;
    return;
  }
  d.irq_enabled = 0;
  acknowledge(0x4022, true, false);
}

void write_register_enable(u8 value) {
  FdsDrive& d = fds_drive;
  d.disk_regs = value & 1;
  d.sound_regs = (value >> 1) & 1;
  // Disabling the disk registers stops the timer and clears both IRQ flags.
  if (d.disk_regs) return;
  d.irq_enabled = 0;
  acknowledge(0x4023, true, true);
}

// --- Field table: state text, hash, save-state image ----------------------------------------------

using D = FdsDrive;
// Offsets in the 31-byte drive image: irq_reload and irq_counter take two bytes each, the flags
// one byte each up to 20, crc 21-22, delay 23-26, position 27-30.
constexpr Field kDriveFields[] = {
    TW_FIELD(D, irq_reload, 0, FieldText::hex),   TW_FIELD(D, irq_counter, 2, FieldText::hex),
    TW_FIELD(D, irq_enabled, 4, FieldText::hex),  TW_FIELD(D, irq_repeat, 5, FieldText::hex),
    TW_FIELD(D, disk_regs, 6, FieldText::hex),    TW_FIELD(D, sound_regs, 7, FieldText::hex),
    TW_FIELD(D, write_data, 8, FieldText::hex),   TW_FIELD(D, ctrl, 9, FieldText::hex),
    TW_FIELD(D, ext_out, 10, FieldText::hex),     TW_FIELD(D, timer_irq, 11, FieldText::hex),
    TW_FIELD(D, disk_irq, 12, FieldText::hex),    TW_FIELD(D, transfer, 13, FieldText::hex),
    TW_FIELD(D, read_data, 14, FieldText::hex),   TW_FIELD(D, bad_crc, 15, FieldText::hex),
    TW_FIELD(D, end_of_head, 16, FieldText::hex), TW_FIELD(D, gap_ended, 17, FieldText::hex),
    TW_FIELD(D, scanning, 18, FieldText::hex),    TW_FIELD(D, prev_crc_control, 19, FieldText::hex),
    TW_FIELD(D, at_end, 20, FieldText::hex),      TW_FIELD(D, crc, 21, FieldText::hex),
    TW_FIELD(D, delay, 23, FieldText::decimal),   TW_FIELD(D, position, 27, FieldText::decimal),
};
constexpr size_t kDriveImageSize = 31;
// The drive image and the sound image share one adapter image.
static_assert(kDriveImageSize + kFdsSoundImageSize <= kFdsAdapterImageSize);

}  // namespace

void fds_reset() {
  fds_drive = {};
  // Both register groups start enabled.
  fds_drive.disk_regs = fds_drive.sound_regs = 1;
  fds_disk.run = {};
  fds_sound_reset(fds_disk.options.profile);
  cart.mirroring = 1;
  ring_event(kRingFdsSide, kSideAtPowerOn, fds_disk.inserted < 0 ? kNoSide : u32(fds_disk.inserted));
  fds_hle_reset();
}

void fds_drive_clock() {
  clock_timer();
  fds_sound_clock();
  clock_head();
}

bool fds_read(u16 address, u8 open_bus, u8& value) {
  // With the disk registers off, no read is answered, sound reads included.
  if (!fds_drive.disk_regs || !read_register(address, open_bus, value)) return false;
  ring_event(kRingFdsRead, address, value);
  return true;
}

void fds_write(u16 address, u8 value) {
  ring_event(kRingFdsWrite, address, value);
  FdsDrive& d = fds_drive;
  switch (address) {
    // $4020-$4023 are written even while the disk registers are off.
    case 0x4020: d.irq_reload = u16((d.irq_reload & 0xFF00) | value); return;
    case 0x4021: d.irq_reload = u16((d.irq_reload & 0x00FF) | value << 8); return;
    case 0x4022: write_timer_control(value); return;
    case 0x4023: write_register_enable(value); return;
    default: break;
  }
  if (address < 0x4040) {
    if (!d.disk_regs) return;
    if (address == 0x4024) {
      d.write_data = value;
      d.transfer = 0;
      acknowledge(0x4024, false, true);
      fds_hle_note_activity();
    } else if (address == 0x4025) {
      write_control(value);
    } else if (address == 0x4026) {
      d.ext_out = value;
    }
    return;
  }
  // Writes from $4040 up need sound_regs.
  if (d.sound_regs) fds_sound_write(address, value);
}

bool fds_irq() { return fds_drive.timer_irq || fds_drive.disk_irq; }

bool fds_drive_active() { return fds_disk.inserted >= 0 && (fds_drive.ctrl & kCtrlMotor); }

void store_fds_adapter_image(u8* image) {
  std::memset(image, 0, kFdsAdapterImageSize);
  store_fields(kDriveFields, &fds_drive, image);
  store_fds_sound_image(image + kDriveImageSize);
}

void load_fds_adapter_image(const u8* image) {
  load_fields(kDriveFields, image, &fds_drive);
  load_fds_sound_image(image + kDriveImageSize);
}

// Also mixes in the inserted side, the profile and the write position, which the image does not
// hold.
u64 fds_adapter_hash_step(u64 h) {
  u8 image[kFdsAdapterImageSize];
  store_fds_adapter_image(image);
  h = horner_bytes(image, sizeof image, h);
  h = horner_step(h, u64(i64(fds_disk.inserted) + 1));
  h = horner_step(h, u64(fds_disk.options.profile));
  h = horner_step(h, u64(fds_disk.options.write_at));
  return fds_hle_hash_step(h);
}

void fds_state_lines(std::FILE* out) {
  write_field_lines(out, "fds.", kDriveFields, &fds_drive);
  std::fprintf(out, "fds.disk_writes %u\nfds.side %d\nfds.profile %d\n", fds_disk.disk_writes, fds_disk.inserted,
               fds_disk.options.profile);
  fds_sound_state_lines(out);
}

}  // namespace tw
