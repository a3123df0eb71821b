/*
 * Runs Konami VRC3. Writes to $8000-$BFFF fill the 16-bit reload value a nibble at a time. $C000
 * sets mode and enable and loads the counter, $D000 acknowledges, and $F000 picks the PRG bank at
 * $8000. vrc3_cpu_cycle counts up once per cycle; past all ones in the counted bits, it reloads
 * those bits and raises the IRQ.
 */
#include "cart/boards/vrc3.h"

#include "base/console.h"
#include "cart/boards/vrc_irq.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

// Mode bit 2 narrows the counter to its low byte.
u16 counted_bits() { return (cart.regs.irq_mode & 4) ? 0x00FF : 0xFFFF; }

void write_latch_nibble(u16 address, u8 value) {
  // $8000 holds bits 0-3, up to $B000 for bits 12-15; e.g. $A000 with 7 sets bits 8-10.
  const u32 shift = ((address >> 12) - 0x8) * 4;
  u16& latch = cart.regs.irq_latch16;
  latch = u16((latch & ~(0xFu << shift)) | (u32(value & 0x0F) << shift));
}

void write_irq_control(u8 value) {
  auto& r = cart.regs;
  r.irq_enable = (value >> 1) & 1;
  r.irq_out = 0;
  r.irq_mode = value & 7;
  if (!r.irq_enable) return;
  r.irq_counter16 = r.irq_latch16;
  // vrc3_cpu_cycle skips the cycle whose count equals this value, so the fresh load is not
  // incremented at once.
  r.last_write_cycle = hw.cycles + 1;
}

}  // namespace

void vrc3_power_on() {
  set_prg_16k(0, 0);
  set_prg_16k(1, last_prg_bank(16 * KiB));
}

void vrc3_write(u16 address, u8 value) {
  switch (address >> 12) {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB: write_latch_nibble(address, value); break;
    case 0xC: write_irq_control(value); break;
    case 0xD: vrc_irq_acknowledge(); break;
    case 0xF:
      cart.regs.prg = value & 7;
      set_prg_16k(0, cart.regs.prg);
      break;
    default: break;
  }
}

void vrc3_cpu_cycle() {
  auto& r = cart.regs;
  if (!r.irq_enable || hw.cycles == r.last_write_cycle) return;
  const u16 bits = counted_bits();
  if ((r.irq_counter16 & bits) == bits) {
    // In 8-bit mode only the low byte reloads and the high byte never changes; e.g. latch low byte
    // 0xF0 gives an IRQ every 16 cycles.
    r.irq_counter16 = u16((r.irq_counter16 & ~bits) | (r.irq_latch16 & bits));
    r.irq_out = 1;
  } else {
    ++r.irq_counter16;
  }
}

}  // namespace tw
