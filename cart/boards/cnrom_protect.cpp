#include "cart/boards/cnrom_protect.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

// Submapper 0 opens the CHR ROM after this many $2007 reads since power-on.
constexpr u8 kReadsToEnable = 3;

bool chr_enabled() {
  const u8 submapper = cart.header.submapper;
  if (submapper == 0) return cart.regs.ppu_data_reads >= kReadsToEnable;
  return (cart.regs.latch & 3) == submapper - 4;
}

}  // namespace

void cnrom_protect_power_on() {
  set_prg_32k(0);
  set_chr_8k(0);
}

void cnrom_protect_write(u16 address, u8 value) { cart.regs.latch = bus_conflict(address, value); }

void cnrom_protect_ppu_data_read() {
  if (cart.regs.ppu_data_reads != 0xFF) ++cart.regs.ppu_data_reads;
}

// With the ROM disabled nothing drives the PPU's data bus, which still holds the low address byte
// it multiplexes; bit 0 reads as 1.
u8 cnrom_protect_pattern_fetch(u16 address) {
  if (!chr_enabled()) return u8(address | 1);
  return cart.chr[cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu)];
}

}  // namespace tw
