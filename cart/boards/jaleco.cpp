/*
 * Emulates several Jaleco and Irem latch boards. jaleco_write first checks the board's decode
 * range, then applies the bus conflict. Boards 72 and 92 act only on rising bits through
 * edge_latch_write. The other boards store the byte in `latch`, and apply_latch maps their banks
 * and mirroring from it. Power-on sets the fixed 16 KiB half before the first latch apply.
 */
#include "cart/boards/jaleco.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

// Where each board's latch answers.
bool latch_decodes(u16 address) {
  switch (cart.board) {
    case 86: return address >= 0x6000 && address < 0x7000;
    case 101:
    case 140: return address >= 0x6000 && address < 0x8000;
    default: return address >= 0x8000;
  }
}

// The latch shares the data bus with the ROM on these boards.
bool has_bus_conflicts() { return cart.board == 72 || cart.board == 92 || cart.board == 78; }

// JF-17 and JF-19 act on the 0 -> 1 edges of bits 7 (PRG) and 6 (CHR) against the last value.
void edge_latch_write(u8 value) {
  // With `latch` 0x00 and a write of 0x83, `rising` is 0x80 and PRG bank 3 is mapped. Writing 0x83
  // again changes nothing, so the bit must be written clear before it can switch again.
  const u8 rising = value & ~cart.regs.latch;
  cart.regs.latch = value;
  if (rising & 0x80) set_prg_16k(cart.board == 92 ? 1 : 0, value & 0x0F);
  if (rising & 0x40) set_chr_8k(value & 0x0F);
}

void irem_74hc161_mirroring(u8 value) {
  const u8 bit3 = (value >> 3) & 1;
  // Submapper 3 turns bit 3 into mirroring 0 or 1; the other submappers turn it into the
  // one-screen values 2 or 3.
  cart.mirroring = cart.header.submapper == 3 ? bit3 : u8(2 + bit3);
}

void apply_latch() {
  const u8 v = cart.regs.latch;
  switch (cart.board) {
    case 78:
      set_prg_16k(0, v & 7);
      set_chr_8k(v >> 4);
      irem_74hc161_mirroring(v);
      break;
    case 86:
      set_prg_32k((v >> 4) & 3);
      // Bit 6 becomes CHR bit 2: a value of 0x42 selects bank 2 | 4 = 6.
      set_chr_8k((v & 3) | ((v >> 4) & 4));
      break;
    case 101: set_chr_8k(v); break;
    case 140:
      set_prg_32k((v >> 4) & 3);
      set_chr_8k(v & 0x0F);
      break;
    default: break;
  }
}

}  // namespace

void jaleco_power_on() {
  set_prg_32k(0);
  set_chr_8k(0);
  switch (cart.board) {
    case 72:
    case 78: set_prg_16k(1, last_prg_bank(k16KiB)); break;
    // Board 92 starts with bank 0 in both halves, and its edges later replace the $C000 half.
    case 92: set_prg_16k(1, 0); break;
    default: break;
  }
  apply_latch();
}

bool jaleco_write(u16 address, u8 value) {
  if (!latch_decodes(address)) return false;
  // The conflict is resolved before the edge test, so rising bits are measured on the value the
  // ROM lets through.
  if (has_bus_conflicts()) value = bus_conflict(address, value);
  if (cart.board == 72 || cart.board == 92) {
    edge_latch_write(value);
    return true;
  }
  cart.regs.latch = value;
  apply_latch();
  return true;
}

}  // namespace tw
