#include "cart/boards/mmc1.h"

#include "base/console.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

// MMC1A (board 155, or submapper 3) lets `prg` bit 3 choose the fixed half of the PRG ROM and
// has no RAM disable bit.
bool is_mmc1a() { return cart.board == 155 || cart.header.submapper == 3; }

bool four_kib_chr() { return (cart.regs.ctrl & 0x10) != 0; }

// The CHR register that drives the board's extra address lines right now.
u8 chr_select() {
  const auto& r = cart.regs;
  return four_kib_chr() && r.a12 ? r.chr1 : r.chr0;
}

void update_mirroring() {
  static constexpr u8 kFromCtrl[4] = {2, 3, 1, 0};
  cart.mirroring = cart.header.submapper == 7 ? cart.header.vertical_mirroring : kFromCtrl[cart.regs.ctrl & 3];
}

void update_prg(u8 sel) {
  const auto& r = cart.regs;
  if (cart.header.submapper == 5) {
    set_prg_32k(0);
    return;
  }
  // SUROM and SXROM: CHR register bit 4 is PRG A18.
  const u32 outer = cart.prg_size > 256 * KiB ? sel & 0x10 : 0;
  u32 low = 0;
  u32 high = 15;
  if (is_mmc1a() && (r.prg & 0x10)) {
    low = r.prg & 8;
    high = (r.prg & 8) | 7;
  }
  const u32 bank = (r.prg & 0xF) | outer;
  switch ((r.ctrl >> 2) & 3) {
    case 0:
    case 1: set_prg_32k(bank >> 1); break;
    case 2:
      set_prg_16k(0, low | outer);
      set_prg_16k(1, bank);
      break;
    default:
      set_prg_16k(0, bank);
      set_prg_16k(1, high | outer);
      break;
  }
}

void update_chr() {
  const auto& r = cart.regs;
  if (four_kib_chr()) {
    set_chr_4k(0, r.chr0);
    set_chr_4k(1, r.chr1);
  } else {
    set_chr_8k(r.chr0 >> 1);
  }
}

u32 work_ram_bank(u8 sel) {
  const bool small_chr = cart.chr_length <= 8 * KiB;
  if (!small_chr && cart.wram_size >= 16 * KiB) return (sel >> 4) & 1;  // SZROM
  if (cart.wram_size == 32 * KiB) return (sel >> 2) & 3;                // SXROM
  if (cart.wram_size == 16 * KiB) return (sel >> 3) & 1;                // SOROM
  return 0;
}

void update_work_ram(u8 sel) {
  cart.wram_offset = work_ram_bank(sel) * 8 * KiB;
  bool disabled = !is_mmc1a() && (cart.regs.prg & 0x10);
  // SNROM: CHR register bit 4 drives a second RAM enable.
  const bool snrom = cart.chr_length <= 8 * KiB && cart.prg_size <= 256 * KiB && cart.wram_size == 8 * KiB;
  if (snrom && (sel & 0x10)) disabled = true;
  cart.wram_readable = cart.wram_writable = !disabled;
}

void update_banks() {
  const u8 sel = chr_select();
  update_mirroring();
  update_prg(sel);
  update_chr();
  update_work_ram(sel);
}

void store_register(u16 address, u8 value) {
  auto& r = cart.regs;
  switch ((address >> 13) & 3) {
    case 0: r.ctrl = value; break;
    case 1: r.chr0 = value; break;
    case 2: r.chr1 = value; break;
    default: r.prg = value; break;
  }
}

}  // namespace

void mmc1_power_on() {
  cart.regs.ctrl = 0x0C;
  update_banks();
}

void mmc1_write(u16 address, u8 value) {
  auto& r = cart.regs;
  // The serial port ignores a write on the cycle right after one it took: the second write of a
  // read-modify-write instruction.
  if (hw.cycles == r.last_write_cycle + 1) return;
  r.last_write_cycle = hw.cycles;
  if (value & 0x80) {
    r.ctrl |= 0x0C;
    r.shift = r.shift_count = 0;
    update_banks();
    return;
  }
  r.shift = u8(((value & 1) << 4) | (r.shift >> 1));
  if (++r.shift_count < 5) return;
  store_register(address, r.shift);
  r.shift = r.shift_count = 0;
  update_banks();
}

// Only CHR register bits 2-4 reach PRG and work RAM lines; when both registers agree there, an A12
// switch changes nothing.
bool a12_switches_lines() { return four_kib_chr() && ((cart.regs.chr0 ^ cart.regs.chr1) & 0x1C); }

void mmc1_ppu_bus(u16 address) {
  auto& r = cart.regs;
  const u8 a12 = (address >> 12) & 1;
  if (a12 == r.a12) return;
  r.a12 = a12;
  if (a12_switches_lines()) update_banks();
}

bool mmc1_ppu_bus_unseen() { return !a12_switches_lines(); }

}  // namespace tw
