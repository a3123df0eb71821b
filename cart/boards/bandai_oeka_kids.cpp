#include "cart/boards/bandai_oeka_kids.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u8 kChrHalf = 0x04;

bool in_nametables(u16 address) { return (address & 0x3FFF) >= 0x2000 && (address & 0x3FFF) < 0x3000; }

// ctrl holds the CHR half, chr0 the nametable row latch.
void update_chr() {
  const auto& r = cart.regs;
  set_chr_4k(0, r.ctrl | r.chr0);
  set_chr_4k(1, r.ctrl | 3);
}

}  // namespace

void oeka_kids_power_on() {
  set_prg_32k(0);
  update_chr();
}

void oeka_kids_write(u16 address, u8 value) {
  auto& r = cart.regs;
  r.latch = bus_conflict(address, value);
  r.ctrl = r.latch & kChrHalf;
  set_prg_32k(r.latch & 3);
  update_chr();
}

// pattern_addr keeps the last address seen, so an entry into the nametables shows as one.
void oeka_kids_ppu_bus(u16 address) {
  auto& r = cart.regs;
  const bool entering = in_nametables(address) && !in_nametables(r.pattern_addr);
  r.pattern_addr = address;
  if (!entering) return;
  const u8 row = (address >> 8) & 3;
  if (row == r.chr0) return;
  r.chr0 = row;
  update_chr();
}

}  // namespace tw
