#include "cart/boards/mmc2_mmc4.h"

#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kLatchFd = 0xFD;
constexpr u8 kLatchFe = 0xFE;

bool is_mmc4() { return cart.board == 10; }

void update_prg() {
  const u8 bank = cart.regs.prg;
  if (is_mmc4()) {
    set_prg_16k(0, bank);
    set_prg_16k(1, last_prg_bank(16 * KiB));
    return;
  }
  const u32 last = last_prg_bank(8 * KiB);
  set_prg_8k(0, bank);
  set_prg_8k(1, last - 2);
  set_prg_8k(2, last - 1);
  set_prg_8k(3, last);
}

// The latches live in chr0 (for $0000) and chr1 (for $1000).
void update_chr() {
  const auto& r = cart.regs;
  set_chr_4k(0, r.reg[r.chr0 == kLatchFd ? 0 : 1]);
  set_chr_4k(1, r.reg[r.chr1 == kLatchFd ? 2 : 3]);
}

// MMC2 decodes every address line of the lower table's trigger, so only the first row of
// tile $FD or $FE counts there; MMC4 and MMC2's upper table ignore the row.
u16 compared_address(u16 address) {
  if (is_mmc4() || address >= 0x1000) return address & 0x1FF8;
  return address;
}

void apply_latch(u16 address) {
  auto& r = cart.regs;
  switch (compared_address(address)) {
    case 0x0FD8: r.chr0 = kLatchFd; break;
    case 0x0FE8: r.chr0 = kLatchFe; break;
    case 0x1FD8: r.chr1 = kLatchFd; break;
    case 0x1FE8: r.chr1 = kLatchFe; break;
    default: return;
  }
  update_chr();
}

}  // namespace

void mmc2_mmc4_power_on() {
  cart.regs.chr0 = cart.regs.chr1 = kLatchFe;
  update_prg();
  update_chr();
}

void mmc2_mmc4_write(u16 address, u8 value) {
  auto& r = cart.regs;
  switch (address >> 12) {
    case 0xA:
      r.prg = value & 0x0F;
      update_prg();
      break;
    case 0xB:
    case 0xC:
    case 0xD:
    case 0xE:
      r.reg[(address >> 12) - 0xB] = value & 0x1F;
      update_chr();
      break;
    case 0xF: cart.mirroring = u8(1 - (value & 1)); break;
    default: break;
  }
}

void mmc2_mmc4_note_fetch(u16 address) {
  auto& r = cart.regs;
  if (r.pattern_pending) return;
  r.pattern_pending = 1;
  r.pattern_addr = address;
}

void mmc2_mmc4_fetch_done(u8 strobe) {
  auto& r = cart.regs;
  if (strobe || !r.pattern_pending) return;
  r.pattern_pending = 0;
  apply_latch(r.pattern_addr);
}

void mmc2_mmc4_state_lines(std::FILE* out) { write_field_lines(out, "cart.", kPatternLatchFields, &cart.regs); }

}  // namespace tw
