#pragma once
// Board 31, the NSF cartridge: eight 4 KiB PRG windows, each its own register at $5000-$5FFF
// (kept in `reg`).
#include "base/types.h"

namespace tw {

void nsf_cartridge_power_on();
bool nsf_cartridge_write(u16 address, u8 value);

}  // namespace tw
