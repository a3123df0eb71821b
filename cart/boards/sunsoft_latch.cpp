/*
 * Handles the Sunsoft latch boards by cart.board. Board 184 takes its CHR register at $6000-$7FFF
 * through sunsoft1_write. Boards 89 and 93 take a latch at $8000 and above whose value is first
 * ANDed with the ROM by bus_conflict. On board 93, ctrl bit 0 decides whether
 * sunsoft2_pattern_fetch reads CHR or the floating bus.
 */
#include "cart/boards/sunsoft_latch.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

void sunsoft1_write(u8 value) {
  set_chr_4k(0, value & 7);
  // The upper window always picks from banks 4-7; e.g. value 0x21 maps banks 1 and 6.
  set_chr_4k(1, 4 + ((value >> 4) & 3));
}

void sunsoft2_write(u16 address, u8 value) {
  const u8 v = bus_conflict(address, value);
  set_prg_16k(0, (v >> 4) & 7);
  if (cart.board == 89) {
    // Value bit 7 becomes CHR bit 3; e.g. 0x85 gives CHR bank 13, PRG bank 0 and one-screen page
    // 2.
    set_chr_8k((v & 7) | ((v >> 4) & 8));
    cart.mirroring = u8(2 + ((v >> 3) & 1));
    return;
  }
  cart.regs.ctrl = v & 1;
  // CHR becomes writable only with CHR RAM and bit 0 set.
  for (u8& writable : cart.chr_writable) writable = cart.chr_is_ram && cart.regs.ctrl;
}

}  // namespace

void sunsoft_latch_power_on() {
  if (cart.board == 184) {
    set_prg_32k(0);
    sunsoft1_write(0);
    return;
  }
  set_prg_16k(0, 0);
  set_prg_16k(1, last_prg_bank(16 * KiB));
  set_chr_8k(0);
  if (cart.board == 93) cart.regs.ctrl = 1;
}

bool sunsoft_latch_write(u16 address, u8 value) {
  if (cart.board == 184) {
    if (address < 0x6000 || address >= 0x8000) return false;
    sunsoft1_write(value);
    return true;
  }
  if (address < 0x8000) return false;
  sunsoft2_write(address, value);
  return true;
}

u8 sunsoft2_pattern_fetch(u16 address) {
  if (!(cart.regs.ctrl & 1)) return u8(address);
  if (cart.chr.empty()) return 0;
  u32 offset = cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu);
  if (cart.chr_is_ram) offset %= cart.chr_length;
  return cart.chr[offset];
}

}  // namespace tw
