/*
 * Maps each mapper number to a row that names the board and says whether code for it is built. The
 * row also points at the hook set of its chip family and carries flags and save rules. An index
 * array built from the rows at compile time finds a mapper's row in one step. find_current copies
 * the row for cart.board into board_detail::current, so the per-dot and per-cycle hooks read one
 * prepared struct. Boards without built code still have rows, so they can be named.
 */
#include "cart/board_table.h"

#include <array>

#include "cart/boards/discrete.h"
#include "cart/boards/mmc1.h"
#include "cart/boards/mmc2_mmc4.h"
#include "cart/boards/mmc3.h"
#include "cart/boards/mmc5.h"
#include "cart/mapper.h"

namespace tw {

namespace {

// Hooks of each family. A board's wiring differences inside a family stay in the family's file.

template <void (*Write)(u16, u8)>
bool prg_space_write(u16 address, u8 value) {
  // Writes below 0x8000 never reach the family's handler and report false; from 0x8000 up each
  // write is passed on and reports true.
  if (address < 0x8000) return false;
  Write(address, value);
  return true;
}

// A family with no member set, used for rows whose family is null and for the unlisted row.
constexpr BoardFamily kNoHooks{};

// This family has a power-on hook but no write hook, so writes find no handler here.
constexpr BoardFamily kNrom{.power_on = discrete_power_on};

constexpr BoardFamily kDiscrete{
    .power_on = discrete_power_on,
    .write = prg_space_write<discrete_write>,
};

constexpr BoardFamily kMmc1{
    .power_on = mmc1_power_on,
    .write = prg_space_write<mmc1_write>,
    .ppu_bus = mmc1_ppu_bus,
};

constexpr BoardFamily kMmc3{
    .power_on = mmc3_power_on,
    .write = prg_space_write<mmc3_write>,
    .ppu_bus = a12_counter_watch,
};

// Identical to kMmc3 except for its nametable_page hook.
constexpr BoardFamily kTxsrom{
    .power_on = mmc3_power_on,
    .write = prg_space_write<mmc3_write>,
    .ppu_bus = a12_counter_watch,
    .nametable_page = txsrom_nametable_page,
};

// mmc5_write is not wrapped by prg_space_write, so it receives every address. Its row also carries
// kHearsLowRegisters.
constexpr BoardFamily kMmc5{
    .power_on = mmc5_power_on,
    .write = mmc5_write,
    .read = mmc5_read,
    .read_notify = mmc5_read_notify,
    .cpu_cycle = mmc5_cpu_cycle,
    .irq = mmc5_irq,
    .pattern_fetch = mmc5_pattern_fetch,
    .fetch_done = mmc5_fetch_done,
    .nametable_read = mmc5_nametable_read,
    .nametable_write = mmc5_nametable_write,
    .nametable_page = mmc5_nametable_page,
    .hash_step = mmc5_hash_step,
};

// The only family here with note_fetch and state_lines hooks.
constexpr BoardFamily kMmc2Mmc4{
    .power_on = mmc2_mmc4_power_on,
    .write = prg_space_write<mmc2_mmc4_write>,
    .note_fetch = mmc2_mmc4_note_fetch,
    .fetch_done = mmc2_mmc4_fetch_done,
    .state_lines = mmc2_mmc4_state_lines,
};

// Hashed and listed in the state text.
constexpr u32 kVrcRegisters = kHashVrcFields | kDumpVrcFields;

// Positional rows give mapper, name, code, family and flags. Designated rows also set internal RAM
// size, its battery rule, save regions or a PPU PRG rule. Mapper numbers must stay below
// kMapperCount. When two rows share a number, kRowOf keeps the later row.
constexpr BoardEntry kBoards[] = {
    {0, "NROM", BoardCode::built, &kNrom},
    {.mapper = 1, .name = "MMC1", .code = BoardCode::built, .family = &kMmc1,
     .flags = kWatchesPpuBus | kExtraScanlines, .prg_rule = PpuPrgRule::mmc1_chr_a18},
    {2, "UxROM", BoardCode::built, &kDiscrete},
    {3, "CNROM", BoardCode::built, &kDiscrete},
    {4, "MMC3", BoardCode::built, &kMmc3, kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines},
    {.mapper = 5, .name = "MMC5", .code = BoardCode::built, .family = &kMmc5,
     .flags = kCpuCycleHook | kDrivesCiramA10 | kHearsLowRegisters, .internal_ram = 1024,
     .internal_ram_battery = InternalRamBattery::battery_or_nvram},
    {7, "AxROM", BoardCode::built, &kDiscrete},
    {9, "MMC2", BoardCode::built, &kMmc2Mmc4, kHashPatternLatch},
    {10, "MMC4", BoardCode::built, &kMmc2Mmc4, kHashPatternLatch},
    {11, "Color Dreams", BoardCode::none, nullptr},
    {13, "CPROM", BoardCode::built, &kDiscrete},
    {.mapper = 16, .name = "Bandai FCG / LZ93D50", .code = BoardCode::none, .family = nullptr,
     .flags = kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::eeprom},
    {18, "Jaleco SS88006", BoardCode::none, nullptr, kCpuCycleHook},
    {.mapper = 19, .name = "Namco 163", .code = BoardCode::none, .family = nullptr,
     .flags = kCpuCycleHook | kDrivesCiramA10 | kFamicomAudioStage, .internal_ram = 128,
     .internal_ram_battery = InternalRamBattery::battery_or_submapper1},
    {20, "FDS RAM Adapter", BoardCode::none, nullptr, kFamicomAudioStage | kFlatWorkRam},
    {21, "VRC4a/c", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters},
    {22, "VRC2a", BoardCode::none, nullptr, kVrcRegisters},
    {23, "VRC2b / VRC4e/f", BoardCode::none, nullptr,
     kCpuCycleHook | kNoCycleHookOnSubmapper3 | kVrcRegisters},
    {24, "VRC6a", BoardCode::none, nullptr,
     kCpuCycleHook | kVrcRegisters | kDrivesCiramA10 | kFamicomAudioStage},
    {25, "VRC2c / VRC4b/d", BoardCode::none, nullptr,
     kCpuCycleHook | kNoCycleHookOnSubmapper3 | kVrcRegisters},
    {26, "VRC6b", BoardCode::none, nullptr,
     kCpuCycleHook | kVrcRegisters | kDrivesCiramA10 | kFamicomAudioStage},
    {31, "NSF cartridge", BoardCode::none, nullptr},
    {32, "Irem G-101", BoardCode::none, nullptr},
    {33, "Taito TC0190", BoardCode::none, nullptr},
    {34, "BNROM / NINA-001", BoardCode::bnrom_only, &kDiscrete},
    {40, "NTDEC 2722", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters},
    {41, "Caltron 6-in-1", BoardCode::none, nullptr},
    {48, "Taito TC0690", BoardCode::none, nullptr,
     kWatchesPpuBus | kCpuCycleHook | kMmc3A12Counter},
    {64, "Tengen RAMBO-1", BoardCode::none, nullptr, kWatchesPpuBus | kCpuCycleHook},
    {65, "Irem H3001", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters},
    {66, "GxROM", BoardCode::built, &kDiscrete},
    {67, "Sunsoft-3", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters},
    {68, "Sunsoft-4", BoardCode::none, nullptr},
    {69, "Sunsoft FME-7 / 5B", BoardCode::none, nullptr, kCpuCycleHook},
    {70, "Bandai 74161/7432", BoardCode::none, nullptr},
    {71, "Camerica", BoardCode::none, nullptr},
    {72, "Jaleco JF-17", BoardCode::none, nullptr},
    {73, "VRC3", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters},
    {75, "VRC1", BoardCode::none, nullptr},
    {76, "Namco 109", BoardCode::none, nullptr},
    {77, "Irem LROG017", BoardCode::none, nullptr},
    {78, "Irem 74HC161 / Jaleco JF-16", BoardCode::none, nullptr},
    {79, "NINA-003/006", BoardCode::none, nullptr},
    {80, "Taito X1-005", BoardCode::none, nullptr, kHashVrcFields},
    {82, "Taito X1-017", BoardCode::none, nullptr, kHashVrcFields},
    {85, "VRC7", BoardCode::none, nullptr, kCpuCycleHook | kVrcRegisters | kFamicomAudioStage},
    {86, "Jaleco JF-13", BoardCode::none, nullptr},
    {87, "J87", BoardCode::none, nullptr},
    {88, "Namco 118 (CHR A16 = PPU A12)", BoardCode::none, nullptr},
    {89, "Sunsoft-2 (Sunsoft-3 board)", BoardCode::none, nullptr},
    {92, "Jaleco JF-19", BoardCode::none, nullptr},
    {93, "Sunsoft-2 (Sunsoft-3R board)", BoardCode::none, nullptr},
    {94, "UN1ROM", BoardCode::built, &kDiscrete},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", BoardCode::none, nullptr, kDrivesCiramA10},
    {96, "Bandai Oeka Kids", BoardCode::none, nullptr, kWatchesPpuBus | kHashPatternLatch},
    {97, "Irem TAM-S1", BoardCode::none, nullptr},
    {101, "Jaleco JF-10 (mapper 101)", BoardCode::none, nullptr},
    {113, "HES", BoardCode::none, nullptr},
    {118, "TxSROM", BoardCode::built, &kTxsrom,
     kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines | kDrivesCiramA10},
    {119, "TQROM", BoardCode::built, &kMmc3, kWatchesPpuBus | kMmc3A12Counter | kExtraScanlines},
    {140, "Jaleco JF-11/14", BoardCode::none, nullptr},
    {144, "Color Dreams (Death Race)", BoardCode::none, nullptr},
    {146, "Sachen 3015 / SA-016", BoardCode::none, nullptr},
    {148, "Sachen SA-008-A / Tengen 800008", BoardCode::none, nullptr},
    {152, "Bandai 74161/7432 (one-screen)", BoardCode::none, nullptr},
    {.mapper = 153, .name = "Bandai BA-JUMP2", .code = BoardCode::none, .family = nullptr,
     .flags = kWatchesPpuBus | kCpuCycleHook | kVrcRegisters | kHashEeproms,
     .prg_rule = PpuPrgRule::chr_low_bit_a18},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", BoardCode::none, nullptr},
    {.mapper = 155, .name = "MMC1A", .code = BoardCode::built, .family = &kMmc1,
     .flags = kWatchesPpuBus | kExtraScanlines, .prg_rule = PpuPrgRule::mmc1_chr_a18},
    {.mapper = 157, .name = "Bandai Datach", .code = BoardCode::none, .family = nullptr,
     .flags = kWatchesPpuBus | kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::datach},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", BoardCode::none, nullptr,
     kWatchesPpuBus | kCpuCycleHook | kDrivesCiramA10},
    {.mapper = 159, .name = "Bandai LZ93D50 / X24C01", .code = BoardCode::none, .family = nullptr,
     .flags = kCpuCycleHook | kVrcRegisters | kEepromForWorkRam | kHashEeproms,
     .save = SaveRegions::eeprom},
    {180, "Crazy Climber", BoardCode::none, nullptr},
    {184, "Sunsoft-1", BoardCode::none, nullptr},
    {185, "CNROM + copy protection", BoardCode::none, nullptr},
    {206, "DxROM", BoardCode::none, nullptr},
    {207, "Taito X1-005 (CHR mirroring)", BoardCode::none, nullptr,
     kHashVrcFields | kDrivesCiramA10},
    {210, "Namco 175 / 340", BoardCode::none, nullptr},
    {228, "Active Enterprises", BoardCode::none, nullptr},
    {232, "Camerica Quattro", BoardCode::none, nullptr},
    {552, "Taito X1-017 (NES 2.0)", BoardCode::none, nullptr, kHashVrcFields},
};
// Adding or removing a row needs this count changed. Indices must also stay below kUnlisted,
// because kRowOf holds them as u8.
static_assert(sizeof kBoards / sizeof kBoards[0] == 80);

constexpr u16 kMapperCount = 4096;  // NES 2.0 mapper numbers are 12 bits
constexpr u8 kUnlisted = 0xFF;

// Row index per mapper number, so the per-dot and per-cycle hooks find their board at once.
constexpr auto kRowOf = [] {
  std::array<u8, kMapperCount> rows{};
  rows.fill(kUnlisted);
  for (u8 i = 0; i < sizeof kBoards / sizeof kBoards[0]; ++i) rows[kBoards[i].mapper] = i;
  return rows;
}();

// An unlisted row has a null name and code none, and board_listed relies on the null name.
constexpr BoardEntry kUnlistedRow{0, nullptr, BoardCode::none, nullptr};

}  // namespace

std::span<const BoardEntry> board_table() { return kBoards; }

const BoardEntry& board_row(u16 mapper) {
  // Numbers of 4096 and above fall to the unlisted row without indexing the array.
  const u8 row = mapper < kMapperCount ? kRowOf[mapper] : kUnlisted;
  return row == kUnlisted ? kUnlistedRow : kBoards[row];
}

namespace board_detail {

// 0xFFFF is no mapper number, and its row is the unlisted one.
Current current{0xFFFF, 0, &kUnlistedRow, kNoHooks};

// The family is copied by value into current. current reflects cart.board only as of the latest
// call.
void find_current() {
  const BoardEntry& row = board_row(cart.board);
  current = {cart.board, row.flags, &row, row.family ? *row.family : kNoHooks};
}

}  // namespace board_detail

const char* board_name(u16 mapper) { return board_row(mapper).name; }

// Any row counts as listed, including those whose code is none.
bool board_listed(u16 mapper) { return board_name(mapper) != nullptr; }

bool board34_is_nina001(const CartridgeHeader& header) {
  // Submapper 1 always means NINA-001. Submapper 0 means NINA-001 only with more than 8 KiB of CHR
  // ROM, so 16384 bytes picks it while 8192 or none do not. Any other submapper falls to BNROM.
  return header.submapper == 1 || (header.submapper == 0 && header.chr_rom_size > 8 * 1024);
}

// Returns null both for built boards and for mapper numbers with no row, since the unlisted row's
// name is null. board_listed tells those two apart.
const char* unbuilt_board_name(const CartridgeHeader& header) {
  const BoardEntry& entry = board_row(header.mapper);
  switch (entry.code) {
    case BoardCode::built: return nullptr;
    // Only the BNROM layout of mapper 34 is built, so a NINA-001 header is named as unbuilt.
    case BoardCode::bnrom_only: return board34_is_nina001(header) ? "NINA-001" : nullptr;
    case BoardCode::none: return entry.name;
  }
  // Reached only by a code value outside the three enumerators.
  return nullptr;
}

}  // namespace tw
