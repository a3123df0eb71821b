// The board table's rows, generated from the table itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/board_table.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"

namespace tw::test {
namespace {

constexpr size_t k16KiB = 16 * 1024;
constexpr size_t k8KiB = 8 * 1024;

// The smallest image of the board that the support check accepts: iNES 1.0, whose defaults give
// each board its RAM and CHR RAM, and NES 2.0 for mappers above 255.
std::vector<u8> minimal_image(u16 mapper) {
  u8 prg_16k = mapper == 40 ? 4 : 2;  // NTDEC 2722 is exactly 64 KiB
  u8 chr_8k = 1;
  if (mapper == 28 || mapper == 30 || mapper == 96 || mapper == 111 || mapper == 153 || mapper == 157 || mapper == 218)
    chr_8k = 0;  // CHR RAM or none
  std::vector<u8> image(16 + prg_16k * k16KiB + chr_8k * k8KiB, 0xEA);
  std::memcpy(image.data(), "NES\x1A", 4);
  image[4] = prg_16k;
  image[5] = chr_8k;
  image[6] = u8((mapper & 0x0F) << 4);
  image[7] = u8(mapper & 0xF0);
  if (mapper > 0xFF) {
    image[7] |= 0x08;
    image[8] = u8(mapper >> 8);
    std::memset(image.data() + 9, 0, 7);
  } else {
    std::memset(image.data() + 8, 0, 8);
  }
  return image;
}

// Every board of the table loads from the smallest image of it, except the disk system's adapter,
// which comes only with a disk image.
TEST(BoardRows, EveryListedBoardLoads) {
  for (const BoardEntry& board : board_table()) {
    if (board.mapper == 20) continue;
    SCOPED_TRACE(board.mapper);
    const std::vector<u8> image = minimal_image(board.mapper);
    char reason[96] = "";
    EXPECT_TRUE(load_cartridge(image.data(), image.size(), {}, reason)) << reason;
    EXPECT_EQ(cart.board, board.mapper);
  }
}

// The hooks come from the row: a built board without a family would load and then do nothing,
// and a lookup by number that misses a row would run a listed board without its traits.
TEST(BoardRows, CarryTheirFamily) {
  for (const BoardEntry& board : board_table()) {
    SCOPED_TRACE(board.mapper);
    EXPECT_EQ(&board_row(board.mapper), &board);
    ASSERT_TRUE(board.family && board.family->power_on);
  }
  for (u16 unlisted : {u16(6), u16(551), u16(4095), u16(4096), u16(0xFFFF)}) {
    SCOPED_TRACE(unlisted);
    EXPECT_EQ(board_row(unlisted).name, nullptr);
    EXPECT_EQ(board_row(unlisted).family, nullptr);
    EXPECT_EQ(board_row(unlisted).flags, 0u);
  }
}

}  // namespace
}  // namespace tw::test
