#pragma once
// The boards this system knows: mapper number, display name, the family whose functions drive it
// and the traits the rest of the machine asks about. Listing and building are one table, so a
// listed board without code cannot slip through, and nothing outside the cartridge names a board
// number. The table itself (machine/board_table.cpp) sits with the machine that wires the units, as
// it names every family, the disk system's RAM adapter among them.
#include <cstdio>
#include <span>

#include "base/types.h"
#include "cart/cartridge.h"

namespace tw {

// One family of boards: the chip and the wirings around it. Null hooks do what a board without
// that hook does (see cart/mapper.h for when each one runs).
struct BoardFamily {
  void (*power_on)() = nullptr;
  // Every CPU write the board hears; true when it claimed the write. Unclaimed writes of
  // $6000-$7FFF reach the work RAM window.
  bool (*write)(u16 address, u8 value) = nullptr;
  // $4020-$7FFF; true when the board drove the bus.
  bool (*read)(u16 address, u8& value) = nullptr;
  // $8000-$FFFF windows the board left unmapped; true when it drove the bus.
  bool (*prg_open_read)(u16 address, u8& value) = nullptr;
  void (*read_notify)(u16 address, u8 value) = nullptr;
  void (*cpu_cycle)() = nullptr;
  bool (*irq)() = nullptr;  // null: the shared irq_out register
  void (*ppu_bus)(u16 address) = nullptr;
  // True while the PPU-bus hook changes nothing the CPU could see before its next access to the
  // board, so that the PPU may run behind the clock; null: it always may change something.
  bool (*ppu_bus_unseen)() = nullptr;
  u8 (*pattern_fetch)(u16 address) = nullptr;  // replaces the CHR read
  void (*note_fetch)(u16 address) = nullptr;   // watches the fetch, CHR memory answers
  void (*fetch_done)(u8 strobe) = nullptr;
  void (*ppu_data_read)() = nullptr;  // each $2007 read
  bool (*nametable_read)(u16 address, u8 strobe, u8& value) = nullptr;
  bool (*nametable_write)(u16 address, u8 value) = nullptr;
  // Whether the nametable hooks take the accesses of the loaded variant; null: always.
  bool (*nametables_hooked)() = nullptr;
  u16 (*nametable_page)(u16 address) = nullptr;  // null: the mirroring register
  // Whether the work RAM chip answers at an address of $6000-$7FFF; null: everywhere.
  bool (*wram_decodes)(u16 address) = nullptr;
  // The family's own records, after the shared register groups.
  u64 (*hash_step)(u64 h) = nullptr;
  void (*state_lines)(std::FILE* out) = nullptr;
  // The cartridge's sound unit: its analogue value this CPU cycle; null for a board without one.
  double (*audio_sample)() = nullptr;
};

// Traits of a board.
enum BoardFlag : u32 {
  kWatchesPpuBus = 1u << 0,            // its PPU-bus hook runs after every dot
  kCpuCycleHook = 1u << 1,             // its per-cycle hook runs every CPU cycle
  kNoCycleHookOnSubmapper3 = 1u << 2,  // submapper 3 is the VRC2 wiring: no IRQ counter
  kMmc3A12Counter = 1u << 3,           // the PPU A12 counter with the MMC3 reload rule
  kFamicomAudioStage = 1u << 4,        // built around the Famicom's output path
  kExtraScanlines = 1u << 5,           // may run with added blank scanlines (--extra-scanlines)
  kDrivesCiramA10 = 1u << 6,           // picks the nametable RAM page itself
  kHearsLowRegisters = 1u << 7,        // also hears CPU writes below $4020
  kEepromForWorkRam = 1u << 8,         // an EEPROM stands where work RAM would be
  kFlatWorkRam = 1u << 9,              // work RAM from $6000 up, unbanked and always on
  kHashPatternLatch = 1u << 10,
  kHashVrcFields = 1u << 11,
  kDumpVrcFields = 1u << 12,
  kHashEeproms = 1u << 13,
  kFmSoundCore = 1u << 14,  // its FM core's state rides in save states of its own
};

// What the battery save file holds.
enum class SaveRegions : u8 {
  work_ram,   // battery work RAM, CHR NVRAM and the battery part of the internal RAM
  eeprom,     // the board's EEPROM
  datach,     // the external X24C01 first, the board's X24C02 in the second file
  flash_prg,  // the whole PRG, when the battery bit makes it a flash chip
};

// When the board's internal RAM is battery-backed.
enum class InternalRamBattery : u8 {
  never,
  battery_or_nvram,       // the header's battery flag or PRG NVRAM
  battery_or_submapper1,  // the header's battery flag or submapper 1
};

// When the PRG mapping depends on what the PPU fetches, so code cannot be tied to a PRG page.
enum class PpuPrgRule : u8 {
  none,
  mmc1_chr_a18,     // 4 KiB CHR mode, PRG over 256 KiB: PRG A18 from the CHR register in use
  chr_low_bit_a18,  // PRG over 256 KiB: PRG A18 from the low bit of the CHR register in use
};

struct BoardEntry {
  u16 mapper;
  const char* name;
  const BoardFamily* family;  // null only in the row of an unlisted mapper
  u32 flags = 0;
  SaveRegions save = SaveRegions::work_ram;
  u16 internal_ram = 0;  // bytes of the board's own RAM worth saving and comparing
  InternalRamBattery internal_ram_battery = InternalRamBattery::never;
  PpuPrgRule prg_rule = PpuPrgRule::none;
};

std::span<const BoardEntry> board_table();
// The row of a mapper; unlisted mappers get an empty row (no family, no flags).
const BoardEntry& board_row(u16 mapper);

// The loaded board's row and hooks are asked for on every bus access, so they are kept (the hooks
// and flags copied, one load away) for the board number they were found for, and found again
// only when cart.board changes.
namespace board_detail {
struct Current {
  u16 mapper;
  u32 flags;
  const BoardEntry* row;
  BoardFamily hooks;  // none for an unlisted mapper
};
extern Current current;
void find_current();
inline const Current& current_for_cart() {
  if (current.mapper != cart.board) find_current();
  return current;
}
}  // namespace board_detail

// The row of the loaded board.
inline const BoardEntry& current_board() { return *board_detail::current_for_cart().row; }
// The loaded board's family; an unlisted mapper gets one with no hooks.
inline const BoardFamily& current_family() { return board_detail::current_for_cart().hooks; }
inline bool board_has(u32 flag) { return (board_detail::current_for_cart().flags & flag) != 0; }
// Display name of a mapper, or nullptr when the board is not listed.
const char* board_name(u16 mapper);
// Listed in the board table (the disk system's board 20 included).
bool board_listed(u16 mapper);
// Board 34 is the NINA-001 on submapper 1, or on submapper 0 with more than 8 KiB of CHR ROM.
bool board34_is_nina001(const CartridgeHeader& header);
}  // namespace tw
