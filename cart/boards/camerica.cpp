#include "cart/boards/camerica.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

// The one-screen mirroring register: at $9000-$9FFF on iNES 1.0 images, at $8000-$9FFF for
// NES 2.0 submapper 1; NES 2.0 submapper 0 boards have none.
bool camerica_mirroring_register(u16 address) {
  if (!cart.header.nes2) return (address & 0xF000) == 0x9000;
  return cart.header.submapper == 1 && address < 0xA000;
}

void apply_quattro() {
  const u8 outer = cart.regs.reg[0];
  set_prg_16k(0, outer | cart.regs.reg[1]);
  set_prg_16k(1, outer | 3);
}

}  // namespace

void camerica_power_on() {
  set_chr_8k(0);
  set_prg_16k(0, 0);
  set_prg_16k(1, last_prg_bank(k16KiB));
}

void camerica_write(u16 address, u8 value) {
  if (address >= 0xC000) {
    cart.regs.latch = value;
    set_prg_16k(0, value & 0xF);
  } else if (camerica_mirroring_register(address)) {
    cart.mirroring = u8(2 + ((value >> 4) & 1));
  }
}

void quattro_power_on() {
  set_chr_8k(0);
  apply_quattro();
}

void quattro_write(u16 address, u8 value) {
  if (address < 0xC000) {
    // Submapper 1 swaps the two outer bits.
    cart.regs.reg[0] = cart.header.submapper == 1 ? u8(((value >> 2) & 4) | (value & 8)) : u8((value >> 1) & 0xC);
  } else {
    cart.regs.reg[1] = value & 3;
  }
  apply_quattro();
}

}  // namespace tw
