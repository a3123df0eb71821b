#include "cart/boards/nsf_cartridge.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

void nsf_cartridge_power_on() {
  // Every window shows page 0 but the last, which holds the vectors.
  const u32 last = last_prg_bank(4 * 1024);
  cart.regs.reg[7] = u8(last);
  for (u32 window = 0; window < 7; ++window) set_prg_4k(window, 0);
  set_prg_4k(7, last);
  set_chr_8k(0);
}

bool nsf_cartridge_write(u16 address, u8 value) {
  if ((address & 0xF000) != 0x5000) return false;
  const u32 window = address & 7;
  cart.regs.reg[window] = value;
  set_prg_4k(window, value);
  return true;
}

}  // namespace tw
