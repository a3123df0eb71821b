/*
 * Handles the VRC IRQ control and acknowledge writes; both drop the pending IRQ, and control
 * reloads the prescaler and, with bit 1 set, the counter from the latch.
 */
#include "cart/boards/vrc_irq.h"

#include "base/console.h"
#include "cart/cartridge.h"

namespace tw {

void vrc_irq_control(u8 value) {
  auto& r = cart.regs;
  r.irq_out = 0;
  r.irq_mode = value & 7;
  r.irq_enable = (value >> 1) & 1;
  r.irq_prescaler = kVrcPrescalerStart;
  if (!r.irq_enable) return;
  r.irq_counter = r.irq_latch;
  r.last_write_cycle = hw.cycles + 1;
}

void vrc_irq_acknowledge() {
  auto& r = cart.regs;
  r.irq_out = 0;
  r.irq_enable = r.irq_mode & 1;
}

}  // namespace tw
