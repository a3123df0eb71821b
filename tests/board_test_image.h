#pragma once
// NES 2.0 images for the board tests, and the bank windows as page numbers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/types.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw::test {

struct BoardImage {
  u16 mapper = 0;
  u8 submapper = 0;
  u8 prg_16k = 2;
  u8 chr_8k = 1;   // CHR ROM; 0 with chr_ram for CHR RAM
  u8 prg_ram = 0;  // header byte 10: PRG RAM nibble, PRG NVRAM nibble << 4 (n means 64 << n bytes)
  u8 chr_ram = 0;  // header byte 11
  u8 flags6 = 0;   // mirroring and battery bits
};

// Every byte of a PRG 4 KiB page holds the page number, every byte of a CHR 1 KiB page its number.
inline std::vector<u8> board_image(const BoardImage& b) {
  const size_t prg = size_t(b.prg_16k) * 16 * 1024;
  const size_t chr = size_t(b.chr_8k) * 8 * 1024;
  std::vector<u8> image(16 + prg + chr);
  std::memcpy(image.data(), "NES\x1A", 4);
  image[4] = b.prg_16k;
  image[5] = b.chr_8k;
  image[6] = u8((b.mapper & 0x0F) << 4 | (b.flags6 & 0x0F));
  image[7] = u8((b.mapper & 0xF0) | 0x08);
  image[8] = u8(b.submapper << 4 | (b.mapper >> 8));
  image[10] = b.prg_ram;
  image[11] = b.chr_ram;
  for (size_t i = 0; i < prg; ++i) image[16 + i] = u8(i >> 12);
  for (size_t i = 0; i < chr; ++i) image[16 + prg + i] = u8(i >> 10);
  return image;
}

// A PRG byte set apart from its page's tag, so that a write meets a known byte on the data bus.
struct RomByte {
  u32 prg_offset;
  u8 value;
};

inline void load(const BoardImage& b, const std::vector<RomByte>& rom_bytes = {}) {
  std::vector<u8> image = board_image(b);
  for (const RomByte& r : rom_bytes) image[16 + r.prg_offset] = r.value;
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
}

// One CPU write of a register sequence.
struct Write {
  u16 address;
  u8 value;
};

inline void write_all(const std::vector<Write>& writes) {
  for (const Write& w : writes) cart_write(w.address, w.value);
}

// CPU cycles of the board until its IRQ is up, at most `limit`; 0 when none came.
inline u32 cycles_to_irq(u32 limit) {
  for (u32 n = 1; n <= limit; ++n) {
    cart_cpu_cycle();
    if (cart_irq()) return n;
  }
  return 0;
}

using Pages = std::array<u32, 8>;

// The eight 4 KiB PRG windows of two 16 KiB banks.
inline Pages halves(u32 low_16k, u32 high_16k) {
  return {low_16k * 4,  low_16k * 4 + 1,  low_16k * 4 + 2,  low_16k * 4 + 3,
          high_16k * 4, high_16k * 4 + 1, high_16k * 4 + 2, high_16k * 4 + 3};
}

inline Pages prg_pages() {
  Pages p{};
  for (u32 w = 0; w < 8; ++w) p[w] = cart.prg_off[w] >> 12;
  return p;
}

inline Pages chr_pages() {
  Pages p{};
  for (u32 w = 0; w < 8; ++w) p[w] = cart.chr_off[w] >> 10;
  return p;
}

}  // namespace tw::test
