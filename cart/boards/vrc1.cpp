#include "cart/boards/vrc1.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

void update_chr() {
  const auto& r = cart.regs;
  set_chr_4k(0, u32((r.ctrl & 2) << 3) | r.chr0);
  set_chr_4k(1, u32((r.ctrl & 4) << 2) | r.chr1);
}

}  // namespace

void vrc1_power_on() {
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, 0);
  set_prg_8k(3, last_prg_bank(8 * KiB));
  cart.mirroring = 1;
  update_chr();
}

// The $A000 and $C000 banks are held by the windows alone: nothing else reads them back.
void vrc1_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address >> 12) {
    case 0x8:
      r.prg = value & 0x0F;
      set_prg_8k(0, r.prg);
      break;
    case 0x9:
      cart.mirroring = u8(1 - (value & 1));
      r.ctrl = value;
      update_chr();
      break;
    case 0xA: set_prg_8k(1, value); break;
    case 0xC: set_prg_8k(2, value); break;
    case 0xE:
      r.chr0 = value & 0x0F;
      update_chr();
      break;
    case 0xF:
      r.chr1 = value & 0x0F;
      update_chr();
      break;
    default: break;  // $B000 and $D000 are not decoded
  }
}

}  // namespace tw
