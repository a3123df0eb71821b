#pragma once
// The menu tables of the AccuracyCoin test cartridge, read from its PRG ROM: a page pointer table
// at $8100; each page a name, then test entries (a name and four bytes, the first two the result
// address) up to an entry that begins with $FF. Names end with $FF.
#include <string>
#include <vector>

#include "base/types.h"

namespace tw {

struct PrgRom {
  const u8* data;
  u32 size;
};

struct MenuEntry {
  std::string name;  // raw bytes
  u16 result_address;
};

// On a cartridge without these tables the walks stay bounded: at most this many pages and entries
// a page, and a name that does not end within 255 bytes ends the page.
constexpr int kMaxMenuPages = 64;
constexpr int kMaxMenuEntries = 64;
constexpr int kMaxMenuName = 255;

int menu_page_count(PrgRom rom);
std::vector<MenuEntry> menu_page_entries(PrgRom rom, int page);

}  // namespace tw
