#include "cart/boards/ntdec2722.h"

#include "base/console.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u16 kIrqAfterCycles = 4096;
constexpr u32 kLowWindowBank = 6;  // the 8 KiB bank that answers at $6000-$7FFF

}  // namespace

void ntdec2722_power_on() {
  set_prg_8k(0, 4);
  set_prg_8k(1, 5);
  set_prg_8k(2, 0);
  set_prg_8k(3, 7);
  set_chr_8k(0);
}

void ntdec2722_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address & 0xE000) {
    case 0x8000:
      r.irq_enable = r.irq_out = 0;
      r.irq_counter16 = 0;
      break;
    case 0xA000:
      r.irq_enable = 1;
      r.last_write_cycle = hw.cycles + 1;
      break;
    case 0xE000:
      r.latch = value;
      set_prg_8k(2, value & 7);
      break;
    default: break;
  }
}

bool ntdec2722_read(u16 address, u8& value) {
  if (address < 0x6000) return false;
  const u32 page = (kLowWindowBank * 2 + ((address >> 12) & 1)) & (cart.prg_pages - 1);
  value = cart.prg[(page << 12) | (address & 0xFFFu)];
  return true;
}

// The counter stops at 4096 with the IRQ raised; only a $8000-$9FFF write starts it again.
void ntdec2722_cpu_cycle() {
  auto& r = cart.regs;
  if (!r.irq_enable || r.irq_counter16 == kIrqAfterCycles) return;
  if (hw.cycles == r.last_write_cycle) return;
  if (++r.irq_counter16 == kIrqAfterCycles) r.irq_out = 1;
}

}  // namespace tw
