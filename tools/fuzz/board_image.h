#pragma once
// A minimal NES 2.0 image of any board in the table, for the fuzz targets and their seed writer.
#include <span>
#include <vector>

#include "cart/cart_image.h"

namespace fuzz {

using tw::u16;
using tw::u8;

struct ImageShape {
  u8 prg_16k;
  u8 chr_8k;
  u8 work_ram;  // NES 2.0 byte 10: shift counts of work RAM (low) and battery-backed work RAM (high)
  u8 chr_ram;   // NES 2.0 byte 11
  bool four_screen = false;
};

// Small first with battery work RAM; then the shapes boards with an EEPROM, with CHR RAM beside CHR
// ROM or with more banks ask for.
constexpr ImageShape kImageShapes[] = {{2, 1, 0x70, 0},    {2, 0, 0x70, 0x07}, {8, 16, 0x70, 0},     {8, 0, 0x70, 0x07},
                                       {32, 32, 0x70, 0},  {2, 1, 0, 0},       {2, 0, 0, 0x07},      {4, 1, 0, 0x07},
                                       {8, 8, 0x07, 0x07}, {4, 0, 0, 0x09},    {2, 2, 0, 0},         {1, 1, 0, 0},
                                       {4, 1, 0, 0},       {2, 1, 0x10, 0},    {2, 1, 0, 0x07, true}};

// Every 8 KiB PRG bank a copy of `prg_bank`, so whichever bank a board maps at power-on holds the
// same code and vectors; CHR a pattern.
inline std::vector<u8> board_image(u16 mapper, ImageShape shape, std::span<const u8, 8192> prg_bank) {
  const u8 flags6 = u8((shape.work_ram & 0xF0 ? 0x02 : 0) | (shape.four_screen ? 0x08 : 0));
  std::vector<u8> image = {'N',
                           'E',
                           'S',
                           0x1A,
                           shape.prg_16k,
                           shape.chr_8k,
                           u8((mapper & 0x0F) << 4 | flags6),
                           u8(0x08 | (mapper & 0xF0)),
                           u8(mapper >> 8),
                           0,
                           shape.work_ram,
                           shape.chr_ram,
                           0,
                           0,
                           0,
                           0};
  for (int bank = 0; bank < shape.prg_16k * 2; ++bank) image.insert(image.end(), prg_bank.begin(), prg_bank.end());
  for (size_t i = 0; i < size_t(shape.chr_8k) * 8192; ++i) image.push_back(u8(i * 13 + (i >> 9)));
  return image;
}

// The first shape the board loads with (it stays loaded); empty when it takes none, with the
// refusal of the last shape in `error`.
inline std::vector<u8> loadable_board_image(u16 mapper, std::span<const u8, 8192> prg_bank,
                                            std::span<char> error = {}) {
  for (const ImageShape& shape : kImageShapes) {
    std::vector<u8> image = board_image(mapper, shape, prg_bank);
    if (tw::load_cartridge(image.data(), image.size(), {}, error)) return image;
  }
  return {};
}

}  // namespace fuzz
