#pragma once
// Konami VRC6 (boards 24 and 26, which swap the two register-select lines): 16 KiB and 8 KiB PRG
// banks, CHR banking in 1 and 2 KiB modes, nametables chosen by CHR registers (from nametable
// RAM or from CHR memory) and the prescaled IRQ counter. The sound unit is
// cart/boards/vrc6_audio.h.
#include "base/types.h"

namespace tw {

void vrc6_power_on();
// A write to $8000-$FFFF.
void vrc6_write(u16 address, u8 value);
// The IRQ counter and the sound unit.
void vrc6_cpu_cycle();
bool vrc6_nametable_read(u16 address, u8 strobe, u8& value);
bool vrc6_nametable_write(u16 address, u8 value);
u16 vrc6_nametable_page(u16 address);

}  // namespace tw
