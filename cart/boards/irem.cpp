#include "cart/boards/irem.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

bool is_lrog017() { return cart.board == 77; }

// LROG017: PPU $0800-$1FFF is the board's CHR RAM, at the same addresses within it.
void map_lrog017_chr_ram() {
  for (u32 w = 2; w < 8; ++w) {
    cart.chr_off[w] = cart.chr_writable_offset + (w << 10);
    cart.chr_writable[w] = 1;
  }
}

void apply_latch() {
  const u8 v = cart.regs.latch;
  if (is_lrog017()) {
    set_prg_32k(v & 0x0F);
    set_chr_2k(0, v >> 4);
    return;
  }
  set_prg_16k(1, v & 0x1F);
  cart.mirroring = v >> 7;
}

}  // namespace

void irem_latch_power_on() {
  if (is_lrog017()) {
    map_lrog017_chr_ram();
  } else {
    set_prg_16k(0, last_prg_bank(16 * KiB));
    set_chr_8k(0);
  }
  apply_latch();
}

// The TAM-S1 decodes $8000-$BFFF only; the LROG017's latch shares the data bus with the ROM.
void irem_latch_write(u16 address, u8 value) {
  if (is_lrog017()) {
    cart.regs.latch = bus_conflict(address, value);
  } else {
    if (address >= 0xC000) return;
    cart.regs.latch = value;
  }
  apply_latch();
}

}  // namespace tw
