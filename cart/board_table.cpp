#include "cart/board_table.h"

namespace tw {

namespace {

constexpr BoardEntry kBoards[] = {
    {0, "NROM"},
    {1, "MMC1"},
    {2, "UxROM"},
    {3, "CNROM"},
    {4, "MMC3"},
    {5, "MMC5"},
    {7, "AxROM"},
    {9, "MMC2"},
    {10, "MMC4"},
    {11, "Color Dreams"},
    {13, "CPROM"},
    {16, "Bandai FCG / LZ93D50"},
    {18, "Jaleco SS88006"},
    {19, "Namco 163"},
    {20, "FDS RAM Adapter"},
    {21, "VRC4a/c"},
    {22, "VRC2a"},
    {23, "VRC2b / VRC4e/f"},
    {24, "VRC6a"},
    {25, "VRC2c / VRC4b/d"},
    {26, "VRC6b"},
    {31, "NSF cartridge"},
    {32, "Irem G-101"},
    {33, "Taito TC0190"},
    {34, "BNROM / NINA-001"},
    {40, "NTDEC 2722"},
    {41, "Caltron 6-in-1"},
    {48, "Taito TC0690"},
    {64, "Tengen RAMBO-1"},
    {65, "Irem H3001"},
    {66, "GxROM"},
    {67, "Sunsoft-3"},
    {68, "Sunsoft-4"},
    {69, "Sunsoft FME-7 / 5B"},
    {70, "Bandai 74161/7432"},
    {71, "Camerica"},
    {72, "Jaleco JF-17"},
    {73, "VRC3"},
    {75, "VRC1"},
    {76, "Namco 109"},
    {77, "Irem LROG017"},
    {78, "Irem 74HC161 / Jaleco JF-16"},
    {79, "NINA-003/006"},
    {80, "Taito X1-005"},
    {82, "Taito X1-017"},
    {85, "VRC7"},
    {86, "Jaleco JF-13"},
    {87, "J87"},
    {88, "Namco 118 (CHR A16 = PPU A12)"},
    {89, "Sunsoft-2 (Sunsoft-3 board)"},
    {92, "Jaleco JF-19"},
    {93, "Sunsoft-2 (Sunsoft-3R board)"},
    {94, "UN1ROM"},
    {95, "Namco 118 (CHR A15 = CIRAM A10)"},
    {96, "Bandai Oeka Kids"},
    {97, "Irem TAM-S1"},
    {101, "Jaleco JF-10 (mapper 101)"},
    {113, "HES"},
    {118, "TxSROM"},
    {119, "TQROM"},
    {140, "Jaleco JF-11/14"},
    {144, "Color Dreams (Death Race)"},
    {146, "Sachen 3015 / SA-016"},
    {148, "Sachen SA-008-A / Tengen 800008"},
    {152, "Bandai 74161/7432 (one-screen)"},
    {153, "Bandai BA-JUMP2"},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)"},
    {155, "MMC1A"},
    {157, "Bandai Datach"},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)"},
    {159, "Bandai LZ93D50 / X24C01"},
    {180, "Crazy Climber"},
    {184, "Sunsoft-1"},
    {185, "CNROM + copy protection"},
    {206, "DxROM"},
    {207, "Taito X1-005 (CHR mirroring)"},
    {210, "Namco 175 / 340"},
    {228, "Active Enterprises"},
    {232, "Camerica Quattro"},
    {552, "Taito X1-017 (NES 2.0)"},
};
static_assert(sizeof kBoards / sizeof kBoards[0] == 80);

}  // namespace

const char* board_name(u16 mapper) {
  for (const BoardEntry& entry : kBoards)
    if (entry.mapper == mapper) return entry.name;
  return nullptr;
}

bool board_supported(u16 mapper) { return board_name(mapper) != nullptr; }

}  // namespace tw
