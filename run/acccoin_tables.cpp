#include "run/acccoin_tables.h"

namespace tw {

namespace {

constexpr u16 kPageTable = 0x8100;
constexpr u8 kEndMark = 0xFF;

// CPU addresses from $8000 up, taken modulo the ROM size.
u8 rom_byte(PrgRom rom, u32 address) { return rom.data[(address - 0x8000u) % rom.size]; }
u16 rom_word(PrgRom rom, u32 address) { return u16(rom_byte(rom, address) | rom_byte(rom, address + 1) << 8); }

// Reads a name at `address` into `name` and moves past its end mark; false when none comes in time.
bool read_name(PrgRom rom, u32& address, std::string& name) {
  name.clear();
  for (int i = 0; i <= kMaxMenuName; ++i) {
    const u8 byte = rom_byte(rom, address++);
    if (byte == kEndMark) return true;
    name += char(byte);
  }
  return false;
}

}  // namespace

int menu_page_count(PrgRom rom) {
  if (rom.size == 0) return 0;
  const int first = rom_word(rom, kPageTable);
  if (first <= kPageTable) return 0;
  const int count = (first - kPageTable) / 2;
  return count < kMaxMenuPages ? count : kMaxMenuPages;
}

std::vector<MenuEntry> menu_page_entries(PrgRom rom, int page) {
  std::vector<MenuEntry> entries;
  if (page < 0 || page >= menu_page_count(rom)) return entries;
  u32 address = rom_word(rom, kPageTable + 2u * u32(page));
  std::string name;
  if (!read_name(rom, address, name)) return entries;
  while (int(entries.size()) < kMaxMenuEntries && rom_byte(rom, address) != kEndMark) {
    if (!read_name(rom, address, name)) break;
    entries.push_back({name, rom_word(rom, address)});
    address += 4;
  }
  return entries;
}

}  // namespace tw
