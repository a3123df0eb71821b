#include "cart/boards/active_enterprises.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 kChipBanks = 32;  // 16 KiB banks in one 512 KiB PRG chip
constexpr u32 kThreeChips = 3 * kChipBanks * 16 * 1024;

// A 1.5 MiB cartridge has no third chip socket filled: its last chip answers as chip 3.
bool chip_missing(u32 chip) { return cart.prg_size == kThreeChips && chip == 2; }

u32 chip_base(u32 chip) {
  if (cart.prg_size == kThreeChips && chip == 3) return 2 * kChipBanks;
  return chip * kChipBanks;
}

void apply() {
  const u16 address = u16(cart.regs.reg[1] << 8 | cart.regs.reg[0]);
  const u32 chip = (address >> 11) & 3;
  if (chip_missing(chip)) {
    for (u32 slot = 0; slot < 4; ++slot) set_prg_8k_open(slot);
  } else {
    const u32 bank = chip_base(chip) + ((address >> 6) & 0x1F);
    const bool bank_16k_mode = (address & 0x20) != 0;
    set_prg_16k(0, bank_16k_mode ? bank : bank & ~1u);
    set_prg_16k(1, bank_16k_mode ? bank : bank | 1);
  }
  cart.mirroring = u8(1 - ((address >> 13) & 1));
  set_chr_8k(u32(address & 0xF) << 2 | (cart.regs.latch & 3));
}

}  // namespace

void active_enterprises_power_on() { apply(); }

void active_enterprises_write(u16 address, u8 value) {
  cart.regs.reg[0] = u8(address);
  cart.regs.reg[1] = u8(address >> 8);
  cart.regs.latch = value;
  apply();
}

}  // namespace tw
