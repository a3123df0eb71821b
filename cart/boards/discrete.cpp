#include "cart/boards/discrete.h"

#include "cart/board_table.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

// The latch shares the data bus with the ROM on these boards, so the ROM byte at the written
// address fights the CPU's value.
bool has_bus_conflicts() {
  switch (cart.board) {
    case 2:
    case 3:
    case 7: return cart.header.submapper == 2;
    case 13:
    case 34:
    case 94: return true;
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

// NINA-001: `prg` holds the 32 KiB bank, `chr0` and `chr1` the 4 KiB banks at $0000 and $1000.
void apply_nina001() {
  set_prg_32k(cart.regs.prg);
  set_chr_4k(0, cart.regs.chr0);
  set_chr_4k(1, cart.regs.chr1);
}

void nina001_write(u16 address, u8 value) {
  switch (address) {
    case 0x7FFD: cart.regs.prg = value & 1; break;
    case 0x7FFE: cart.regs.chr0 = value & 0xF; break;
    case 0x7FFF: cart.regs.chr1 = value & 0xF; break;
    default: return;
  }
  apply_nina001();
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

void board34_power_on() {
  if (board34_is_nina001(cart.header))
    apply_nina001();
  else
    discrete_power_on();
}

bool board34_write(u16 address, u8 value) {
  if (board34_is_nina001(cart.header)) {
    nina001_write(address, value);
    return false;  // the registers sit beside the work RAM, which stores the byte as well
  }
  if (address < 0x8000) return false;
  discrete_write(address, value);
  return true;
}

}  // namespace tw
