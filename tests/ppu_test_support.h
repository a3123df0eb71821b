#pragma once
// Driving the picture unit dot by dot on a powered-on NROM console.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart_image.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"
#include "tests/test_support.h"

namespace tw::test {

// chr_8k 0 gives the board CHR RAM, so tests can write their own patterns.
inline void power_on_nrom(Region region_value = kNtsc, int alignment = 0, u8 chr_8k = 0) {
  const std::vector<u8> image = make_ines_image(0, 1, chr_8k);
  ASSERT_TRUE(load_cartridge(image.data(), image.size()));
  ASSERT_TRUE(set_region(region_value));
  power_on(alignment);
}

// One dot: the end half of the previous dot, then the begin half of the next.
inline void step_dot() {
  ppu_dot_end();
  ppu_dot_begin();
}

// Runs until the begin half of (line, dot) has run.
inline void run_to(u16 line, u16 dot) {
  do step_dot();
  while (ppu.scanline != line || ppu.dot != dot);
}

}  // namespace tw::test
