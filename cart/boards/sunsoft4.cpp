/*
 * Sunsoft-4 register writes set CHR, PRG, mirroring and work RAM. The two nametable registers (reg
 * 4 and 5) are used only while the $E000 bit 4 is set and CHR data is present. Then the quadrant's
 * mirroring picks which register supplies its CHR page, and nametable reads and writes are taken
 * over here.
 */
#include "cart/boards/sunsoft4.h"

#include "cart/boards/sunsoft3.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u8 kChrNametables = 0x10;
constexpr u8 kWorkRamEnable = 0x10;

void update_work_ram() { cart.wram_enabled = cart.wram_size != 0 && (cart.regs.prg & kWorkRamEnable); }

// Which of the two nametable registers a quadrant reads: the nametable RAM page the mirroring
// arrangement would pick.
u8 nametable_register(u16 address) {
  // With four-screen set, quadrant 0 uses register 4 and the other three use register 5.
  if (cart.header.four_screen) return (address & 0xC00) ? 5 : 4;
  switch (cart.mirroring) {
    case 0: return (address & 0x800) ? 5 : 4;
    case 1: return (address & 0x400) ? 5 : 4;
    case 2: return 4;
    default: return 5;
  }
}

bool chr_nametables() { return (cart.regs.ctrl & kChrNametables) && !cart.chr.empty(); }

}  // namespace

void sunsoft4_power_on() {
  set_prg_16k(0, 0);
  set_prg_16k(1, last_prg_bank(16 * KiB));
  for (u32 slot = 0; slot < 4; ++slot) set_chr_2k(slot, 0);
  update_work_ram();
}

bool sunsoft4_write(u16 address, u8 value) {
  auto& r = cart.regs;
  if (address < 0x8000) return false;
  switch (address & 0xF000) {
    case 0x8000:
    case 0x9000:
    case 0xA000:
    case 0xB000: {
      const u32 slot = (address >> 12) & 3;
      r.reg[slot] = value;
      set_chr_2k(slot, value);
      break;
    }
    // Bit 7 is forced on, so the page comes from the upper half of 256 KiB of CHR: 0x00 gives page
    // 128 with 256 pages.
    case 0xC000: r.reg[4] = value | 0x80; break;
    case 0xD000: r.reg[5] = value | 0x80; break;
    case 0xE000:
      r.ctrl = value;
      cart.mirroring = sunsoft_mirroring(value);
      break;
    default:
      r.prg = value;
      // Bits 0-3 choose the 16 KiB bank at $8000; bit 4 of the same value enables work RAM.
      set_prg_16k(0, value & 0x0F);
      update_work_ram();
      break;
  }
  return true;
}

bool sunsoft4_nametable_read(u16 address, u8 /*strobe*/, u8& value) {
  if (!chr_nametables()) return false;
  // The register value wraps on the number of 1 KiB CHR pages.
  const u32 page = cart.regs.reg[nametable_register(address)] % cart.chr_pages;
  value = cart.chr[(page << 10) | (address & 0x3FFu)];
  return true;
}

// With CHR nametables on, writes are claimed and go nowhere.
bool sunsoft4_nametable_write(u16 /*address*/, u8 /*value*/) { return chr_nametables(); }

}  // namespace tw
