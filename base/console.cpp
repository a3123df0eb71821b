/*
 * Defines the shared console records and process settings, and picks the region's fixed constants
 * from region.region.
 */
#include "base/console.h"

namespace tw {

HardwareRecord hw;
RegionRecord region;
ExtraScanlineRecord extra;
FrameControl frame;
CpuRegisters cpu;
ZapperRecord zapper;

RamFill ram_fill_mode = kFillPattern;
ConsoleKind console_kind = kConsoleDefault;
bool exact_steps = false;

namespace {

// Values follow the RegionConstants field order: ticks per cycle, ticks per dot, CPU clock, frame
// period, last scanline, max alignment.
constexpr RegionConstants kNtscConstants{12, 4, 1789772.6666666667, 0.016639267339780495, 261, 3};
constexpr RegionConstants kPalConstants{16, 5, 1662607.03125, 0.019997208826311463, 311, 4};

}  // namespace

// Any region value other than kPal gets the NTSC constants.
const RegionConstants& region_constants() { return region.region == kPal ? kPalConstants : kNtscConstants; }

}  // namespace tw
