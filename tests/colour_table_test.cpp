// The composite-signal colour table.
#include <gtest/gtest.h>

#include "ppu/colour_table.h"

namespace tw {
namespace {

// Codes $0D, $0E, $0F, $1E, $1F, $2E and $3F must give exactly 0xFF000000 (top byte FF, the other
// three zero), and $20 and $30 must give 0xFFFFFFFF.
TEST(ColourTable, BlacksAndWhite) {
  colour_table_build();
  for (u16 code : {0x0D, 0x0E, 0x0F, 0x1E, 0x1F, 0x2E, 0x3F}) EXPECT_EQ(colour_of(code), 0xFF000000u) << code;
  EXPECT_EQ(colour_of(0x30), 0xFFFFFFFFu);
  EXPECT_EQ(colour_of(0x20), 0xFFFFFFFFu);
}

TEST(ColourTable, FullEmphasisDarkensEveryChannel) {
  colour_table_build();
  for (u16 code : {0x10, 0x21, 0x2A, 0x36}) {
    // OR-ing 0x1C0 sets bits 6 to 8 above the colour code, so $10 becomes $1D0.
    const u32 plain = colour_of(code), dark = colour_of(u16(0x1C0 | code));
    for (int shift : {0, 8, 16}) EXPECT_LE((dark >> shift) & 0xFF, (plain >> shift) & 0xFF) << code;
    // The per-channel <= checks alone would pass an unchanged colour, so the low 24 bits must also
    // be strictly smaller.
    EXPECT_LT(dark & 0xFFFFFF, plain & 0xFFFFFF) << code;
  }
}

}  // namespace
}  // namespace tw
