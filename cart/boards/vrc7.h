#pragma once
// Konami VRC7 (board 85): three switchable 8 KiB PRG banks, eight 1 KiB CHR banks, mirroring and
// work RAM enable in one control register, and the prescaled IRQ counter. Each register page has
// two registers told apart by A3 (submapper 1), A4 (submapper 2) or either line (otherwise). The
// FM sound unit is cart/boards/vrc7_audio.h.
#include "base/types.h"

namespace tw {

void vrc7_power_on();
// A write to $8000-$FFFF.
void vrc7_write(u16 address, u8 value);
// The IRQ counter and the sound unit.
void vrc7_cpu_cycle();

}  // namespace tw
