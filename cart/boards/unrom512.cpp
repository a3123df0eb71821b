#include "cart/boards/unrom512.h"

#include "cart/boards/flash_chip.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 k16KiB = 16 * 1024;

enum class Nametables : u8 { horizontal, vertical, one_screen, four_screen };

Nametables nametables() { return Nametables((cart.header.four_screen ? 2 : 0) | (cart.header.vertical_mirroring & 1)); }

// Submappers 1 and 4 drive the register without the ROM on the bus; 0 and 2 take the AND of both,
// except that on submapper 0 the battery bit means the flash board, which has none.
bool has_bus_conflicts() {
  const u8 sub = cart.header.submapper;
  return sub == 2 || (sub == 0 && !prg_is_flash());
}

void apply_latch() {
  const u8 latch = cart.regs.latch;
  set_prg_16k(0, latch & 0x1F);
  set_prg_16k(1, (cart.prg_size - 1) / k16KiB);
  set_chr_8k((latch >> 5) & 3);
  switch (nametables()) {
    case Nametables::horizontal: cart.mirroring = 0; break;
    case Nametables::vertical: cart.mirroring = 1; break;
    case Nametables::one_screen: cart.mirroring = u8(2 + (latch >> 7)); break;
    case Nametables::four_screen: break;
  }
  flash_cover_prg_windows();
}

// Four screens: the board forces CHR RAM A14-A13 high whenever PPU A13 is, so $2000-$3EFF is CHR RAM
// from $6000, and the fourth pattern bank shows the nametables.
u32 nametable_offset(u16 address) { return (0x6000u | (address & 0x1FFFu)) % cart.chr_length; }

// The flash board hands $8000-$BFFF to the chip, with the bank register's lines above A13.
bool write_flash(u16 address, u8 value) {
  if (!prg_is_flash() || address >= 0xC000) return false;
  flash_write(u32(cart.regs.latch & 0x1F) << 14 | (address & 0x3FFFu), value);
  apply_latch();
  return true;
}

}  // namespace

void unrom512_power_on() {
  cart.regs.latch = 0;
  apply_latch();
}

bool unrom512_write(u16 address, u8 value) {
  if (address < 0x8000) return false;
  if (write_flash(address, value)) return true;
  cart.regs.latch = has_bus_conflicts() ? bus_conflict(address, value) : value;
  apply_latch();
  return true;
}

bool unrom512_nametables_in_chr_ram() { return nametables() == Nametables::four_screen; }

bool unrom512_nametable_read(u16 address, u8, u8& value) {
  if (!unrom512_nametables_in_chr_ram()) return false;
  value = cart.chr[nametable_offset(address)];
  return true;
}

bool unrom512_nametable_write(u16 address, u8 value) {
  if (!unrom512_nametables_in_chr_ram()) return false;
  cart.chr[nametable_offset(address)] = value;
  return true;
}

}  // namespace tw
