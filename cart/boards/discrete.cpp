#include "cart/boards/discrete.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

// The latch shares the data bus with the ROM on these boards, so the ROM byte at the written
// address fights the CPU's value.
bool has_bus_conflicts() {
  switch (cart.board) {
    case 2: case 3: case 7: return cart.header.submapper == 2;
    case 13: case 34: case 94: return true;
    default: return false;
  }
}

u32 last_16k_bank() { return (cart.prg_size - 1) / k16KiB; }

void apply_latch() {
  const u8 v = cart.regs.latch;
  switch (cart.board) {
    case 2: set_prg_16k(0, v); break;
    case 3: set_chr_8k(v); break;
    case 7:
      set_prg_32k(v & 7);
      cart.mirroring = u8(2 + ((v >> 4) & 1));
      break;
    case 13: set_chr_4k(1, v & 3); break;
    case 34: set_prg_32k(v); break;
    case 66:
      set_prg_32k((v >> 4) & 3);
      set_chr_8k(v & 3);
      break;
    case 94: set_prg_16k(0, (v >> 2) & 7); break;
    default: break;
  }
}

}  // namespace

void discrete_power_on() {
  set_prg_32k(0);
  set_chr_8k(0);
  if (cart.board == 2 || cart.board == 94) set_prg_16k(1, last_16k_bank());
  apply_latch();
}

void discrete_write(u16 address, u8 value) {
  cart.regs.latch = has_bus_conflicts() ? bus_conflict(address, value) : value;
  apply_latch();
}

}  // namespace tw
