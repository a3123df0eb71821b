#pragma once
// The X24C01 (128 bytes) and X24C02 (256 bytes) serial EEPROMs of the Bandai boards: a two-wire
// device that sees the SCL and SDA levels the board drives and answers by pulling SDA low.
#include "base/types.h"
#include "cart/cartridge.h"

namespace tw {

// CPU cycles a page write takes once the stop condition ends it; the device ignores the bus
// meanwhile.
constexpr u64 kEepromWriteCycles = 8949;

// Board reset: a write the device already accepted still lands, then the lines start idle.
void eeprom_reset_lines(EepromRecord& e);
// One look at the lines, after either of them may have changed. `now` is the CPU cycle.
void eeprom_update(EepromRecord& e, u8 scl, u8 sda, u64 now);
// Once per CPU cycle: a page write whose time has come lands.
void eeprom_land_due_write(EepromRecord& e, u64 now);
// Lands a page write still in progress at once (the run ends before its time).
void eeprom_finish_write(EepromRecord& e);
// Both EEPROMs of the cartridge: the writes they accepted land now, before their contents are
// saved at the end of a run.
void complete_cartridge_eeprom_writes();
// The device holds SDA low.
inline bool eeprom_pulls_sda(const EepromRecord& e) { return e.size != 0 && e.pull != 0; }

}  // namespace tw
