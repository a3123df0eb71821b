#include "cart/boards/tengen_rambo1.h"

#include "base/field_table.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kCpuCycleMode = 1;
// Cycles from the counter reaching 0 to the IRQ, by clock source.
constexpr u8 kA12IrqDelay = 2;
constexpr u8 kCpuIrqDelay = 1;

Rambo1State& chip() { return cart.regs.rambo1; }

// R6 at $8000 and R15 at $C000, swapped by bank_select bit 6; R7 at $A000.
void update_prg() {
  const u8* reg = chip().reg;
  const bool swapped = (cart.regs.bank_select & 0x40) != 0;
  set_prg_8k(0, swapped ? reg[15] : reg[6]);
  set_prg_8k(1, reg[7]);
  set_prg_8k(2, swapped ? reg[6] : reg[15]);
  set_prg_8k(3, last_prg_bank(8 * KiB));
}

void map_chr_window(u32 window, u8 value) {
  set_chr_1k(window, value);
  chip().chr_a17[window] = value >> 7;
}

// bank_select bit 7 swaps the halves; bit 5 gives the 2 KiB half four 1 KiB registers.
void update_chr() {
  const u8 select = cart.regs.bank_select;
  const u8* reg = chip().reg;
  const u32 i = (select & 0x80) ? 4 : 0;
  if (select & 0x20) {
    map_chr_window(i + 0, reg[0]);
    map_chr_window(i + 1, reg[8]);
    map_chr_window(i + 2, reg[1]);
    map_chr_window(i + 3, reg[9]);
  } else {
    map_chr_window(i + 0, reg[0] & 0xFE);
    map_chr_window(i + 1, reg[0] | 1);
    map_chr_window(i + 2, reg[1] & 0xFE);
    map_chr_window(i + 3, reg[1] | 1);
  }
  for (u32 k = 0; k < 4; ++k) map_chr_window((i ^ 4) + k, reg[2 + k]);
}

// A reload gives the latch with bit 0 set (0 stays 0); the IRQ follows a zero count after a
// delay that only starts while none runs and no IRQ is out.
void clock_counter() {
  auto& r = cart.regs;
  auto& c = chip();
  if (r.irq_reload)
    r.irq_counter = r.irq_latch ? u8(r.irq_latch | 1) : 0;
  else if (r.irq_counter == 0)
    r.irq_counter = r.irq_latch;
  else
    --r.irq_counter;
  r.irq_reload = 0;
  if (r.irq_counter == 0 && r.irq_enable && !r.irq_out && c.irq_delay == 0)
    c.irq_delay = c.irq_mode == kCpuCycleMode ? kCpuIrqDelay : kA12IrqDelay;
}

}  // namespace

void rambo1_power_on() {
  update_prg();
  update_chr();
}

void rambo1_write(u16 address, u8 value) {
  auto& r = cart.regs;
  auto& c = chip();
  switch (address & 0xE001) {
    case 0x8000: r.bank_select = value; break;
    case 0x8001: c.reg[r.bank_select & 0x0F] = value; break;
    case 0xA000:
      r.mirror_reg = value;
      if (cart.board == 64) cart.mirroring = u8(1 - (value & 1));
      return;
    case 0xA001: return;
    case 0xC000: r.irq_latch = value; return;
    case 0xC001:
      r.irq_reload = 1;
      c.irq_mode = value & 1;
      c.prescaler = 0;
      return;
    case 0xE000:
      r.irq_enable = 0;
      r.irq_out = 0;
      c.irq_delay = 0;
      return;
    default: r.irq_enable = 1; return;
  }
  update_prg();
  update_chr();
}

// In CPU-cycle mode A12 still moves the filter's state but clocks nothing.
void rambo1_ppu_bus(u16 address) {
  if (a12_filtered_rise(address) && chip().irq_mode != kCpuCycleMode) clock_counter();
}

void rambo1_cpu_cycle() {
  auto& c = chip();
  if (c.irq_delay != 0 && --c.irq_delay == 0) cart.regs.irq_out = 1;
  if (c.irq_mode != kCpuCycleMode) return;
  c.prescaler = (c.prescaler + 1) & 3;
  if (c.prescaler == 0) clock_counter();
}

u64 rambo1_hash_step(u64 b) { return horner_field_values(kRambo1Fields, &chip(), b); }

u16 tengen_800037_nametable_page(u16 address) { return chip().chr_a17[(address >> 10) & 3] ? 0x400 : 0; }

}  // namespace tw
