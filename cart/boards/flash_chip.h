#pragma once
// The PRG flash of the self-flashing homebrew boards (UNROM 512 and GTROM with the battery bit): a
// chip of the SST39SF0x0 family that takes the JEDEC command sequences. The PRG memory is the chip's
// array, so what a game programs stays in the PRG and goes to the battery save file whole.
#include <cstdio>
#include <span>

#include "base/field_table.h"
#include "base/types.h"

namespace tw {

// The loaded board's PRG is a flash chip that keeps what it is given.
bool prg_is_flash();

// A write the chip decodes; flash_address is the chip's own address (the board's bank lines above
// the CPU lines it passes through). Erase and program finish at once: games poll until the data
// reads back, which it then does.
void flash_write(u32 flash_address, u8 value);

// In its software ID mode the chip answers every read with its maker and device codes; the board
// then leaves its PRG windows unmapped (after each bank change) and flash_id_read answers them.
void flash_cover_prg_windows();
bool flash_id_read(u16 address, u8& value);

// The chip's command state: hashed, saved and listed with the board's.
extern const std::span<const Field> kFlashChipFields;
u64 flash_hash_step(u64 h);
void flash_state_lines(std::FILE* out);

}  // namespace tw
