/*
 * The Sunsoft-3 decodes writes by address & 0xF800 into CHR, PRG, mirroring and IRQ registers. The
 * counter is loaded one byte at a time, high byte first. sunsoft3_cpu_cycle counts it down while
 * it is enabled.
 */
#include "cart/boards/sunsoft3.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

// irq_mode holds the toggle of the two counter writes: 0 high byte next, 1 low byte next.
void write_counter_byte(u8 value) {
  auto& r = cart.regs;
  if (r.irq_mode == 0)
    r.irq_counter16 = u16((r.irq_counter16 & 0x00FF) | (value << 8));
  else
    r.irq_counter16 = u16((r.irq_counter16 & 0xFF00) | value);
  // A $D800 write sets the toggle back to the high byte.
  r.irq_mode ^= 1;
}

}  // namespace

u8 sunsoft_mirroring(u8 field) {
  static constexpr u8 kMirroring[4] = {1, 0, 2, 3};
  return kMirroring[field & 3];
}

void sunsoft3_power_on() {
  set_prg_16k(0, 0);
  set_prg_16k(1, last_prg_bank(16 * KiB));
  for (u32 slot = 0; slot < 4; ++slot) set_chr_2k(slot, 0);
}

void sunsoft3_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address & 0xF800) {
    // This write only clears a pending IRQ.
    case 0x8000: r.irq_out = 0; break;
    case 0x8800: set_chr_2k(0, value); break;
    case 0x9800: set_chr_2k(1, value); break;
    case 0xA800: set_chr_2k(2, value); break;
    case 0xB800: set_chr_2k(3, value); break;
    case 0xC800: write_counter_byte(value); break;
    case 0xD800:
      r.irq_enable = (value >> 4) & 1;
      r.irq_mode = 0;
      break;
    case 0xE800: cart.mirroring = sunsoft_mirroring(value); break;
    case 0xF800: set_prg_16k(0, value); break;
    default: break;
  }
}

void sunsoft3_cpu_cycle() {
  auto& r = cart.regs;
  if (!r.irq_enable) return;
  // Post-decrement: the IRQ fires on the cycle that finds 0, so a load of 2 fires on the third
  // enabled cycle, leaving 0xFFFF.
  if (r.irq_counter16-- == 0) {
    r.irq_out = 1;
    r.irq_enable = 0;
  }
}

}  // namespace tw
