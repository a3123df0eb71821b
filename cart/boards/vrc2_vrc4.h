#pragma once
// Konami VRC2 and VRC4 (boards 21, 22, 23, 25): two switchable 8 KiB PRG banks, eight 1 KiB CHR
// banks written a nibble at a time, and on VRC4 the prescaled IRQ counter and a work RAM enable.
// The boards differ in which CPU address lines reach the chip's two register-select pins; the
// submapper names the wiring, and submapper 0 (not given) answers to both candidate pairs.
// Board 22, and 23 or 25 on submapper 3, are VRC2.
#include "base/types.h"

namespace tw {

void vrc2_vrc4_power_on();
// A write at $6000 and above; true when the board took it (work RAM writes are left to the
// window, except the VRC2 latch bit).
bool vrc2_vrc4_write(u16 address, u8 value);
// $6000-$6FFF on a VRC2 without work RAM: bit 0 is the latch, the rest stays open bus.
bool vrc2_vrc4_read(u16 address, u8& value);
// Whether the work RAM answers at the address: a VRC4 with a 2 KiB chip leaves $7000-$7FFF alone.
bool vrc2_vrc4_wram_decodes(u16 address);

}  // namespace tw
