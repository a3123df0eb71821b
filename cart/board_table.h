#pragma once
// The boards this system knows: mapper number, display name, and how much of each this build
// runs. Listing and building are one table, so a listed board without code cannot slip through.
#include <span>

#include "cart/cartridge.h"
#include "core/types.h"

namespace tw {

enum class BoardCode : u8 {
  none,        // listed, no code yet: images of it are refused
  built,
  bnrom_only,  // board 34: the BNROM latch; the NINA-001 wiring has no code yet
};

struct BoardEntry {
  u16 mapper;
  const char* name;
  BoardCode code;
};

std::span<const BoardEntry> board_table();
// Display name of a mapper, or nullptr when the board is not listed.
const char* board_name(u16 mapper);
// Listed in the board table (the disk system's board 20 included).
bool board_listed(u16 mapper);
// Board 34 is the NINA-001 on submapper 1, or on submapper 0 with more than 8 KiB of CHR ROM.
bool board34_is_nina001(const CartridgeHeader& header);
// The name under which an image of a listed board is refused because this build has no code for
// it; nullptr when the build runs it.
const char* unbuilt_board_name(const CartridgeHeader& header);

}  // namespace tw
