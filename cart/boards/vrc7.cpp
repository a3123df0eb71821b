/*
 * Decodes CPU writes to $8000-$FFFF into the VRC7's PRG, CHR, control, IRQ and sound registers,
 * and rebuilds the bank windows from the stored register values after each change. A write with A5
 * set reaches only the sound data port, and only on page $9 with the register line high. Every
 * other write picks one of the two registers in its page by the submapper's line. Control writes
 * also pass the old and new values to the sound unit, whose reset bit lives there. Each CPU cycle
 * clocks the IRQ counter and then the sound unit.
 */
#include "cart/boards/vrc7.h"

#include "cart/boards/vrc7_audio.h"
#include "cart/boards/vrc_irq.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kPrgMask = 0x3F;
constexpr u16 kSoundLine = 0x20;  // A5

// $E000 bits.
constexpr u8 kMirroringMask = 0x03;
constexpr u8 kWorkRamEnable = 0x80;

// In the default case A3 or A4 high picks the second register, so $8008 and $8010 both reach PRG
// slot 1.
bool register_line_high(u16 address) {
  switch (cart.header.submapper) {
    case 1: return address & 0x08;
    case 2: return address & 0x10;
    default: return address & 0x18;
  }
}

void update_prg() {
  const auto& r = cart.regs;
  // Slots 0-2 follow reg[0..2], and slot 3 stays fixed to the last 8 KiB bank.
  for (u32 slot = 0; slot < 3; ++slot) set_prg_8k(slot, r.reg[slot]);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

void update_chr() {
  for (u32 w = 0; w < 8; ++w) set_chr_1k(w, cart.regs.vrc_chr[w]);
}

void write_control(u8 value) {
  constexpr u8 kMirroringOf[4] = {1, 0, 2, 3};  // vertical, horizontal, one-screen lower, upper
  const u8 previous = cart.regs.ctrl;
  cart.regs.ctrl = value;
  vrc7_audio_control_written(previous, value);
  cart.mirroring = kMirroringOf[value & kMirroringMask];
  // Work RAM opens only when the board has some and bit 7 is set.
  const u8 enabled = cart.wram_size != 0 && (value & kWorkRamEnable);
  cart.wram_readable = cart.wram_writable = enabled;
}

void write_prg(u32 slot, u8 value) {
  // Only six bank bits are kept, so 0x41 selects bank 1.
  cart.regs.reg[slot] = value & kPrgMask;
  update_prg();
}

}  // namespace

void vrc7_power_on() {
  auto& r = cart.regs;
  r.reg[0] = 0;
  r.reg[1] = 1;
  r.reg[2] = 2;
  // Values 0, 1 and 2 map the first three 8 KiB banks at power-on, and work RAM stays closed until
  // $E000 sets bit 7.
  r.irq_prescaler = kVrcPrescalerStart;
  cart.wram_readable = cart.wram_writable = 0;
  update_prg();
  update_chr();
  vrc7_audio_power_on();
}

void vrc7_write(u16 address, u8 value) {
  const u32 page = address >> 12;
  const bool high = register_line_high(address);
  // A5 selects the sound data port; elsewhere it keeps the chip from answering.
  if (address & kSoundLine) {
    if (page == 0x9 && high) vrc7_audio_data(value);
    return;
  }
  switch (page) {
    case 0x8: write_prg(high ? 1 : 0, value); break;
    case 0x9:
      if (high)
        vrc7_audio_address(value);
      else
        write_prg(2, value);
      break;
    case 0xA:
    case 0xB:
    case 0xC:
    case 0xD:
      // Pages $A-$D hold two CHR registers each; for example $B008 with the line high sets
      // vrc_chr[3].
      cart.regs.vrc_chr[(page - 0xA) * 2 + (high ? 1 : 0)] = value;
      update_chr();
      break;
    case 0xE:
      if (high)
        cart.regs.irq_latch = value;
      else
        write_control(value);
      break;
    default:  // $F000
      if (high)
        vrc_irq_acknowledge();
      else
        vrc_irq_control(value);
      break;
  }
}

void vrc7_cpu_cycle() {
  vrc_irq_cpu_cycle();
  vrc7_audio_cpu_cycle();
}

}  // namespace tw
