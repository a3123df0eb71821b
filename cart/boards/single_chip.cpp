#include "cart/boards/single_chip.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

// Header flags 6 bits 3 and 0: A11 (horizontal), A10 (vertical), A12 (one screen for $2000-$2FFF,
// the other for its $3000 mirror and pattern table 1), A13 (pattern space on one page, the
// nametables on the other).
unsigned ciram_a10_line() {
  static constexpr unsigned kLine[4] = {11, 10, 12, 13};
  return kLine[(cart.header.four_screen ? 2 : 0) | (cart.header.vertical_mirroring & 1)];
}

u16 ciram_page(u16 address) { return u16(((address >> ciram_a10_line()) & 1) << 10); }

}  // namespace

void single_chip_power_on() {
  set_prg_32k(0);
  cart.chr_ciram = 0xFF;
  for (u32 window = 0; window < 8; ++window) cart.chr_off[window] = ciram_page(u16(window << 10));
}

u16 single_chip_nametable_page(u16 address) { return ciram_page(address); }

}  // namespace tw
