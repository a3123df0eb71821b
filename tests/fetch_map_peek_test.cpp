// The board's pattern windows and nametable pages read for the wide pictures: plain on boards that
// only count the fetches, refused where the board answers the reads or switches by the tiles fetched.
#include <gtest/gtest.h>

#include "cart/mapper.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

TEST(FetchMapPeek, WindowsAsTheyStandWhereTheyTellWhatIsRead) {
  const struct {
    const char* what;
    test::BoardImage image;
    std::vector<test::Write> writes;
    bool known;
    u8 first_window_page;
    u16 nametable_page_1;
  } cases[] = {
      {"NROM, vertical mirroring", {.mapper = 0, .flags6 = 1}, {}, true, 0, 0x400},
      {"MMC3 counting A12, its 2 KiB bank 10 first",
       {.mapper = 4, .prg_16k = 4, .chr_8k = 4},
       {{0x8000, 0x00}, {0x8001, 10}, {0xA000, 1}},
       true,
       10,
       0},
      {"MMC2 switching by the tiles fetched", {.mapper = 9, .prg_16k = 8, .chr_8k = 4}, {}, false, 0, 0},
      {"MMC5 answering the reads", {.mapper = 5, .prg_16k = 8, .chr_8k = 4}, {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::load(c.image);
    test::write_all(c.writes);
    PpuFetchMap map{};
    ASSERT_EQ(peek_ppu_fetch_map(map), c.known);
    if (!c.known) continue;
    EXPECT_EQ(map.pattern[0][0], c.first_window_page);
    EXPECT_EQ(map.pattern[1][0], c.first_window_page + 1);
    EXPECT_EQ(map.nametable_page[1], c.nametable_page_1);
  }
}

}  // namespace
}  // namespace tw
