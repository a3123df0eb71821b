#pragma once
// The supported boards: mapper number and display name.
#include "core/types.h"

namespace tw {

struct BoardEntry {
  u16 mapper;
  const char* name;
};

// Display name of a mapper, or nullptr when the board is not supported.
const char* board_name(u16 mapper);
// Listed in the board table (the disk system's board 20 included).
bool board_supported(u16 mapper);

}  // namespace tw
