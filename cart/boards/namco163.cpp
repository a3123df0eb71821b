/*
 * Register logic for the Namco 163 (board 19) and its relatives 175 and 340 (board 210). Each
 * write lands in the shared Namco163State, and update_prg, update_chr and the 340 mirroring step
 * rebuild the CPU and PPU windows from those stored values, so the windows always follow the
 * registers. The 163 also has a sound RAM port whose cursor it shares with the sound unit, and a
 * CPU-cycle IRQ counter stepped by namco163_cpu_cycle. Nametable quadrants either read CHR ROM
 * through nametable_read or pick a nametable RAM page through namco163_nametable_page.
 */
#include "cart/boards/namco163.h"

#include "cart/boards/namco163_audio.h"

#include "base/field_table.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
// Register values from here up select nametable RAM page (value & 1) instead of CHR memory.
constexpr u8 kCiramValue = 0xE0;
constexpr u8 kLastSoundAddress = 0x7F;

Namco163State& state() { return cart.regs.namco163; }

bool is_163() { return cart.board == 19; }
bool is_175() { return cart.board == 210 && cart.header.submapper == 1; }
bool is_340() { return cart.board == 210 && cart.header.submapper != 1; }

void update_prg() {
  const Namco163State& n = state();
  // Each switchable slot keeps only 6 bits of its register; slot 3 stays on the last 8 KiB bank.
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, n.prg[slot] & 0x3F);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

// $E800 bits 6 and 7 keep the $0000-$0FFF and $1000-$1FFF windows on CHR memory.
bool ciram_allowed_in_window(u32 window) { return ((state().prg[1] >> (6 + (window >> 2))) & 1) == 0; }

void update_chr() {
  const Namco163State& n = state();
  // Cleared on every rebuild so a window that has gone back to CHR memory loses its nametable RAM
  // bit.
  cart.chr_ciram = 0;
  for (u32 w = 0; w < 8; ++w) {
    const u8 value = n.chr[w];
    if (is_163() && value >= kCiramValue && ciram_allowed_in_window(w)) {
      cart.chr_ciram |= u8(1u << w);
      // chr_off holds the nametable RAM page here, not a CHR offset: a value of 0xE1 gives 0x400,
      // the second page.
      cart.chr_off[w] = u32(value & 1) << 10;
      cart.chr_writable[w] = 1;
    } else {
      set_chr_1k(w, value);
      // Windows on CHR memory take writes only when that memory is RAM.
      cart.chr_writable[w] = cart.chr_is_ram;
    }
  }
}

// 340: $E000 bits 6-7 choose one-screen lower, vertical, one-screen upper or horizontal.
void update_340_mirroring() {
  static constexpr u8 kMirroring[4] = {2, 1, 3, 0};
  // The top two bits index the table: 0x40 gives index 1 and so mirroring code 1.
  cart.mirroring = kMirroring[state().prg[0] >> 6];
}

void update_175_work_ram() { cart.wram_enabled = cart.wram_size != 0 && (state().ram_enable & 1); }

// 163 work RAM takes writes only while the protect register reads 0x4x with the 2 KiB quarter's
// bit clear.
bool work_ram_write_allowed(u16 address) {
  const u8 protect = state().write_protect;
  // Example: protect 0x42 and address $6800 give quarter (0x6800 >> 11) & 3 = 1; bit 1 of 0x42 is
  // set, so the write is refused.
  return (protect & 0xF0) == 0x40 && ((protect >> ((address >> 11) & 3)) & 1) == 0;
}

u8& sound_ram_at_cursor() {
  Namco163State& n = state();
  u8& byte = cart.internal_ram[n.sound_address];
  // Reads and writes both move the cursor, and it stops at 0x7F instead of wrapping.
  if (n.auto_increment && n.sound_address < kLastSoundAddress) ++n.sound_address;
  return byte;
}

void write_prg_register(u16 address, u8 value) {
  // $E000, $E800 and $F000 shift down to 28, 29 and 30, giving indices 0 to 2.
  state().prg[(address >> 11) - 28] = value;
  update_prg();
  // prg[1] bits 6 and 7 decide whether pattern windows may map to nametable RAM, so the CHR
  // windows are rebuilt after every PRG write.
  if (is_163()) update_chr();
  if (is_340()) update_340_mirroring();
}

bool write_163_port(u16 address, u8 value) {
  Namco163State& n = state();
  switch (address & 0xF800) {
    case 0x4800: sound_ram_at_cursor() = value; return true;
    case 0x5000:
      n.irq_counter = u16((n.irq_counter & 0xFF00) | value);
      // Writing either counter byte also clears a pending IRQ.
      cart.regs.irq_out = 0;
      return true;
    case 0x5800:
      n.irq_counter = u16((n.irq_counter & 0x00FF) | (value << 8));
      cart.regs.irq_out = 0;
      return true;
    default: return false;
  }
}

// A quadrant whose register is below 0xE0 shows CHR memory; the page wraps on smaller ROMs.
bool nametable_on_chr(u16 address, u32& offset) {
  const u8 value = state().nametable[(address >> 10) & 3];
  if (value >= kCiramValue || cart.chr.empty()) return false;
  // Example: value 0x05 with 4 CHR pages picks page 1.
  offset = ((value % cart.chr_pages) << 10) | (address & 0x3FFu);
  return true;
}

}  // namespace

void namco163_power_on() {
  // The sound unit's channel cursor starts on channel 7, the first one it updates.
  if (is_163()) state().channel_cursor = 7;
  if (is_175()) update_175_work_ram();
  update_prg();
  update_chr();
}

bool namco163_write(u16 address, u8 value) {
  Namco163State& n = state();
  if (address < 0x6000) return is_163() && write_163_port(address, value);
  // For the 163 this returns true when the protect register refuses the write; it returns false
  // for allowed writes and for the other boards.
  if (address < 0x8000) return is_163() && !work_ram_write_allowed(address);
  if (address < 0xC000) {
    // The eight CHR registers sit 2 KiB apart from $8000 to $BFFF.
    n.chr[(address >> 11) & 7] = value;
    update_chr();
  } else if (address < 0xE000) {
    if (is_163()) {
      n.nametable[(address >> 11) & 3] = value;
    } else if (is_175() && address < 0xC800) {
      n.ram_enable = value & 1;
      update_175_work_ram();
    }
  } else if (address < 0xF800) {
    write_prg_register(address, value);
  } else if (is_163()) {
    n.sound_address = value & kLastSoundAddress;
    n.auto_increment = value >> 7;
    // One byte sets the sound RAM address (bits 0-6), auto-increment (bit 7) and, in full, the
    // work RAM write protect.
    n.write_protect = value;
  }
  return true;
}

bool namco163_read(u16 address, u8& value) {
  const Namco163State& n = state();
  switch (address & 0xF800) {
    case 0x4800: value = sound_ram_at_cursor(); return true;
    case 0x5000: value = u8(n.irq_counter); return true;
    case 0x5800: value = u8(n.irq_counter >> 8); return true;
    default: return false;
  }
}

void namco163_cpu_cycle() {
  namco163_audio_cpu_cycle();
  Namco163State& n = state();
  // The counter runs only while bit 15 is set, and it stops once its low 15 bits reach 0x7FFF.
  if (!(n.irq_counter & 0x8000) || (n.irq_counter & 0x7FFF) == 0x7FFF) return;
  ++n.irq_counter;
  // Example: 0xFFFE steps to 0xFFFF, whose low 15 bits are 0x7FFF, so the IRQ is raised and
  // counting stops.
  if ((n.irq_counter & 0x7FFF) == 0x7FFF) cart.regs.irq_out = 1;
}

bool namco163_nametable_read(u16 address, u8 /*strobe*/, u8& value) {
  u32 offset = 0;
  if (!nametable_on_chr(address, offset)) return false;
  value = cart.chr[offset];
  return true;
}

bool namco163_nametable_write(u16 address, u8 /*value*/) {
  u32 offset = 0;
  return nametable_on_chr(address, offset);
}

// For quadrants on nametable RAM, bit 0 of the quadrant's register picks the 1 KiB page.
u16 namco163_nametable_page(u16 address) { return u16((state().nametable[(address >> 10) & 3] & 1) << 10); }

u64 namco163_hash_step(u64 h) { return horner_field_values(kNamco163Fields, &state(), h); }

}  // namespace tw
