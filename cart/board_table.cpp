#include "cart/board_table.h"

namespace tw {

namespace {

constexpr BoardEntry kBoards[] = {
    {0, "NROM", BoardCode::built},
    {1, "MMC1", BoardCode::built},
    {2, "UxROM", BoardCode::built},
    {3, "CNROM", BoardCode::built},
    {4, "MMC3", BoardCode::built},
    {5, "MMC5", BoardCode::built},
    {7, "AxROM", BoardCode::built},
    {9, "MMC2", BoardCode::built},
    {10, "MMC4", BoardCode::built},
    {11, "Color Dreams", BoardCode::none},
    {13, "CPROM", BoardCode::built},
    {16, "Bandai FCG / LZ93D50", BoardCode::none},
    {18, "Jaleco SS88006", BoardCode::none},
    {19, "Namco 163", BoardCode::none},
    {20, "FDS RAM Adapter", BoardCode::none},
    {21, "VRC4a/c", BoardCode::none},
    {22, "VRC2a", BoardCode::none},
    {23, "VRC2b / VRC4e/f", BoardCode::none},
    {24, "VRC6a", BoardCode::none},
    {25, "VRC2c / VRC4b/d", BoardCode::none},
    {26, "VRC6b", BoardCode::none},
    {31, "NSF cartridge", BoardCode::none},
    {32, "Irem G-101", BoardCode::none},
    {33, "Taito TC0190", BoardCode::none},
    {34, "BNROM / NINA-001", BoardCode::bnrom_only},
    {40, "NTDEC 2722", BoardCode::none},
    {41, "Caltron 6-in-1", BoardCode::none},
    {48, "Taito TC0690", BoardCode::none},
    {64, "Tengen RAMBO-1", BoardCode::none},
    {65, "Irem H3001", BoardCode::none},
    {66, "GxROM", BoardCode::built},
    {67, "Sunsoft-3", BoardCode::none},
    {68, "Sunsoft-4", BoardCode::none},
    {69, "Sunsoft FME-7 / 5B", BoardCode::none},
    {70, "Bandai 74161/7432", BoardCode::none},
    {71, "Camerica", BoardCode::none},
    {72, "Jaleco JF-17", BoardCode::none},
    {73, "VRC3", BoardCode::none},
    {75, "VRC1", BoardCode::none},
    {76, "Namco 109", BoardCode::none},
    {77, "Irem LROG017", BoardCode::none},
    {78, "Irem 74HC161 / Jaleco JF-16", BoardCode::none},
    {79, "NINA-003/006", BoardCode::none},
    {80, "Taito X1-005", BoardCode::none},
    {82, "Taito X1-017", BoardCode::none},
    {85, "VRC7", BoardCode::none},
    {86, "Jaleco JF-13", BoardCode::none},
    {87, "J87", BoardCode::none},
    {88, "Namco 118 (CHR A16 = PPU A12)", BoardCode::none},
    {89, "Sunsoft-2 (Sunsoft-3 board)", BoardCode::none},
    {92, "Jaleco JF-19", BoardCode::none},
    {93, "Sunsoft-2 (Sunsoft-3R board)", BoardCode::none},
    {94, "UN1ROM", BoardCode::built},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", BoardCode::none},
    {96, "Bandai Oeka Kids", BoardCode::none},
    {97, "Irem TAM-S1", BoardCode::none},
    {101, "Jaleco JF-10 (mapper 101)", BoardCode::none},
    {113, "HES", BoardCode::none},
    {118, "TxSROM", BoardCode::built},
    {119, "TQROM", BoardCode::built},
    {140, "Jaleco JF-11/14", BoardCode::none},
    {144, "Color Dreams (Death Race)", BoardCode::none},
    {146, "Sachen 3015 / SA-016", BoardCode::none},
    {148, "Sachen SA-008-A / Tengen 800008", BoardCode::none},
    {152, "Bandai 74161/7432 (one-screen)", BoardCode::none},
    {153, "Bandai BA-JUMP2", BoardCode::none},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", BoardCode::none},
    {155, "MMC1A", BoardCode::built},
    {157, "Bandai Datach", BoardCode::none},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", BoardCode::none},
    {159, "Bandai LZ93D50 / X24C01", BoardCode::none},
    {180, "Crazy Climber", BoardCode::none},
    {184, "Sunsoft-1", BoardCode::none},
    {185, "CNROM + copy protection", BoardCode::none},
    {206, "DxROM", BoardCode::none},
    {207, "Taito X1-005 (CHR mirroring)", BoardCode::none},
    {210, "Namco 175 / 340", BoardCode::none},
    {228, "Active Enterprises", BoardCode::none},
    {232, "Camerica Quattro", BoardCode::none},
    {552, "Taito X1-017 (NES 2.0)", BoardCode::none},
};
static_assert(sizeof kBoards / sizeof kBoards[0] == 80);

}  // namespace

std::span<const BoardEntry> board_table() { return kBoards; }

const char* board_name(u16 mapper) {
  for (const BoardEntry& entry : kBoards)
    if (entry.mapper == mapper) return entry.name;
  return nullptr;
}

bool board_listed(u16 mapper) { return board_name(mapper) != nullptr; }

bool board34_is_nina001(const CartridgeHeader& header) {
  return header.submapper == 1 || (header.submapper == 0 && header.chr_rom_size > 8 * 1024);
}

const char* unbuilt_board_name(const CartridgeHeader& header) {
  for (const BoardEntry& entry : kBoards) {
    if (entry.mapper != header.mapper) continue;
    switch (entry.code) {
      case BoardCode::built: return nullptr;
      case BoardCode::bnrom_only: return board34_is_nina001(header) ? "NINA-001" : nullptr;
      case BoardCode::none: return entry.name;
    }
  }
  return nullptr;
}

}  // namespace tw
