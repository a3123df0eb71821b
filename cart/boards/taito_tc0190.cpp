#include "cart/boards/taito_tc0190.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kIrqDelayCycles = 22;

bool is_tc0690() { return cart.board == 48; }

// reg[0], reg[1]: PRG at $8000 and $A000; reg[2], reg[3]: 2 KiB CHR at $0000 and $0800;
// reg[4..7]: 1 KiB CHR at $1000-$1C00. $C000 holds the second-last 8 KiB.
void update_prg() {
  const u32 last = last_prg_bank(8 * KiB);
  set_prg_8k(0, cart.regs.reg[0]);
  set_prg_8k(1, cart.regs.reg[1]);
  set_prg_8k(2, last - 1);
  set_prg_8k(3, last);
}

void update_chr() {
  const auto& r = cart.regs;
  set_chr_2k(0, r.reg[2]);
  set_chr_2k(1, r.reg[3]);
  for (u32 k = 0; k < 4; ++k) set_chr_1k(4 + k, r.reg[4 + k]);
}

// Bit 6: clear vertical, set horizontal.
void set_mirroring(u8 value) { cart.mirroring = (value & 0x40) ? 0 : 1; }

void bank_write(u16 address, u8 value) {
  auto& r = cart.regs;
  const u32 index = (address & 0x2000 ? 4 : 0) + (address & 3);
  if (index == 0 && !is_tc0690()) set_mirroring(value);
  r.reg[index] = index < 2 ? value & 0x3F : value;
  update_prg();
  update_chr();
}

// The delay, kept in `latch`, starts only while it is idle and no IRQ is out.
void start_irq_delay() {
  auto& r = cart.regs;
  if (r.latch == 0 && !r.irq_out) r.latch = kIrqDelayCycles;
}

void tc0690_irq_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address & 0xE003) {
    case 0xC000: r.irq_latch = u8(~value); break;
    case 0xC001:
      r.irq_counter = 0;
      r.irq_reload = 1;
      break;
    case 0xC002: r.irq_enable = 1; break;
    case 0xC003:
      r.irq_enable = 0;
      r.irq_out = 0;
      r.latch = 0;
      break;
    case 0xE000: set_mirroring(value); break;
    default: break;
  }
}

}  // namespace

void tc0190_power_on() {
  update_prg();
  update_chr();
}

// The TC0190 decodes A13, A1 and A0, so its registers repeat at $C000 and $E000; the TC0690
// decodes A14 too and keeps $C000-$FFFF for its IRQ and mirroring.
void tc0190_write(u16 address, u8 value) {
  if (is_tc0690() && address >= 0xC000)
    tc0690_irq_write(address, value);
  else
    bank_write(address, value);
}

void tc0690_ppu_bus(u16 address) { a12_counter_watch_with(address, start_irq_delay); }

void tc0690_cpu_cycle() {
  auto& r = cart.regs;
  if (r.latch == 0) return;
  if (--r.latch == 0) r.irq_out = 1;
}

}  // namespace tw
