/*
 * Maps Konami VRC6 writes by their $1000 page, with board 26 swapping the two low address lines
 * before forming the register index. ctrl ($B003) sets the CHR layout, the work-RAM enable and
 * whether nametables come from CHR, so writing it reruns update_chr and update_wram_access.
 * nametable_register picks the CHR register behind each nametable quadrant, for both CHR-backed
 * nametable access and the CIRAM page. Sound writes and the per-cycle clock go to the VRC6 audio
 * unit and the shared VRC IRQ.
 */
#include "cart/boards/vrc6.h"

#include "cart/boards/vrc6_audio.h"
#include "cart/boards/vrc_irq.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kCtrlPowerOn = 0x20;

// $B003 bits.
constexpr u8 kChrModeMask = 0x03;
constexpr u8 kChrRomNametables = 0x10;
constexpr u8 kChrA10FromWindow = 0x20;
constexpr u8 kWorkRamEnable = 0x80;

u8 register_index(u16 address) {
  // Board 26 puts A1 in bit 0 and A0 in bit 1; e.g. $9001 gives index 2.
  if (cart.board == 26) return u8(((address >> 1) & 1) | ((address & 1) << 1));
  return address & 3;
}

void update_prg() {
  set_prg_16k(0, cart.regs.prg);
  // The 16 KiB bank covers $8000-$BFFF, and chr0 holds the 8 KiB PRG bank at $C000.
  set_prg_8k(2, cart.regs.chr0);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

// A 2 KiB bank fills two windows; with the window's own A10 it is an aligned pair, without it
// both windows show the same 1 KiB page.
void map_chr_2k(u32 first_window, u16 value) {
  const bool window_a10 = cart.regs.ctrl & kChrA10FromWindow;
  // With window A10, value 5 maps pages 4 and 5; without it, page 5 twice.
  set_chr_1k(first_window, window_a10 ? (value & 0xFE) : value);
  set_chr_1k(first_window + 1, window_a10 ? (value | 1) : value);
}

void update_chr() {
  const auto& r = cart.regs;
  // Mode 0 uses eight 1 KiB banks, mode 1 four 2 KiB banks from vrc_chr[0..3], and modes 2 and 3
  // four 1 KiB banks plus vrc_chr[4] and [5] as 2 KiB banks.
  switch (r.ctrl & kChrModeMask) {
    case 0:
      for (u32 w = 0; w < 8; ++w) set_chr_1k(w, r.vrc_chr[w]);
      break;
    case 1:
      for (u32 i = 0; i < 4; ++i) map_chr_2k(i * 2, r.vrc_chr[i]);
      break;
    default:
      for (u32 w = 0; w < 4; ++w) set_chr_1k(w, r.vrc_chr[w]);
      map_chr_2k(4, r.vrc_chr[4]);
      map_chr_2k(6, r.vrc_chr[5]);
      break;
  }
}

void update_wram_access() {
  const u8 enabled = cart.wram_size != 0 && (cart.regs.ctrl & kWorkRamEnable);
  cart.wram_readable = cart.wram_writable = enabled;
}

// The CHR register that stands for a nametable quadrant.
u16 nametable_register(u16 address) {
  const auto& r = cart.regs;
  const u32 q = (address >> 10) & 3;
  const u8 ctrl = r.ctrl;
  const u8 mode = ctrl & kChrModeMask;
  if ((ctrl & kChrA10FromWindow) && (mode == 0 || mode == 3)) {
    // Bit 0 of s (mode 3 flipped by ctrl bit 2) chooses whether vrc_chr[6]/[7] follows the
    // quadrant's low or high bit. Without ctrl bit 3, page bit 0 is the other quadrant bit; with
    // it, page bit 0 is fixed to s's bit 0. E.g. ctrl 0x20 with quadrant 3 gives vrc_chr[7] with
    // bit 0 set.
    const u32 s = u32((mode == 3) ^ ((ctrl >> 2) & 1)) + 2 * ((ctrl >> 3) & 1);
    const u16 value = (s & 1) ? r.vrc_chr[6 + (q & 1)] : r.vrc_chr[6 + (q >> 1)];
    const u32 bit0_source[4] = {q & 1, q >> 1, 0, 1};
    return u16((value & ~1u) | bit0_source[s]);
  }
  // Values 1 and 5 give one register per quadrant, 2-4 alternate by the quadrant's low bit, and
  // the rest alternate by its high bit.
  switch (ctrl & 7) {
    case 1:
    case 5: return r.vrc_chr[4 + q];
    case 2:
    case 3:
    case 4: return r.vrc_chr[6 + (q & 1)];
    default: return r.vrc_chr[6 + (q >> 1)];  // 0, 6, 7
  }
}

// With empty CHR the board declines nametable access even when bit 4 is set.
bool chr_nametables() { return (cart.regs.ctrl & kChrRomNametables) && !cart.chr.empty(); }

u32 chr_nametable_offset(u16 address) {
  // E.g. register 0x13 with 16 pages at $2405 gives offset 0xC05.
  u32 offset = ((nametable_register(address) & (cart.chr_pages - 1)) << 10) | (address & 0x3FFu);
  if (cart.chr_is_ram) offset %= cart.chr_length;
  return offset;
}

void write_control(u8 value) {
  cart.regs.ctrl = value;
  update_chr();
  update_wram_access();
}

void write_irq(u8 index, u8 value) {
  switch (index) {
    case 0: cart.regs.irq_latch = value; break;
    case 1: vrc_irq_control(value); break;
    case 2: vrc_irq_acknowledge(); break;
    default: break;
  }
}

// $9000-$B002 are the three sound channels' registers; $9003 is the sound control and $B003 the
// board's own.
void write_sound_page(u32 page, u8 index, u8 value) {
  // Indexes 0-2 reach sound channel page - 9, so $A000-$A002 go to channel 1.
  if (index < 3)
    vrc6_audio_write(page - 0x9, index, value);
  else if (page == 0x9)
    vrc6_audio_control(value);
  else if (page == 0xB)
    write_control(value);
}

}  // namespace

void vrc6_power_on() {
  // ctrl starts in CHR mode 0 with window A10 set and work RAM off.
  cart.regs.ctrl = kCtrlPowerOn;
  cart.regs.irq_prescaler = kVrcPrescalerStart;
  update_prg();
  update_chr();
  update_wram_access();
  vrc6_audio_power_on();
}

void vrc6_write(u16 address, u8 value) {
  auto& r = cart.regs;
  const u8 index = register_index(address);
  switch (address >> 12) {
    case 0x8:
      r.prg = value & 0x0F;
      update_prg();
      break;
    case 0x9:
    case 0xA:
    case 0xB: write_sound_page(address >> 12, index, value); break;
    case 0xC:
      r.chr0 = value & 0x1F;
      update_prg();
      break;
    case 0xD:
    case 0xE:
      // $D000 fills vrc_chr[0..3] and $E000 fills vrc_chr[4..7].
      r.vrc_chr[((address >> 12) - 0xD) * 4 + index] = value;
      update_chr();
      break;
    case 0xF: write_irq(index, value); break;
    default: break;
  }
}

void vrc6_cpu_cycle() {
  vrc_irq_cpu_cycle();
  vrc6_audio_cpu_cycle();
}

bool vrc6_nametable_read(u16 address, u8, u8& value) {
  if (!chr_nametables()) return false;
  value = cart.chr[chr_nametable_offset(address)];
  return true;
}

bool vrc6_nametable_write(u16 address, u8 value) {
  if (!chr_nametables()) return false;
  // A write to CHR ROM is dropped but still counts as handled.
  if (cart.chr_is_ram) cart.chr[chr_nametable_offset(address)] = value;
  return true;
}

u16 vrc6_nametable_page(u16 address) { return (nametable_register(address) & 1) ? 0x400 : 0; }

}  // namespace tw
