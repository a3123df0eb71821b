#pragma once
// Sunsoft-4 (board 68): four 2 KiB CHR banks, a 16 KiB PRG bank before the fixed last one, a work
// RAM enable, and nametables that can come from two 1 KiB CHR ROM pages instead of nametable RAM.
#include "base/types.h"

namespace tw {

void sunsoft4_power_on();
bool sunsoft4_write(u16 address, u8 value);
// With CHR ROM nametables on: reads come from CHR memory, writes go nowhere.
bool sunsoft4_nametable_read(u16 address, u8 strobe, u8& value);
bool sunsoft4_nametable_write(u16 address, u8 value);

}  // namespace tw
