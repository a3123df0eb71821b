/*
 * Plugs the RAM adapter into the board table. Writes up to $4092 go to the disk and sound
 * registers, $4093-$5FFF are swallowed, the $6000-$7FFF window is left to the mapper, $8000-$DFFF
 * land straight in cart.wram, and BIOS writes are dropped. Reads through $4092 go to fds_read, and
 * installation builds a board-20 header around the BIOS.
 */
#include "fds/ram_adapter.h"

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "fds/fds_drive.h"
#include "fds/fds_hle.h"
#include "fds/fds_sound.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u16 kLastRegister = 0x4092;
constexpr u16 kBiosStart = 0xE000;

void ram_adapter_power_on() {
  // $6000-$7FFF is the work RAM window; $8000-$DFFF continue the same RAM, then the BIOS.
  set_prg_8k_wram(0, 0x2000);
  set_prg_8k_wram(1, 0x4000);
  set_prg_8k_wram(2, 0x6000);
  // The fourth slot holds the one 8 KiB ROM bank, the BIOS.
  set_prg_8k(3, 0);
  set_chr_8k(0);
  fds_reset();
}

bool ram_adapter_write(u16 address, u8 value) {
  if (address <= kLastRegister) {
    fds_write(address, value);
    return true;
  }
  if (address < 0x6000) return true;
  if (address < 0x8000) return false;  // the work RAM window takes it
  // $8000 maps to byte 0x2000 of cart.wram, the same RAM that power-on banks into that slot.
  if (address < kBiosStart) cart.wram[address - 0x6000] = value;
  return true;
}

// The incoming value serves as open bus and also receives the result.
bool ram_adapter_read(u16 address, u8& value) { return address <= kLastRegister && fds_read(address, value, value); }

bool ram_adapter_irq() { return fds_irq(); }

void ram_adapter_read_notify(u16 address, u8) { fds_hle_on_cpu_read(address); }

}  // namespace

const BoardFamily kRamAdapterFamily{
    .power_on = ram_adapter_power_on,
    .write = ram_adapter_write,
    .read = ram_adapter_read,
    .read_notify = ram_adapter_read_notify,
    .irq = ram_adapter_irq,
    .hash_step = fds_adapter_hash_step,
    .state_lines = fds_state_lines,
    .audio_sample = fds_sound_sample,
};

bool install_ram_adapter(const u8* bios, std::span<char> error) {
  CartridgeHeader h{};
  h.prg_rom_size = u32(kFdsBiosSize);
  h.prg_ram_size = 32 * KiB;
  h.chr_ram_size = 8 * KiB;
  h.mapper = 20;
  h.vertical_mirroring = 1;
  // On failure, cart.is_disk stays as it was.
  if (!install_cartridge(bios, h, error)) return false;
  cart.is_disk = 1;
  return true;
}

}  // namespace tw
