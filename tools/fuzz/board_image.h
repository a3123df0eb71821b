#pragma once
// A minimal NES 2.0 image of any board in the table, for the fuzz targets and their seed writer.
#include <span>
#include <vector>

#include "cart/board_table.h"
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
  bool battery = false;  // set anyway when there is battery-backed work RAM
};

// Small first with battery work RAM; then the shapes boards with an EEPROM, with CHR RAM beside CHR
// ROM, with more banks, with a flash PRG (the battery bit and no work RAM) or with no CHR memory
// at all ask for.
// clang-format off
constexpr ImageShape kImageShapes[] = {{2, 1, 0x70, 0},    {2, 0, 0x70, 0x07}, {8, 16, 0x70, 0}, {8, 0, 0x70, 0x07},
                                       {32, 32, 0x70, 0},  {2, 1, 0, 0},       {2, 0, 0, 0x07},  {4, 1, 0, 0x07},
                                       {8, 8, 0x07, 0x07}, {8, 0, 0, 0x09, false, true},
                                       {4, 0, 0, 0x09},    {2, 2, 0, 0},       {1, 1, 0, 0},     {4, 1, 0, 0},
                                       {2, 1, 0x10, 0},    {2, 1, 0, 0x07, true}, {2, 0, 0, 0}};
// clang-format on

// Every 8 KiB PRG bank a copy of `prg_bank`, so whichever bank a board maps at power-on holds the
// same code and vectors; CHR a pattern.
inline std::vector<u8> board_image(u16 mapper, ImageShape shape, std::span<const u8, 8192> prg_bank) {
  const bool battery = shape.battery || (shape.work_ram & 0xF0) != 0;
  const u8 flags6 = u8((battery ? 0x02 : 0) | (shape.four_screen ? 0x08 : 0));
  std::vector<u8> image(16, 0);
  image[0] = 'N', image[1] = 'E', image[2] = 'S', image[3] = 0x1A;
  image[4] = shape.prg_16k, image[5] = shape.chr_8k;
  image[6] = u8((mapper & 0x0F) << 4 | flags6), image[7] = u8(0x08 | (mapper & 0xF0)), image[8] = u8(mapper >> 8);
  image[10] = shape.work_ram, image[11] = shape.chr_ram;
  for (int bank = 0; bank < shape.prg_16k * 2; ++bank) image.insert(image.end(), prg_bank.begin(), prg_bank.end());
  for (size_t i = 0; i < size_t(shape.chr_8k) * 8192; ++i) image.push_back(u8(i * 13 + (i >> 9)));
  return image;
}

// A row a cartridge image can load: the disk system's board comes from disk images (disk_image_fuzz).
inline bool loads_from_cartridge_image(const tw::BoardEntry& row) { return row.family && row.mapper != 20; }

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
