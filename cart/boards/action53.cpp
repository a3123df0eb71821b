#include "cart/boards/action53.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

// cart.regs.reg: the registers $00, $01, $80 and $81; bank_select holds the select.
constexpr u8 kChr = 0, kInner = 1, kMode = 2, kOuter = 3;

u8 selected_register() { return u8((cart.regs.bank_select & 0x80 ? 2 : 0) | (cart.regs.bank_select & 1)); }

// The 16 KiB bank of the half at A14. In the UNROM-like modes the fixed half takes the outer bank
// alone; the switchable half and the 32 KiB modes take as many inner bits as the outer size allows.
u32 prg_bank_16k(u32 a14) {
  const u8* r = cart.regs.reg;
  const u32 outer = r[kOuter], inner = r[kInner] & 0xFu;
  const u32 size = (r[kMode] >> 4) & 3, mode = (r[kMode] >> 2) & 3;
  if (mode < 2) {
    const u32 inner_mask = (1u << size) - 1;
    return ((outer & ~inner_mask) | (inner & inner_mask)) << 1 | a14;
  }
  if (a14 == (mode & 1)) return outer << 1 | a14;
  const u32 inner_mask = (2u << size) - 1;
  return ((outer << 1) & ~inner_mask) | (inner & inner_mask);
}

void update_banks() {
  static constexpr u8 kMirroring[4] = {2, 3, 1, 0};  // one-screen 0, one-screen 1, vertical, horizontal
  cart.mirroring = kMirroring[cart.regs.reg[kMode] & 3];
  set_prg_16k(0, prg_bank_16k(0));
  set_prg_16k(1, prg_bank_16k(1));
  set_chr_8k(cart.regs.reg[kChr] & 3);
}

}  // namespace

// The last 16 KiB must answer the reset vector; the other power-on values are those that give it.
void action53_power_on() {
  cart.regs.bank_select = 0;
  cart.regs.reg[kChr] = 0;
  cart.regs.reg[kInner] = 0x0F;
  cart.regs.reg[kMode] = 0;
  cart.regs.reg[kOuter] = 0xFF;
  update_banks();
}

bool action53_write(u16 address, u8 value) {
  if (address >= 0x5000 && address < 0x6000) {
    cart.regs.bank_select = value & 0x81;
    return true;
  }
  if (address < 0x8000) return false;
  u8* r = cart.regs.reg;
  const u8 index = selected_register();
  r[index] = value;
  // While one-screen, $00 and $01 carry the page in D4, as AxROM's bank register does.
  if (index <= kInner && (r[kMode] & 2) == 0) r[kMode] = u8((r[kMode] & ~1) | ((value >> 4) & 1));
  update_banks();
  return true;
}

}  // namespace tw
