/*
 * Maps PRG and CHR for Namco 108-style boards from a bank-select register and eight bank
 * registers, rebuilding every window after each data write. Board 76 uses four 2 KiB CHR registers
 * and the last 16 KiB at $C000. Board 206 submapper 1 keeps one 32 KiB bank. Boards 88 and 154 put
 * the 1 KiB CHR windows in the upper 64 KiB, and 154 sets mirroring from bit 6 of every write it
 * receives.
 */
#include "cart/boards/namco108.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

// CHR A16 follows PPU A12, so the four 1 KiB windows of $1000-$1FFF read the upper 64 KiB.
bool chr_a16_from_a12() { return cart.board == 88 || cart.board == 154; }

void update_prg() {
  const auto& r = cart.regs;
  if (cart.board == 206 && cart.header.submapper == 1) {
    set_prg_32k(0);
    return;
  }
  if (cart.board == 76) {
    set_prg_8k(0, r.reg[6] & 0x0F);
    set_prg_8k(1, r.reg[7] & 0x0F);
    set_prg_16k(1, last_prg_bank(16 * KiB));
    return;
  }
  const u32 last = last_prg_bank(8 * KiB);
  set_prg_8k(0, r.reg[6]);
  set_prg_8k(1, r.reg[7]);
  set_prg_8k(2, last - 1);
  set_prg_8k(3, last);
}

void update_chr() {
  const auto& r = cart.regs;
  if (cart.board == 76) {
    for (u32 slot = 0; slot < 4; ++slot) set_chr_2k(slot, r.reg[2 + slot]);
    return;
  }
  // The low bit is dropped: reg[0] = 0x0B maps 2 KiB bank 5.
  set_chr_2k(0, r.reg[0] >> 1);
  set_chr_2k(1, r.reg[1] >> 1);
  const u32 upper = chr_a16_from_a12() ? 64 : 0;
  for (u32 k = 0; k < 4; ++k) set_chr_1k(4 + k, upper + r.reg[2 + k]);
}

}  // namespace

void namco108_power_on() {
  if (cart.board != 76) cart.regs.reg[2] = 1;
  if (cart.board == 154) cart.mirroring = 2;
  update_prg();
  update_chr();
}

void namco108_write(u16 address, u8 value) {
  auto& r = cart.regs;
  if (cart.board == 154) cart.mirroring = u8(2 + ((value >> 6) & 1));
  if (address >= 0xA000) return;
  if ((address & 1) == 0) {
    r.bank_select = value & 7;
    return;
  }
  const bool prg_register = r.bank_select >= 6 && cart.board != 76;
  // PRG registers keep four bits and CHR registers six; board 76 keeps six for all.
  r.reg[r.bank_select] = value & (prg_register ? 0x0F : 0x3F);
  update_prg();
  update_chr();
}

u16 namco118_nametable_page(u16 address) {
  const u8 value = cart.regs.reg[(address >> 11) & 1];
  return (value & 0x20) ? 0x400 : 0;
}

}  // namespace tw
