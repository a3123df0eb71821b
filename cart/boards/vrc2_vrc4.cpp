/*
 * Decodes Konami VRC2/VRC4 writes by their $1000 page, while register_index turns the board's
 * address-line wiring into a 0-3 index within that page. After each write, the update helpers
 * recompute PRG, CHR, mirroring and work-RAM state from cart.regs. VRC2 ignores the PRG swap, the
 * upper mirroring bit and CHR bit 8, and has no IRQ. $F000 writes go to the shared VRC IRQ unit,
 * and a VRC2 without work RAM keeps a one-bit latch at $6000-$6FFF.
 */
#include "cart/boards/vrc2_vrc4.h"

#include "cart/boards/vrc_irq.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;

bool is_vrc2() {
  const u16 board = cart.board;
  return board == 22 || ((board == 23 || board == 25) && cart.header.submapper == 3);
}

// With work RAM, $6000-$6FFF accesses fall through to the window instead.
bool has_vrc2_latch() { return is_vrc2() && cart.wram_size == 0; }

// One pair of address lines on the chip's two select pins: the line on the low pin, then the high.
struct SelectLines {
  u8 low, high;
};

struct Wiring {
  SelectLines first, second;
  bool has_second;
};

Wiring wiring() {
  switch (cart.board) {
    case 21: return {{1, 2}, {6, 7}, true};  // VRC4a, VRC4c
    case 23: return {{0, 1}, {2, 3}, true};  // VRC2b / VRC4f, VRC4e
    case 25: return {{1, 0}, {3, 2}, true};  // VRC2c / VRC4b, VRC4d
    default: return {{1, 0}, {}, false};     // 22: VRC2a
  }
}

u8 select_from(u16 address, SelectLines lines) {
  // Bit 0 of the index comes from the low line and bit 1 from the high; e.g. $B002 with lines A0,
  // A1 gives index 2.
  return u8(((address >> lines.low) & 1) | (((address >> lines.high) & 1) << 1));
}

// The register index 0-3 within a $1000 page.
u8 register_index(u16 address) {
  const Wiring w = wiring();
  const u8 first = select_from(address, w.first);
  if (!w.has_second) return first;
  const u8 second = select_from(address, w.second);
  switch (cart.header.submapper) {
    case 1:
    case 3: return first;
    case 2: return second;
    // Submapper 0 ORs both pairs, so either wiring reaches the register; e.g. on board 21, $B004
    // and $B080 both give index 2.
    default: return first | second;
  }
}

void update_prg() {
  const auto& r = cart.regs;
  const u32 last = last_prg_bank(8 * KiB);
  // VRC4 ctrl bit 1 puts the second-last bank at $8000 and reg[0] at $C000.
  const bool swapped = !is_vrc2() && (r.ctrl & 2);
  set_prg_8k(0, swapped ? last - 1 : r.reg[0]);
  set_prg_8k(1, r.reg[1]);
  set_prg_8k(2, swapped ? r.reg[0] : last - 1);
  set_prg_8k(3, last);
}

void update_chr() {
  // VRC2a leaves the chip's CHR A10 output unconnected and shifts the rest down one line.
  const u32 shift = cart.board == 22 ? 1 : 0;
  // With the shift, board 22's bank 0x11 maps page 8.
  for (u32 w = 0; w < 8; ++w) set_chr_1k(w, cart.regs.vrc_chr[w] >> shift);
}

void update_mirroring() {
  constexpr u8 kMirroringOf[4] = {1, 0, 2, 3};  // vertical, horizontal, one-screen lower, upper
  // VRC2 keeps only bit 0, so it never reaches the one-screen entries.
  cart.mirroring = kMirroringOf[cart.regs.mirror_reg & (is_vrc2() ? 1 : 3)];
}

void update_wram_access() {
  // VRC2 work RAM is on whenever present; VRC4 also needs ctrl bit 0.
  const u8 enabled = cart.wram_size != 0 && (is_vrc2() || (cart.regs.ctrl & 1));
  cart.wram_readable = cart.wram_writable = enabled;
}

void write_chr_nibble(u16 address, u8 index, u8 value) {
  // Each page from $B000 to $E000 holds two banks, where an even index writes the low nibble and
  // an odd index the high; e.g. $C000 index 3 sets the high nibble of vrc_chr[3]. VRC4 keeps five
  // high bits, giving 9-bit banks.
  u16& bank = cart.regs.vrc_chr[((address >> 12) - 0xB) * 2 + index / 2];
  if (index & 1) {
    const u16 high_bits = is_vrc2() ? 0x0F : 0x1F;
    bank = u16((bank & 0x0F) | ((value & high_bits) << 4));
  } else {
    bank = u16((bank & ~0x0Fu) | (value & 0x0F));
  }
  update_chr();
}

void write_mirror_or_ctrl(u8 index, u8 value) {
  if (is_vrc2() || index == 0) {
    cart.regs.mirror_reg = value;
    update_mirroring();
  } else if (index == 2) {
    // Only bit 0 (work RAM) and bit 1 (PRG swap) are kept; indexes 1 and 3 are ignored.
    cart.regs.ctrl = value & 3;
    update_prg();
    update_wram_access();
  }
}

void write_irq(u8 index, u8 value) {
  u8& latch = cart.regs.irq_latch;
  switch (index) {
    case 0: latch = u8((latch & 0xF0) | (value & 0x0F)); break;
    case 1: latch = u8((latch & 0x0F) | ((value & 0x0F) << 4)); break;
    case 2: vrc_irq_control(value); break;
    default: vrc_irq_acknowledge(); break;
  }
}

void write_register(u16 address, u8 value) {
  const u8 index = register_index(address);
  switch (address >> 12) {
    case 0x8:
      cart.regs.reg[0] = value & 0x1F;
      update_prg();
      break;
    case 0x9: write_mirror_or_ctrl(index, value); break;
    case 0xA:
      cart.regs.reg[1] = value & 0x1F;
      update_prg();
      break;
    case 0xF:
      if (!is_vrc2()) write_irq(index, value);
      break;
    default:  // $B000-$EFFF
      write_chr_nibble(address, index, value);
      break;
  }
}

}  // namespace

void vrc2_vrc4_power_on() {
  // $A000 starts on bank 1.
  cart.regs.reg[1] = 1;
  cart.regs.irq_prescaler = kVrcPrescalerStart;
  update_prg();
  update_chr();
  update_wram_access();
}

bool vrc2_vrc4_write(u16 address, u8 value) {
  if (address >= 0x8000) {
    write_register(address, value);
    return true;
  }
  if (has_vrc2_latch() && address >= 0x6000 && address < 0x7000) {
    cart.regs.latch = value & 1;
    return true;
  }
  return false;
}

bool vrc2_vrc4_read(u16 address, u8& value) {
  if (!has_vrc2_latch() || address < 0x6000 || address >= 0x7000) return false;
  value = u8((value & 0xFE) | cart.regs.latch);
  return true;
}

// Only a VRC4 with exactly 2 KiB stops decoding at $7000.
bool vrc2_vrc4_wram_decodes(u16 address) { return is_vrc2() || cart.wram_size != 2 * KiB || address < 0x7000; }

}  // namespace tw
