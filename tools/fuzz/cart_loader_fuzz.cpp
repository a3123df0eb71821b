// libFuzzer target for cartridge images: header parsing, identification with a database row
// that matches the input, the support check, loading, and every window of the loaded board.
//
// Input layout: an image, then optionally 28 bytes of one database row (its CRC is replaced by
// the CRC of the image body so that size repair and correction run), 16 bank numbers, and 64
// bytes that replace the bank windows of a save-state image before it is loaded back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "core/hashes.h"

namespace {

using namespace tw;

constexpr size_t kBankBytes = 16;
constexpr size_t kWindowImageOffset = 0x38;  // prg_off then chr_off in the "CART" image
constexpr size_t kWindowImageBytes = 64;
constexpr size_t kTailSize = sizeof(CartDbRow) + kBankBytes + kWindowImageBytes;

// Touches every byte the windows can reach, so a bad offset shows up as an address error.
unsigned sweep_windows() {
  unsigned sum = 0;
  for (u32 address = 0x4020; address < 0x10000; ++address) {
    u8 value = 0;
    if (address < 0x8000)
      cart_read(u16(address), value);
    else
      prg_window_read(u16(address), value);
    sum += value;
    sum += unsigned(cart_peek(u16(address)));
  }
  for (u32 address = 0; address < 0x2000; ++address) {
    sum += cart_pattern_fetch(u16(address));
    cart_pattern_write(u16(address), u8(sum));
  }
  for (u32 address = 0x2000; address < 0x3F00; ++address) sum += nametable_address(u16(address));
  return sum;
}

unsigned sweep_save_regions() {
  unsigned sum = 0;
  for (int region = 0; region < 2; ++region)
    for (const SavePiece& piece : save_region_layout(region).pieces)
      for (size_t i = 0; i < piece.length; ++i) sum += piece.memory[i];
  return sum;
}

void set_banks(const u8* banks) {
  set_prg_8k(0, banks[0]);
  set_prg_16k(1, banks[1]);
  set_prg_4k(banks[2] & 7, banks[3]);
  set_prg_8k_wram(banks[4] & 3, u32(banks[5]) << 12);
  set_chr_1k(banks[6] & 7, banks[7]);
  set_chr_2k(banks[8] & 3, banks[9]);
  set_chr_4k(banks[10] & 1, banks[11]);
  cart.mirroring = banks[12] & 3;
  cart.wram_offset = u32(banks[13]) << 8;
}

void reload_state_with_windows(const u8* windows) {
  static std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  std::memcpy(image.data() + kWindowImageOffset, windows, kWindowImageBytes);
  load_cart_image(image.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CartridgeHeader header;
  if (parse_header(data, size, header) && identify_cartridge(data, size, header))
    cartridge_supported(header);

  if (size < 16 + kTailSize) return 0;
  const size_t image_size = size - kTailSize;
  CartDbRow row;
  std::memcpy(&row, data + image_size, sizeof row);
  row.crc = crc32(data + 16, image_size - 16);
  const u8* banks = data + image_size + sizeof row;
  const u8* windows = banks + kBankBytes;

  if (!load_cartridge(data, image_size, std::span(&row, 1))) return 0;
  volatile unsigned sink = prg_rom_hash() + sweep_windows() + sweep_save_regions();
  set_banks(banks);
  sink = sink + sweep_windows();
  board_reset();
  sink = sink + sweep_windows();
  reload_state_with_windows(windows);
  sink = sink + sweep_windows();
  (void)sink;
  return 0;
}
