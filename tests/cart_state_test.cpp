// The "CART" save-state image of the cartridge record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "tests/test_support.h"

namespace tw {
namespace {

// Copies four bytes at offset in host byte order; the caller keeps offset + 4 inside the image.
u32 read_u32(const std::vector<u8>& image, size_t offset) {
  u32 v;
  std::memcpy(&v, image.data() + offset, 4);
  return v;
}

// Loads a cartridge that the checks below see as board 4 with 128 KiB of PRG; ASSERT_TRUE here
// only leaves this helper, so a failed load does not stop the calling test.
void load_mmc3() {
  const std::vector<u8> image = test::make_ines_image(4, 8, 8, {0x4C, 0x00, 0xC0}, 2);
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
}

TEST(CartImage, FieldsSitAtTheirImageOffsets) {
  load_mmc3();
  set_prg_8k(1, 5);
  cart.regs.irq_latch = 0x4D;
  // A 40-bit value: the check at 0x207F8 expects only its low 32 bits in the image.
  cart.regs.a12_low_cycle = 0x1122334455ull;
  cart.wram[0x1FFFF] = 0xEE;
  std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  EXPECT_EQ(read_u32(image, 0x00008), 128u * 1024);           // PRG size
  // Selecting 8K bank 5 into slot 1 fills 4K windows 2 and 3, so prg_off[3] = 5 * 0x2000 + 0x1000
  // = 0xB000.
  EXPECT_EQ(read_u32(image, 0x00044), 5u * 0x2000 + 0x1000);  // prg_off[3]
  EXPECT_EQ(read_u32(image, 0x00078), 128u * 1024);           // header PRG ROM size
  EXPECT_EQ(image[0x00078 + 24], 4);                          // header mapper
  EXPECT_EQ(image[0x00078 + 30], 1);                          // header battery
  EXPECT_EQ(image[0x007C0], 4);                               // board
  // Work RAM starts at image offset 0x7C6, so index 0x1FFFF lands at 0x7C6 + 0x1FFFF = 0x207C5.
  EXPECT_EQ(image[0x207C5], 0xEE);                            // last work RAM byte
  EXPECT_EQ(image[0x207C6], 1);                               // wram_enabled
  EXPECT_EQ(image[0x207EB], 0x4D);                            // irq_latch
  EXPECT_EQ(read_u32(image, 0x207F8), 0x22334455u);
  EXPECT_EQ(image[0x000A8], 0);  // no EEPROM on this board
}

TEST(CartImage, RoundTripKeepsTheLoadedImage) {
  load_mmc3();
  cart.regs.reg[3] = 7;
  cart.regs.irq_prescaler = -5;
  cart.wram[100] = 0x64;
  cart.mirroring = 3;
  std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());

  // Clearing the live values first means the checks below can only pass if load_cart_image
  // restored them.
  cart.regs = {};
  cart.wram[100] = 0;
  cart.mirroring = 0;
  image[0x007C0] = 0;  // a board number in the image does not replace the loaded one
  load_cart_image(image.data());
  EXPECT_EQ(cart.regs.reg[3], 7);
  EXPECT_EQ(cart.regs.irq_prescaler, -5);
  EXPECT_EQ(cart.wram[100], 0x64);
  EXPECT_EQ(cart.mirroring, 3);
  EXPECT_EQ(cart.board, 4);
}

TEST(CartImage, DamagedWindowsStayInsideMemory) {
  load_mmc3();
  std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  // Offsets far past the loaded PRG and CHR; the load must keep every window inside memory, with
  // PRG windows on 4K boundaries.
  const u32 far_prg = 0x3FFFF123u;
  const u32 far_chr = 0x00FFFFFFu;
  std::memcpy(image.data() + 0x38, &far_prg, 4);
  std::memcpy(image.data() + 0x58, &far_chr, 4);
  load_cart_image(image.data());
  EXPECT_LT(cart.prg_off[0] + 0xFFF, cart.prg.size());
  EXPECT_EQ(cart.prg_off[0] & 0xFFF, 0u);
  EXPECT_LT(cart.chr_off[0] + 0x3FF, cart.chr.size());
  u8 value = 0;
  // Reads the last byte of each window to show the access stays inside memory.
  EXPECT_TRUE(prg_window_read(0x8FFF, value));
  cart_pattern_fetch(0x03FF);
}

}  // namespace
}  // namespace tw
