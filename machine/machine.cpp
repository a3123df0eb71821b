/*
 * Sets up, powers on and resets the whole console, and turns its own records into state text, hash
 * words and save-state images. The setters check region, extra-scanline and zapper choices, and
 * power_on rebuilds hw, region, extra and zapper from them. It then fills RAM and powers the
 * board, picture and audio units in a fixed order. Each field table serves three purposes: text
 * lines, fixed-size images with each member at a given byte offset, and parts of hardware_hash,
 * which also folds in board, picture and audio hashes. The small records decode into a caller's
 * record, so a state can be checked before it is used.
 */
#include "machine/machine.h"

#include <array>
#include <cstring>

#include "apu/apu.h"
#include "apu/audio_output.h"
#include "base/event_ring.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "cart/board_table.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/trace.h"
#include "ppu/colour_table.h"
#include "ppu/ppu.h"

namespace tw {

namespace {

// The chosen region. power_on copies it into region.region, so it survives into every later
// power-on even though set_region also writes the live record.
u8 region_setting = kNtsc;

// Each entry names a member, its byte offset in the HW image and its text form. Order matters:
// kHwBusFields takes entries 3 to 8 (cpu_addr through irq_line) by position, so an insertion
// before them changes what the hash folds.
const Field kHwFields[] = {
    TW_FIELD(HardwareRecord, tick, 0, FieldText::hex),
    TW_FIELD(HardwareRecord, align, 1, FieldText::hex),
    TW_FIELD(HardwareRecord, cycles, 8, FieldText::decimal),
    TW_FIELD(HardwareRecord, cpu_addr, 16, FieldText::hex),
    TW_FIELD(HardwareRecord, cpu_reading, 18, FieldText::hex),
    TW_FIELD(HardwareRecord, data_bus, 19, FieldText::hex),
    TW_FIELD(HardwareRecord, internal_bus, 20, FieldText::hex),
    TW_FIELD(HardwareRecord, data_driven, 21, FieldText::hex),
    TW_FIELD(HardwareRecord, irq_line, 22, FieldText::hex),
    TW_FIELD(HardwareRecord, ram, 23, FieldText::none),
};
// The bus latches that the hardware hash folds with a Horner sum.
const std::span<const Field> kHwBusFields{kHwFields + 3, 6};

// Offsets 0, 2 and 4 within the 8-byte TIME image. The same table serves the live extra record and
// records decoded by extra_from_image.
const Field kExtraFields[] = {
    TW_FIELD(ExtraScanlineRecord, scanlines, 0, FieldText::decimal),
    TW_FIELD(ExtraScanlineRecord, line, 2, FieldText::decimal),
    TW_FIELD(ExtraScanlineRecord, active, 4, FieldText::decimal),
};

// The state text shows the region by its own lines.
const Field kRegionFields[] = {
    TW_FIELD(RegionRecord, region, 0, FieldText::none),
    TW_FIELD(RegionRecord, phase, 1, FieldText::none),
};

// Two 8-byte clocks at offsets 0 and 8, then x and y at 16 and 18 and one byte each for port and
// trigger, in the 24-byte ZAPP image.
const Field kZapperFields[] = {
    TW_FIELD(ZapperRecord, dot_clock, 0, FieldText::none), TW_FIELD(ZapperRecord, light_until, 8, FieldText::none),
    TW_FIELD(ZapperRecord, x, 16, FieldText::none),        TW_FIELD(ZapperRecord, y, 18, FieldText::none),
    TW_FIELD(ZapperRecord, port, 20, FieldText::none),     TW_FIELD(ZapperRecord, trigger, 21, FieldText::none),
};

// pc takes offsets 0 and 1 and every other register or flag one byte, up to offset 18 of the
// 20-byte CPU image.
const Field kCpuFields[] = {
    TW_FIELD(CpuRegisters, pc, 0, FieldText::none),
    TW_FIELD(CpuRegisters, a, 2, FieldText::none),
    TW_FIELD(CpuRegisters, x, 3, FieldText::none),
    TW_FIELD(CpuRegisters, y, 4, FieldText::none),
    TW_FIELD(CpuRegisters, s, 5, FieldText::none),
    TW_FIELD(CpuRegisters, c, 6, FieldText::none),
    TW_FIELD(CpuRegisters, z, 7, FieldText::none),
    TW_FIELD(CpuRegisters, i, 8, FieldText::none),
    TW_FIELD(CpuRegisters, d, 9, FieldText::none),
    TW_FIELD(CpuRegisters, v, 10, FieldText::none),
    TW_FIELD(CpuRegisters, n, 11, FieldText::none),
    TW_FIELD(CpuRegisters, nmi_line, 12, FieldText::none),
    TW_FIELD(CpuRegisters, nmi_edge, 13, FieldText::none),
    TW_FIELD(CpuRegisters, nmi_pending, 14, FieldText::none),
    TW_FIELD(CpuRegisters, irq_pending, 15, FieldText::none),
    TW_FIELD(CpuRegisters, reset_pending, 16, FieldText::none),
    TW_FIELD(CpuRegisters, jammed, 17, FieldText::none),
    TW_FIELD(CpuRegisters, reset_due, 18, FieldText::none),
};

// In pattern mode the value is 0x0F where address bits 1 and 4 differ and 0xF0 where they match.
// For example, i = 2 (bit 1 set, bit 4 clear) gives 0x0F, and i = 0x12 (both set) gives 0xF0.
u8 power_on_ram_byte(u32 i) {
  switch (ram_fill_mode) {
    case kFillZeros: return 0x00;
    case kFillOnes: return 0xFF;
    case kFillPattern: break;
  }
  return ((i >> 1) & 1) != ((i >> 4) & 1) ? 0x0F : 0xF0;
}

}  // namespace

bool board_takes_extra_scanlines() { return board_has(kExtraScanlines); }

// Accepts NTSC, or PAL only when the cartridge is not a disk image. Any other value leaves both
// the setting and the live region as they were and returns false.
bool set_region(int value) {
  if (value == kNtsc || (value == kPal && !cart.is_disk)) {
    region_setting = u8(value);
    region.region = u8(value);
    return true;
  }
  return false;
}

// Accepts 0 to 262 lines. A non-zero count also needs a board that takes extra scanlines, but 0 is
// accepted on every board, so the feature can always be switched off.
bool set_extra_scanlines(int count) {
  if (count < 0 || count > 262) return false;
  if (count != 0 && !board_takes_extra_scanlines()) return false;
  extra.scanlines = u16(count);
  return true;
}

void set_console_kind(ConsoleKind kind) { console_kind = kind; }

// Accepts ports 0 to 2. The whole record is cleared so no clock or trigger state carries over, and
// x and y start at -1.
bool set_zapper_port(int port) {
  if (port < 0 || port > 2) return false;
  zapper = {};
  zapper.port = u8(port);
  zapper.x = zapper.y = -1;
  return true;
}

// alignment gives the PAL phase as alignment % 5 and hw.align as alignment & 3. For example,
// alignment 7 gives phase 2 on PAL and align 3.
void power_on(int alignment) {
  colour_table_build();
  hw = {};
  region.region = region_setting;
  region.phase = region_setting == kPal ? u8(alignment % 5) : 0;
  extra = {};
  trace_power_on();
  // Only the port, chosen by set_zapper_port, survives power-on; the rest of the zapper record
  // restarts.
  const u8 port = zapper.port;
  zapper = {};
  zapper.port = port;
  zapper.x = zapper.y = -1;
  hw.align = u8(alignment & 3);
  ring_clear();
  frame.frames = 0;
  for (u32 i = 0; i < sizeof hw.ram; ++i) hw.ram[i] = power_on_ram_byte(i);
  board_reset();
  set_expansion_audio_source(current_family().audio_sample);
  ppu_power_on();
  apu_power_on();
  frame.frame_end = frame.boundary = frame.stop = 0;
  frame.halt_cycles = 0;
  // These two cases run ppu_dot_end once before the first apu_clock. For example, alignment 7
  // takes this branch on PAL (phase 2) but not on NTSC (align 3).
  if ((region.region == kPal && region.phase == 2) || (region.region == kNtsc && hw.align == 2)) ppu_dot_end();
  apu_clock();
  hw.tick = 1;
}

// Clears every CPU register and flag before asking for the reset. press_reset_button instead keeps
// the registers.
void request_reset() {
  cpu = {};
  cpu.reset_pending = 1;
  cpu.reset_due = 1;
}

// The cartridge has no reset line: its registers and memories stay as they are.
void press_reset_button() {
  apu_reset();
  ppu_reset();
  // Pending NMI, IRQ and a jam are dropped, while nmi_line keeps its level.
  cpu.nmi_edge = cpu.nmi_pending = cpu.irq_pending = cpu.jammed = 0;
  cpu.reset_pending = 1;
  cpu.reset_due = 1;
}

// b_flag must be 0 or 1 because it is shifted into bit 4 unmasked. Bit 5 is always set.
u8 packed_status(u8 b_flag) {
  return u8(cpu.n << 7 | cpu.v << 6 | 1 << 5 | b_flag << 4 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c);
}

// Bits 5 and 4 of p are dropped, since the CPU record has no place for them.
void unpack_status(u8 p) {
  cpu.n = (p >> 7) & 1;
  cpu.v = (p >> 6) & 1;
  cpu.d = (p >> 3) & 1;
  cpu.i = (p >> 2) & 1;
  cpu.z = (p >> 1) & 1;
  cpu.c = p & 1;
}

// The region lines appear only for PAL, and the board lines sit between hw and extra in this fixed
// order.
void write_state_text(std::FILE* out) {
  write_field_lines(out, "hw.", kHwFields, &hw);
  if (region.region == kPal) std::fprintf(out, "region.pal 1\nregion.phase %u\n", region.phase);
  write_board_state_lines(out);
  write_field_lines(out, "extra.", kExtraFields, &extra);
  write_ppu_state_lines(out);
  write_apu_state_lines(out);
}

// The first word packs align, tick, dot and scanline. For example, align 3, tick 1, dot 5 and
// scanline 0 give 0x030100050000.
u64 hardware_hash() {
  const u64 h0 = u64(hw.align) << 40 | u64(hw.tick) << 32 | u64(ppu_dot()) << 16 | ppu_scanline();
  u64 h = combine(h0, horner_field_values(kHwBusFields, &hw));
  // The extra, zapper and region words are folded only when in use, so a console with these
  // features off hashes without them.
  if (extra.scanlines != 0 || extra.active)
    h = combine(h, u64(extra.scanlines) | u64(extra.line) << 16 | u64(extra.active) << 32);
  if (zapper.port != 0) {
    h = combine(h, zapper.dot_clock);
    h = combine(h, zapper.light_until);
    // x and y go through u16 first, so -1 fills only its own 16 bits instead of sign-extending
    // over port and trigger.
    h = combine(h, u64(u16(zapper.x)) | u64(u16(zapper.y)) << 16 | u64(zapper.port) << 32 | u64(zapper.trigger) << 40);
  }
  // The low 1 bit keeps PAL phase 0 distinct from having no region word at all.
  if (region.region == kPal) h = combine(h, u64(region.phase) << 8 | 1);
  // Board, picture and audio steps follow in this order; any other order gives different hashes.
  h = board_hash_step(h);
  h = ppu_hash_step(h);
  return apu_hash_step(h);
}

// Zeroing first makes every byte no field covers 0, so equal records give equal images.
void store_hw_image(u8* image) {
  std::memset(image, 0, kHwImageSize);
  store_fields(kHwFields, &hw, image);
}

// Decodes straight into the live hw, with no separate record to check first.
void load_hw_image(const u8* image) { load_fields(kHwFields, image, &hw); }

void store_cpu_image(u8* image) {
  std::memset(image, 0, kCpuImageSize);
  store_fields(kCpuFields, &cpu, image);
}

void load_cpu_image(const u8* image) { load_fields(kCpuFields, image, &cpu); }

void store_extra_image(const ExtraScanlineRecord& record, u8* image) {
  std::memset(image, 0, kExtraImageSize);
  store_fields(kExtraFields, &record, image);
}

// Decodes into a fresh zeroed record, leaving the live extra untouched until the caller applies
// it.
ExtraScanlineRecord extra_from_image(const u8* image) {
  ExtraScanlineRecord decoded{};
  load_fields(kExtraFields, image, &decoded);
  return decoded;
}

void store_region_image(const RegionRecord& record, u8* image) {
  std::memset(image, 0, kRegionImageSize);
  store_fields(kRegionFields, &record, image);
}

RegionRecord region_from_image(const u8* image) {
  RegionRecord decoded{};
  load_fields(kRegionFields, image, &decoded);
  return decoded;
}

void store_zapper_image(const ZapperRecord& record, u8* image) {
  std::memset(image, 0, kZapperImageSize);
  store_fields(kZapperFields, &record, image);
}

ZapperRecord zapper_from_image(const u8* image) {
  ZapperRecord decoded{};
  load_fields(kZapperFields, image, &decoded);
  return decoded;
}

}  // namespace tw
