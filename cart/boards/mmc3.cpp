/*
 * Maps PRG and CHR banks for MMC3 and its TxSROM and TQROM wirings from a bank-select byte and
 * eight bank registers. Each write to $8000 or $8001 rebuilds every PRG and CHR window, so the
 * mapping follows the registers at once. $A000 sets mirroring (except on board 118) and $A001 sets
 * work-RAM access. $C000-$E001 only set the latch, reload and enable fields; nothing here counts.
 */
#include "cart/boards/mmc3.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

void update_prg() {
  const auto& r = cart.regs;
  const u32 last = last_prg_bank(8 * KiB);
  // Bit 6 swaps $8000 and $C000 between reg[6] and the second-to-last bank, while $A000 and $E000
  // never move. With 16 banks (last = 15), swapped gives 14, reg[7], reg[6], 15.
  const bool swapped = (r.bank_select & 0x40) != 0;
  set_prg_8k(0, swapped ? last - 1 : r.reg[6]);
  set_prg_8k(1, r.reg[7]);
  set_prg_8k(2, swapped ? r.reg[6] : last - 1);
  set_prg_8k(3, last);
}

void map_chr_window(u32 window, u8 value) {
  if (cart.board != 119) {
    set_chr_1k(window, value);
    // On other boards a window is writable exactly when the CHR is RAM.
    cart.chr_writable[window] = cart.chr_is_ram;
    return;
  }
  // Board 119: bit 6 picks the CHR RAM and the low three bits one of its eight 1 KiB pages, e.g.
  // 0x45 gives chr_writable_offset + 0x1400.
  if (value & 0x40) {
    cart.chr_off[window] = cart.chr_writable_offset + (u32(value & 7) << 10);
    cart.chr_writable[window] = 1;
  } else {
    set_chr_1k(window, value & 0x3F);
    cart.chr_writable[window] = 0;
  }
}

// Windows 0-3 take the two 2 KiB registers and 4-7 the four 1 KiB ones, or the other way round
// with CHR inversion.
u32 chr_inversion() { return (cart.regs.bank_select & 0x80) ? 4 : 0; }

void update_chr() {
  const auto& r = cart.regs;
  const u32 i = chr_inversion();
  // 2 KiB registers ignore their low bit: reg[0] = 0x13 maps pages 0x12 and 0x13.
  map_chr_window(i + 0, r.reg[0] & 0xFE);
  map_chr_window(i + 1, r.reg[0] | 1);
  map_chr_window(i + 2, r.reg[1] & 0xFE);
  map_chr_window(i + 3, r.reg[1] | 1);
  for (u32 k = 0; k < 4; ++k) map_chr_window((i ^ 4) + k, r.reg[2 + k]);
}

}  // namespace

void mmc3_power_on() {
  cart.regs.reg[7] = 1;
  cart.wram_readable = cart.wram_writable = 1;
  cart.mirroring = 1;
  update_prg();
  update_chr();
}

void mmc3_write(u16 address, u8 value) {
  auto& r = cart.regs;
  // The mask keeps A13-A15 and A0, so $9FFE acts as $8000 and $BFFF as $A001.
  switch (address & 0xE001) {
    case 0x8000:
      r.bank_select = value;
      update_prg();
      update_chr();
      break;
    case 0x8001:
      r.reg[r.bank_select & 7] = value;
      update_prg();
      update_chr();
      break;
    case 0xA000:
      r.mirror_reg = value;
      if (cart.board != 118) cart.mirroring = u8(1 - (value & 1));
      break;
    case 0xA001:
      r.ram_protect = value;
      // Bit 7 enables reads; writes also need bit 6 clear, so 0x80 allows writes and 0xC0 makes
      // the RAM read-only.
      cart.wram_readable = value >> 7;
      cart.wram_writable = (value & 0xC0) == 0x80;
      break;
    case 0xC000: r.irq_latch = value; break;
    case 0xC001:
      r.irq_counter = 0;
      r.irq_reload = 1;
      break;
    case 0xE000:
      r.irq_enable = 0;
      r.irq_out = 0;
      break;
    // Only $E001 can reach here under the mask.
    default: r.irq_enable = 1; break;
  }
}

u16 txsrom_nametable_page(u16 address) {
  const auto& r = cart.regs;
  // A10-A12 name the CHR window this address would use. $2800 without inversion gives v = 2, so
  // reg[1] decides; with inversion v = 6, so reg[4] decides.
  const u32 v = (chr_inversion() ^ (address >> 10)) & 7;
  const u8 value = v < 4 ? r.reg[v >> 1] : r.reg[(v & 3) + 2];
  return (value & 0x80) ? 0x400 : 0;
}

}  // namespace tw
