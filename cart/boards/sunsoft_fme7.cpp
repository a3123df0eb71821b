/*
 * The FME-7 takes a command number at $8000 and that command's parameter at $A000. Sound register
 * writes at $C000 and $E000 pass to the 5B unit. prg[0] controls $6000-$7FFF, either ROM through
 * fme7_read or work RAM through update_low_window, and prg[1..3] are the switchable 8 KiB banks. A
 * 16-bit counter counts down each CPU cycle and can raise an IRQ.
 */
#include "cart/boards/sunsoft_fme7.h"

#include "base/field_table.h"
#include "cart/boards/sunsoft3.h"
#include "cart/boards/sunsoft5b_audio.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kRamSelect = 0x40;
constexpr u8 kRamEnable = 0x80;
constexpr u8 kIrqEnable = 0x01;
constexpr u8 kCounterEnable = 0x80;
constexpr u8 kSoundRegisters = 16;

Fme7State& state() { return cart.regs.fme7; }

u8 prg_bank(u8 value) { return value & 0x3F; }

void update_prg() {
  const Fme7State& f = state();
  // prg[1], prg[2] and prg[3] map $8000, $A000 and $C000.
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, prg_bank(f.prg[1 + slot]));
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

// Work RAM answers at $6000 only when selected and enabled, and only on a board that has it.
void update_low_window() {
  const u8 control = state().prg[0];
  const bool ram = (control & (kRamSelect | kRamEnable)) == (kRamSelect | kRamEnable);
  cart.wram_enabled = ram && cart.wram_size != 0;
  // Example: control 0xC1 with 8 KiB of work RAM gives (1 * 8192) % 8192 = 0.
  if (cart.wram_enabled) cart.wram_offset = (prg_bank(control) * 8 * KiB) % cart.wram_size;
}

void write_parameter(u8 value) {
  Fme7State& f = state();
  const u8 command = f.command;
  if (command < 8) {
    f.chr[command] = value;
    set_chr_1k(command, value);
  } else if (command < 12) {
    f.prg[command - 8] = value;
    update_prg();
    update_low_window();
  } else if (command == 12) {
    f.mirror = value & 3;
    cart.mirroring = sunsoft_mirroring(f.mirror);
  } else if (command == 13) {
    f.irq_ctrl = value;
    // Writing the control also clears a pending IRQ.
    cart.regs.irq_out = 0;
  } else if (command == 14) {
    f.counter = u16((f.counter & 0xFF00) | value);
  } else {
    f.counter = u16((f.counter & 0x00FF) | (value << 8));
  }
}

}  // namespace

void fme7_power_on() {
  sunsoft5b_power_on();
  update_prg();
  update_low_window();
}

bool fme7_write(u16 address, u8 value) {
  if (address < 0x8000) return false;
  switch (address & 0xE000) {
    case 0x8000: state().command = value & 0x0F; break;
    case 0xA000: write_parameter(value); break;
    case 0xC000: state().sound_address = value; break;
    default: sunsoft5b_write(value); break;
  }
  return true;
}

bool fme7_read(u16 address, u8& value) {
  const u8 control = state().prg[0];
  // With RAM selected this gives no value and returns false; otherwise the low window reads ROM.
  if (address < 0x6000 || (control & kRamSelect)) return false;
  // The 8 KiB bank is read as two 4 KiB pages: bank 3 at $7000 gives page 7.
  const u32 page = (prg_bank(control) * 2 + ((address >> 12) & 1)) & (cart.prg_pages - 1);
  value = cart.prg[(page << 12) | (address & 0xFFFu)];
  return true;
}

void fme7_cpu_cycle() {
  Fme7State& f = state();
  sunsoft5b_cpu_cycle();
  if (!(f.irq_ctrl & kCounterEnable)) return;
  // The counter runs while bit 7 is set; going from 0 to 0xFFFF raises the IRQ only when bit 0 is
  // set.
  if (f.counter-- == 0 && (f.irq_ctrl & kIrqEnable)) cart.regs.irq_out = 1;
}

u64 fme7_hash_step(u64 h) { return horner_field_values(kFme7Fields, &state(), h); }

// Writes the mapper and 5B state as text lines, one field or register per line.
void fme7_state_lines(std::FILE* out) {
  const Fme7State& f = state();
  std::fprintf(out,
               "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
               "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
               f.command, f.prg[0], f.prg[1], f.prg[2], f.prg[3], f.mirror, f.irq_ctrl, f.counter);
  for (u32 i = 0; i < 8; ++i) std::fprintf(out, "cart.fme7.chr[%u] %02X\n", i, f.chr[i]);
  std::fprintf(out, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n", f.sound_address,
               f.env, f.up, f.hold, f.count, unsigned(f.lfsr));
  for (u32 i = 0; i < kSoundRegisters; ++i) std::fprintf(out, "cart.5b.reg%X %02X\n", i, f.sound_reg[i]);
}

}  // namespace tw
