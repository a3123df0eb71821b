// What the lines were drawn from: a scroll, control or mask write moves the scroll of the line being
// drawn only inside its 256 dots with rendering on.
#include <gtest/gtest.h>

#include "ppu/line_sources.h"
#include "ppu/ppu_state.h"

namespace tw {
namespace {

TEST(LineSources, WritesWhileALineIsDrawnDisturbIt) {
  const PpuState saved = ppu;
  const struct {
    const char* what;
    u16 address;
    u16 scanline, dot;
    u8 show_bg;
    bool disturbed;
  } cases[] = {
      {"$2005 mid-line", 0x2005, 50, 100, 1, true},
      {"$2006 mid-line", 0x2006, 50, 2, 1, true},
      {"$2000 mid-line", 0x2000, 50, 256, 1, true},
      {"$2001 mid-line", 0x2001, 50, 128, 1, true},
      {"$2005 after the line's pixels", 0x2005, 50, 257, 1, false},
      {"$2005 with rendering off", 0x2005, 50, 100, 0, false},
      {"$2005 in vertical blank", 0x2005, 245, 100, 1, false},
      {"$2003 mid-line", 0x2003, 50, 100, 1, false},
  };
  for (const auto& c : cases) {
    forget_line_sources();
    ppu.scanline = c.scanline;
    ppu.dot = c.dot;
    ppu.show_bg = c.show_bg;
    ppu.show_spr = 0;
    note_register_write(c.address);
    EXPECT_EQ(line_sources[50].disturbed, c.disturbed) << c.what;
  }
  ppu = saved;
  forget_line_sources();
}

}  // namespace
}  // namespace tw
