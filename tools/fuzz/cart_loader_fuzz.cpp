// libFuzzer target for cartridge images and the boards behind them: header parsing,
// identification (optionally against a database row that matches the input), the support check,
// loading, then a program of register writes, CPU reads, PPU fetches and CPU cycles against the
// loaded board, a save-state round trip, and sweeps over every window.
//
// Input layout: a .nes file alone (it loads as it is and runs no program), or a 16-bit
// little-endian length n, n control bytes, then the image. Control bytes: a flags byte (bit 0:
// the next 28 bytes are a database row whose CRC is replaced by the image body's; bit 1: the next
// 64 bytes replace the bank windows of a save-state image before it is loaded back), then
// operations of four bytes until the control bytes run out. The custom mutator keeps the split:
// half of the mutations change the control bytes, half the image, so the program is not starved
// by mutations that land somewhere in a large ROM. board_seed_writer writes one seed of the second
// form per board of the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/hashes.h"
#include "cart/board_table.h"
#include "cart/boards/datach_barcode.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"

namespace {

using namespace tw;

constexpr size_t kWindowImageOffset = 0x38;  // prg_off then chr_off in the "CART" image
constexpr size_t kWindowImageBytes = 64;
constexpr u8 kFlagDatabaseRow = 1;
constexpr u8 kFlagStateWindows = 2;
constexpr size_t kMaxControl = 1024;

struct Split {
  const u8* control;
  size_t control_size;
  const u8* image;
  size_t image_size;
};

Split split_input(const u8* data, size_t size) {
  if (size < 2 || (size >= 4 && std::memcmp(data, "NES\x1A", 4) == 0)) return {data, 0, data, size};
  size_t n = size_t(data[0] | data[1] << 8);
  if (n > size - 2) n = size - 2;
  return {data + 2, n, data + 2 + n, size - 2 - n};
}

// The control bytes, read from the front; past their end every byte reads 0.
struct Control {
  const u8* data;
  size_t size;
  size_t at = 0;

  bool done() const { return at >= size; }
  u8 byte() { return at < size ? data[at++] : 0; }
  u16 word() {
    const u8 low = byte();
    return u16(low | byte() << 8);
  }
  // The next `count` bytes, or nullptr when fewer remain.
  const u8* take(size_t count) {
    if (count > size - at) return nullptr;
    const u8* bytes = data + at;
    at += count;
    return bytes;
  }
};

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

// A barcode with a valid check digit, its first twelve digits from `seed`, swiped past the Datach
// reader (a refusal on other boards).
void swipe_barcode(u32 seed, u8 cycles_per_module) {
  char digits[14];
  std::snprintf(digits, 13, "%012u", seed);
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
  digits[12] = char('0' + (10 - sum % 10) % 10);
  digits[13] = '\0';
  datach_swipe(digits, 1u + cycles_per_module);
}

// One operation: a byte with the kind (bits 0-2) and the CPU cycles since the last access (bits
// 3-4, plus one, so the MMC1 sees back-to-back writes too), a 16-bit address and a value. The bus
// engine's contract holds: writes below $4020 reach only MMC5, PPU addresses stay below $4000.
// Kind 1 swipes a barcode made of the address and value.
unsigned run_operation(Control& control) {
  const u8 op = control.byte();
  const u16 address = control.word();
  const u8 value = control.byte();
  hw.cycles += 1 + ((op >> 3) & 3);
  unsigned sum = 0;
  switch (op & 7) {
    case 0:
      if (address >= 0x4020 || board_has(kHearsLowRegisters)) cart_write(address, value);
      break;
    case 1: swipe_barcode(u32(address) << 8 | value, value); break;
    case 2: {
      u8 read = value;
      if (address >= 0x8000) {
        prg_window_read(address, read);
        cart_read_notify(address, read);
      } else if (address >= 0x4020) {
        cart_read(address, read);
      }
      sum += read;
      break;
    }
    case 3: {
      const u16 ppu_address = address & 0x3FFF;
      if (cart.watches_ppu_bus) cart_ppu_bus(ppu_address);
      cart_pattern_fetch_done(1);
      if (ppu_address < 0x2000) {
        sum += cart_pattern_fetch(ppu_address);
      } else {
        u8 read = 0;
        cart_nametable_read(ppu_address, value & 1, read);
        sum += read + nametable_address(ppu_address) + cart_nametable_page(ppu_address);
      }
      cart_pattern_fetch_done(0);
      break;
    }
    case 4: {
      const u16 ppu_address = address & 0x3FFF;
      if (ppu_address < 0x2000)
        cart_pattern_write(ppu_address, value);
      else
        cart_nametable_write(ppu_address, value);
      cart_ppu_data_read();
      break;
    }
    case 5:
      for (u32 i = 0; i <= value; ++i) {
        ++hw.cycles;
        if (cart.cpu_clock) cart_cpu_cycle();
      }
      sum += cart_irq();
      break;
    case 6:
      sum += unsigned(cart_peek(address)) + prg_page_of(address | 0x8000) + native_prg_mapping_valid(address | 0x8000);
      break;
    default: board_reset(); break;
  }
  return sum;
}

void reload_state_with_windows(const u8* windows) {
  static std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  std::memcpy(image.data() + kWindowImageOffset, windows, kWindowImageBytes);
  load_cart_image(image.data());
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Mutates either the control bytes or the image, then writes the input back in the split form.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  if (max_size < 3) return size;
  const Split split = split_input(data, size);
  std::vector<u8> control(split.control, split.control + split.control_size);
  std::vector<u8> image(split.image, split.image + split.image_size);
  std::minstd_rand random(seed);
  if (control.empty()) control.push_back(u8(random()));
  const bool mutate_control = (random() & 1) || image.empty();
  if (mutate_control) {
    const size_t used = control.size();
    control.resize(kMaxControl);
    control.resize(LLVMFuzzerMutate(control.data(), used, kMaxControl));
  }
  if (control.size() > max_size - 2) control.resize(max_size - 2);
  const size_t room = max_size - 2 - control.size();
  if (image.size() > room) image.resize(room);
  if (!mutate_control && room != 0) {
    const size_t used = image.size();
    image.resize(room);
    image.resize(LLVMFuzzerMutate(image.data(), used, room));
  }
  data[0] = u8(control.size());
  data[1] = u8(control.size() >> 8);
  std::memcpy(data + 2, control.data(), control.size());
  std::memcpy(data + 2 + control.size(), image.data(), image.size());
  return 2 + control.size() + image.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Split split = split_input(data, size);
  Control control{split.control, split.control_size};
  const u8* image = split.image;
  const size_t image_size = split.image_size;

  const u8 flags = control.byte();
  CartDbRow row{};
  std::span<const CartDbRow> database = cartridge_database();
  if (flags & kFlagDatabaseRow) {
    if (const u8* bytes = control.take(sizeof row); bytes && image_size > 16) {
      std::memcpy(&row, bytes, sizeof row);
      row.crc = crc32(image + 16, image_size - 16);
      database = std::span(&row, 1);
    }
  }
  const u8* windows = flags & kFlagStateWindows ? control.take(kWindowImageBytes) : nullptr;

  CartridgeHeader header;
  if (identify_cartridge(image, image_size, header, database)) cartridge_supported(header);
  char reason[128];
  if (!load_cartridge(image, image_size, database, reason)) return 0;

  hw.cycles = 0;
  volatile unsigned sink = prg_rom_hash() + sweep_save_regions();
  while (!control.done()) sink = sink + run_operation(control);
  sink = sink + sweep_windows();
  if (windows) {
    reload_state_with_windows(windows);
    sink = sink + sweep_windows();
  }
  (void)sink;
  return 0;
}
