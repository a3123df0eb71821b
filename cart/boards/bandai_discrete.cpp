/*
 * Drives boards 70 and 152 from one latch written over $8000-$FFFF: bits 4 and up pick the 16 KiB
 * bank at $8000, the low four bits the 8 KiB CHR bank, and the last 16 KiB stays fixed.
 */
#include "cart/boards/bandai_discrete.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;
constexpr u16 kOneScreenBoard = 152;

void apply_latch() {
  const u8 v = cart.regs.latch;
  const bool one_screen = cart.board == kOneScreenBoard;
  // Board 152 keeps three PRG bits, freeing bit 7 for the one-screen page: mirroring 2 or 3.
  set_prg_16k(0, (v >> 4) & (one_screen ? 0x07 : 0x0F));
  set_prg_16k(1, last_prg_bank(k16KiB));
  set_chr_8k(v & 0x0F);
  if (one_screen) cart.mirroring = u8(2 + (v >> 7));
}

}  // namespace

void bandai_latch_power_on() { apply_latch(); }

void bandai_latch_write(u16 address, u8 value) {
  cart.regs.latch = bus_conflict(address, value);
  apply_latch();
}

}  // namespace tw
