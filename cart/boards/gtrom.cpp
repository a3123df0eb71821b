#include "cart/boards/gtrom.h"

#include "cart/boards/flash_chip.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u8 kPatternHalf = 0x10, kNametableHalf = 0x20;

// A15 = 0, A14 = 1, A12 = 1.
bool register_decoded(u16 address) { return (address & 0xD000) == 0x5000; }

void apply_register() {
  const u8 value = cart.regs.latch;
  set_prg_32k(value & 0x0F);
  set_chr_8k((value & kPatternHalf) ? 2 : 0);
  flash_cover_prg_windows();
}

// PPU $2000-$3EFF: the nametable half of the RAM, $3000-$3EFF included.
u32 nametable_offset(u16 address) {
  return ((cart.regs.latch & kNametableHalf) ? 0x6000u : 0x2000u) | (address & 0x1FFFu);
}

}  // namespace

void gtrom_power_on() {
  cart.regs.latch = 0;
  apply_register();
}

bool gtrom_write(u16 address, u8 value) {
  // All fifteen CPU lines reach the flash, the register's bank lines above them.
  if (address >= 0x8000 && prg_is_flash()) {
    flash_write(u32(cart.regs.latch & 0x0F) << 15 | (address & 0x7FFFu), value);
    apply_register();
    return true;
  }
  if (!register_decoded(address)) return false;
  cart.regs.latch = value;
  apply_register();
  return true;
}

// The register latches a read too, taking whatever is on the data bus; nothing drives it.
bool gtrom_read(u16 address, u8& value) {
  if (!register_decoded(address)) return false;
  cart.regs.latch = value;
  apply_register();
  return false;
}

bool gtrom_nametable_read(u16 address, u8, u8& value) {
  value = cart.chr[nametable_offset(address) % cart.chr.size()];
  return true;
}

bool gtrom_nametable_write(u16 address, u8 value) {
  cart.chr[nametable_offset(address) % cart.chr.size()] = value;
  return true;
}

}  // namespace tw
