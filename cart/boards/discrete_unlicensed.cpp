#include "cart/boards/discrete_unlicensed.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

// Where each board's latch listens.
bool latch_hears(u16 address) {
  switch (cart.board) {
    case 79:
    case 113:
    case 146: return (address & 0xE100) == 0x4100;
    case 87: return address >= 0x6000 && address < 0x8000;
    default: return address >= 0x8000;
  }
}

// The value the latch takes. Boards whose latch shares the data bus with the ROM see the ROM
// byte fight the CPU's; on Death Race the ROM alone drives bit 0.
u8 latched_value(u16 address, u8 value) {
  switch (cart.board) {
    case 11:
    case 148:
    case 180: return bus_conflict(address, value);
    case 144: return bus_conflict(address, value | 1);
    default: return value;
  }
}

void apply_latch() {
  const u8 v = cart.regs.latch;
  switch (cart.board) {
    case 11:
    case 144:
      set_prg_32k(v & 3);
      set_chr_8k(v >> 4);
      break;
    case 79:
    case 146:
    case 148:
      set_prg_32k((v >> 3) & 1);
      set_chr_8k(v & 7);
      break;
    case 87: set_chr_8k(((v >> 1) & 1) | ((v & 1) << 1)); break;
    case 113:
      set_prg_32k((v >> 3) & 7);
      set_chr_8k((v & 7) | ((v >> 3) & 8));
      cart.mirroring = v >> 7;
      break;
    case 180: set_prg_16k(1, v & 7); break;
    default: break;
  }
}

void apply_caltron() {
  const u8 outer = cart.regs.prg;
  set_prg_32k(outer & 7);
  set_chr_8k(((outer >> 3) & 3) << 2 | cart.regs.chr0);
  cart.mirroring = u8(1 - ((outer >> 5) & 1));
}

}  // namespace

void unlicensed_latch_power_on() {
  set_prg_32k(0);
  set_chr_8k(0);
  apply_latch();
}

bool unlicensed_latch_write(u16 address, u8 value) {
  if (!latch_hears(address)) return false;
  cart.regs.latch = latched_value(address, value);
  apply_latch();
  return true;
}

void caltron_power_on() { apply_caltron(); }

bool caltron_write(u16 address, u8 value) {
  if (address >= 0x6000 && address < 0x6800) {
    cart.regs.prg = u8(address & 0x3F);
  } else if (address >= 0x8000) {
    // The inner register is enabled by bit 2 of the outer bank.
    if (!(cart.regs.prg & 4)) return true;
    cart.regs.chr0 = bus_conflict(address, value) & 3;
  } else {
    return false;
  }
  apply_caltron();
  return true;
}

}  // namespace tw
