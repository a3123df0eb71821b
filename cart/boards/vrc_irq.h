#pragma once
// The IRQ registers of the Konami VRC4, VRC6 and VRC7 (and the acknowledge that VRC3 shares). The
// prescaled counter they load runs once per CPU cycle in the framework (vrc_irq_cpu_cycle).
#include "base/types.h"

namespace tw {

// The prescaler's reload value: one scanline is 341 PPU dots.
constexpr i16 kVrcPrescalerStart = 341;

// Control write: mode bits, enable, and with enable the counter loads the latch; counting starts
// one cycle after the write.
void vrc_irq_control(u8 value);
// Acknowledge write: drops the IRQ and restores the enable kept in mode bit 0.
void vrc_irq_acknowledge();

}  // namespace tw
