/*
 * Emulates the Irem G-101 and H3001 boards with one shared PRG layout. Writes decode into
 * `reg`[0], `reg`[1], `ctrl` and, on the H3001, the mirroring and counter registers; any change to
 * the PRG registers or `ctrl` ends in update_prg, which rebuilds all four 8 KiB windows.
 * irem_g101_write picks the decoder by board 65. irem_h3001_cpu_cycle counts the H3001's 16-bit
 * counter down once per CPU cycle and raises `irq_out` when it reaches zero.
 */
#include "cart/boards/irem_g101.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

bool is_h3001() { return cart.board == 65; }

// Submapper 1 of the G-101 wires neither the swap nor the mirroring: one-screen upper.
bool g101_fixed_wiring() { return !is_h3001() && cart.header.submapper == 1; }

bool prg_swapped() {
  if (g101_fixed_wiring()) return false;
  // The swap bit is `ctrl` bit 7 on the H3001 and bit 1 on the G-101.
  return (cart.regs.ctrl & (is_h3001() ? 0x80 : 0x02)) != 0;
}

// reg[0] and reg[1] hold PRG 0 and PRG 1.
void update_prg() {
  const auto& r = cart.regs;
  // For 128 KiB of PRG there are sixteen 8 KiB banks, so the last is 15 and the second-last is 14.
  const u32 second_last = last_prg_bank(8 * KiB) - 1;
  const bool swapped = prg_swapped();
  set_prg_8k(0, swapped ? second_last : r.reg[0]);
  set_prg_8k(1, r.reg[1]);
  set_prg_8k(2, swapped ? r.reg[0] : second_last);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

void g101_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address & 0xF000) {
    case 0x8000: r.reg[0] = value & 0x1F; break;
    case 0x9000:
      r.ctrl = value;
      // `ctrl` bit 0 clear gives mirroring 1 and set gives 0.
      if (!g101_fixed_wiring()) cart.mirroring = u8(1 - (value & 1));
      break;
    case 0xA000: r.reg[1] = value & 0x1F; break;
    // CHR writes return without update_prg because they touch no PRG bank.
    case 0xB000: set_chr_1k(address & 7, value); return;
    default: return;
  }
  update_prg();
}

// $9001 bits 6-7: 0 vertical, 2 horizontal, 1 and 3 one-screen lower.
u8 h3001_mirroring(u8 value) {
  switch (value >> 6) {
    case 0: return 1;
    case 2: return 0;
    default: return 2;
  }
}

// Registers repeat every 8 bytes of each 4 KiB range.
void h3001_write(u16 address, u8 value) {
  auto& r = cart.regs;
  // The mask keeps the 4 KiB range and A0-A2, so every mirror of a register decodes alike.
  switch (address & 0xF007) {
    case 0x8000: r.reg[0] = value; break;
    case 0x9000: r.ctrl = value; break;
    case 0x9001:
      r.mirror_reg = value;
      cart.mirroring = h3001_mirroring(value);
      return;
    case 0x9003:
      r.irq_enable = value >> 7;
      // Writing the enable also acknowledges a pending interrupt.
      r.irq_out = 0;
      return;
    case 0x9004:
      // $9004 reloads the counter from the latch assembled by $9005 (high byte) and $9006 (low
      // byte).
      r.irq_counter16 = r.irq_latch16;
      r.irq_out = 0;
      return;
    case 0x9005: r.irq_latch16 = u16((r.irq_latch16 & 0x00FF) | value << 8); return;
    case 0x9006: r.irq_latch16 = u16((r.irq_latch16 & 0xFF00) | value); return;
    case 0xA000: r.reg[1] = value; break;
    default:
      if ((address & 0xF000) == 0xB000) set_chr_1k(address & 7, value);
      return;
  }
  update_prg();
}

}  // namespace

void irem_g101_power_on() {
  if (is_h3001()) cart.regs.reg[1] = 1;
  // Mirroring 3 is the one-screen upper wiring.
  if (g101_fixed_wiring()) cart.mirroring = 3;
  update_prg();
  set_chr_8k(0);
}

void irem_g101_write(u16 address, u8 value) {
  if (is_h3001())
    h3001_write(address, value);
  else
    g101_write(address, value);
}

void irem_h3001_cpu_cycle() {
  auto& r = cart.regs;
  // Once the counter reaches 0 it stops, so the interrupt fires only on the step from 1 to 0; it
  // fires again only after a $9004 reload.
  if (!r.irq_enable || r.irq_counter16 == 0) return;
  if (--r.irq_counter16 == 0) r.irq_out = 1;
}

}  // namespace tw
