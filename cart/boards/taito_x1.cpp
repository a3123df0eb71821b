#include "cart/boards/taito_x1.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kX1005RamUnlock = 0xA3;
constexpr u8 kX1017RamUnlock[3] = {0xCA, 0x69, 0x84};

bool is_x1017() { return cart.board == 82 || cart.board == 552; }

// X1-017 bank values: bits 2-5 on board 82, the six low bits in reverse order on 552.
u8 x1017_prg_bank(u8 value) {
  if (cart.board == 82) return (value >> 2) & 0x0F;
  u8 bank = 0;
  for (u32 bit = 0; bit < 6; ++bit)
    if (value & (1u << bit)) bank |= u8(0x20 >> bit);
  return bank;
}

// reg[0], reg[1]: the 2 KiB registers, reg[2..5] the 1 KiB ones; X1-017's `ctrl` bit 1 moves the
// 2 KiB pair to $1000 and the 1 KiB banks to $0000. The 2 KiB registers count 1 KiB pages and
// ignore their bit 0, so the bank is the value shifted right; bit 7 is board 207's nametable
// page.
void update_chr() {
  const auto& r = cart.regs;
  const u32 halves = (is_x1017() && (r.ctrl & 2)) ? 4 : 0;
  set_chr_2k(halves / 2 + 0, (r.reg[0] & 0x7F) >> 1);
  set_chr_2k(halves / 2 + 1, (r.reg[1] & 0x7F) >> 1);
  for (u32 k = 0; k < 4; ++k) set_chr_1k((halves ^ 4) + k, r.reg[2 + k]);
}

void set_ctrl(u8 value) {
  cart.regs.ctrl = value;
  if (cart.board != 207) cart.mirroring = value & 1;
  update_chr();
}

void x1005_register_write(u16 address, u8 value) {
  switch (address) {
    case 0x7EF8:
    case 0x7EF9: cart.regs.vrc_chr[0] = value; break;
    case 0x7EFA:
    case 0x7EFB: set_prg_8k(0, value & 0x3F); break;
    case 0x7EFC:
    case 0x7EFD: set_prg_8k(1, value & 0x3F); break;
    case 0x7EFE:
    case 0x7EFF: set_prg_8k(2, value & 0x3F); break;
    default: break;
  }
}

void x1017_register_write(u16 address, u8 value) {
  switch (address) {
    case 0x7EF7:
    case 0x7EF8:
    case 0x7EF9: cart.regs.vrc_chr[address - 0x7EF7] = value; break;
    case 0x7EFA:
    case 0x7EFB:
    case 0x7EFC: set_prg_8k(address - 0x7EFA, x1017_prg_bank(value)); break;
    default: break;
  }
}

bool x1005_ram_on() { return cart.regs.vrc_chr[0] == kX1005RamUnlock && cart.wram_size != 0; }

// X1-005: 128 bytes at $7F00-$7FFF, twice over.
u32 x1005_ram_index(u16 address) { return (address & 0x7Fu) % cart.wram_size; }

}  // namespace

void taito_x1_power_on() {
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, 0);
  set_prg_8k(3, last_prg_bank(8 * KiB));
  update_chr();
}

bool taito_x1_write(u16 address, u8 value) {
  if (!is_x1017() && address >= 0x7F00) {
    if (x1005_ram_on()) cart.wram[x1005_ram_index(address)] = value;
    return true;
  }
  if (address < 0x7EF0 || address > 0x7EFF) return false;
  if (address < 0x7EF6) {
    cart.regs.reg[address - 0x7EF0] = value;
    update_chr();
  } else if (address == 0x7EF6) {
    set_ctrl(value);
  } else if (is_x1017()) {
    x1017_register_write(address, value);
  } else {
    x1005_register_write(address, value);
  }
  return true;
}

bool taito_x1_read(u16 address, u8& value) {
  if (is_x1017() || address < 0x7F00 || !x1005_ram_on()) return false;
  value = cart.wram[x1005_ram_index(address)];
  return true;
}

// X1-017: 5 KiB at $6000-$73FF in three parts, each with its own enable register, reached
// through the shared window. The X1-005's CPU accesses never reach the window (taito_x1_read and
// taito_x1_write index by address & 0x7F); the window still shows that RAM to peeks, at the
// same bytes for its usual 128.
bool taito_x1_wram_answers(u16 address) {
  const auto& enable = cart.regs.vrc_chr;
  if (!is_x1017()) return address >= 0x7F00 && enable[0] == kX1005RamUnlock;
  if (address >= 0x7400) return false;
  const u32 part = address < 0x6800 ? 0 : address < 0x7000 ? 1 : 2;
  return enable[part] == kX1017RamUnlock[part];
}

u16 taito_x1_005_nametable_page(u16 address) { return (cart.regs.reg[(address >> 11) & 1] & 0x80) ? 0x400 : 0; }

}  // namespace tw
