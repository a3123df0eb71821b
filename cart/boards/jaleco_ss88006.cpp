/*
 * Emulates the Jaleco SS88006 chip, whose state lives in `cart.regs.ss88006`. ss88006_write turns
 * A12-A15 and A1 into a register index; each PRG and CHR register is built from two nibble writes.
 * After every bank change, update_prg or update_chr remaps the whole set. ss88006_cpu_cycle counts
 * down the low 4, 8, 12 or 16 bits of the counter, as chosen by `irq_control`. The counter reloads
 * from four stored nibbles.
 */
#include "cart/boards/jaleco_ss88006.h"

#include "base/field_table.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

Ss88006State& chip() { return cart.regs.ss88006; }

void update_prg() {
  // Only 6 bits of each PRG register reach the bank lines; slot 3 stays on the last bank.
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, chip().prg[slot] & 0x3F);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

void update_chr() {
  for (u32 w = 0; w < 8; ++w) set_chr_1k(w, chip().chr[w]);
}

// A0 picks the nibble of the register: 0 the low one, 1 the high one.
u8 with_nibble(u8 reg, u16 address, u8 value) {
  const u8 nibble = value & 0x0F;
  // With a register holding 0x12, an odd address and a value of 0x0A, the result is 0xA2.
  return (address & 1) ? u8((reg & 0x0F) | (nibble << 4)) : u8((reg & 0xF0) | nibble);
}

void set_ram_control(u8 value) {
  chip().ram_control = value & 0x0F;
  cart.wram_readable = value & 1;
  // Reads need only bit 0; writes need bits 0 and 1 both set.
  cart.wram_writable = (value & 3) == 3;
}

u16 reload_value() {
  const u8* n = chip().irq_reload;
  // Nibble 0 is the lowest: nibbles {1, 2, 3, 4} give 0x4321.
  return u16(n[0] | n[1] << 4 | n[2] << 8 | n[3] << 12);
}

// $F000-$F003.
void control_write(u16 address, u8 value) {
  switch (address & 3) {
    case 0:
      chip().irq_counter = reload_value();
      cart.regs.irq_out = 0;
      break;
    case 1:
      chip().irq_control = value & 0x0F;
      cart.regs.irq_out = 0;
      break;
    case 2: cart.mirroring = value & 3; break;
    default: break;
  }
}

// The control's highest set bit of 3..1 picks 4, 8 or 12 counted bits; none of them, 16.
u16 counted_bits() {
  const u8 control = chip().irq_control;
  if (control & 8) return 0x000F;
  if (control & 4) return 0x00FF;
  if (control & 2) return 0x0FFF;
  return 0xFFFF;
}

}  // namespace

void ss88006_power_on() {
  update_prg();
  update_chr();
}

void ss88006_write(u16 address, u8 value) {
  // $8000 gives k = 0, $8002 gives 1, $9000 gives 2 and $9002 gives 3 (the RAM control).
  // $A000-$D002 give 4-11 (CHR), $E000-$E003 give 12-13 (reload nibbles), and $F000 and above give
  // 14 and up.
  const u32 k = 2 * ((address >> 12) - 8) + ((address >> 1) & 1);
  auto& c = chip();
  if (k < 3) {
    c.prg[k] = with_nibble(c.prg[k], address, value);
    update_prg();
  } else if (k == 3) {
    if (!(address & 1)) set_ram_control(value);
  } else if (k < 12) {
    c.chr[k - 4] = with_nibble(c.chr[k - 4], address, value);
    update_chr();
  } else if (k < 14) {
    // A0 and A1 together pick which of the four reload nibbles is written.
    c.irq_reload[(address & 3)] = value & 0x0F;
  } else {
    control_write(address, value);
  }
}

void ss88006_cpu_cycle() {
  auto& c = chip();
  if (!(c.irq_control & 1)) return;
  const u16 mask = counted_bits();
  // The test comes before the decrement, so the interrupt is raised when the counted bits are
  // already zero, and those bits then wrap. With mask 0x000F, 0x1230 raises it and becomes 0x123F;
  // the uncounted bits stay unchanged.
  if ((c.irq_counter & mask) == 0) cart.regs.irq_out = 1;
  c.irq_counter = u16((c.irq_counter & ~mask) | ((c.irq_counter - 1) & mask));
}

u64 ss88006_hash_step(u64 b) { return horner_field_values(kSs88006Fields, &chip(), b); }

}  // namespace tw
