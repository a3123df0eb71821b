/*
 * Turns an iNES or NES 2.0 image into the loaded cartridge. parse_header reads the sizes and
 * flags, and identify_cartridge repairs sizes from a known dump and corrects the board by CRC from
 * the built-in database or applies defaults. cartridge_supported and board_configuration_supported
 * refuse combinations the boards cannot take. install_cartridge builds power-of-two PRG and CHR
 * buffers, replaces the global cart, and resets the board. check_cartridge turns each failure into
 * a message, so cartridge_acceptable and load_cartridge share one path. The remaining functions
 * read the loaded cart: the PRG as loaded, a header fingerprint, and each board's save regions.
 */
#include "cart/cart_image.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/hashes.h"
#include "cart/board_table.h"
#include "cart/boards/flash_chip.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u32 MiB = 1024 * KiB;
constexpr u64 kMaxRomSize = 64 * MiB;
constexpr size_t kHeaderSize = 16;
constexpr size_t kTrainerSize = 512;

// Every lookup scans these rows in order and takes the first match.
constexpr CartDbRow kCartridgeDatabase[] = {
#include "cart/cartridge_db.inc"
};

// ---- Header parsing ----------------------------------------------------------------------------

// NES 2.0 ROM size: the byte with its high nibble in units, or exponent-multiplier form when
// the nibble is 0xF. False when the size is refused.
bool nes2_rom_size(u8 low, u8 nibble, u32 unit, u32& size) {
  u64 bytes;
  if (nibble == 0xF) {
    // The exponent form is 2^(low >> 2) × (2 × (low & 3) + 1), so 0x44 gives 2^17 = 128 KiB.
    // Exponents above 26 are refused here, and totals over 64 MiB are refused below.
    if (low > 107) return false;
    bytes = (u64(1) << (low >> 2)) * (2 * (low & 3) + 1);
  } else {
    // Otherwise the nibble is the high part of a 12-bit unit count; nibble 1 and low 0 with 16 KiB
    // units give 256 × 16 KiB = 4 MiB.
    bytes = ((u64(nibble) << 8) | low) * unit;
  }
  if (bytes > kMaxRomSize) return false;
  size = u32(bytes);
  return true;
}

// Nibble n gives 64 << n bytes, so 7 gives 8 KiB and 0 gives none.
u32 nes2_ram_size(u8 nibble) { return nibble ? 64u << nibble : 0; }

bool parse_nes2_sizes(const u8* b, CartridgeHeader& h) {
  if (!nes2_rom_size(b[4], b[9] & 0x0F, 16 * KiB, h.prg_rom_size)) return false;
  if (!nes2_rom_size(b[5], b[9] >> 4, 8 * KiB, h.chr_rom_size)) return false;
  h.prg_ram_size = nes2_ram_size(b[10] & 0x0F);
  h.prg_nvram_size = nes2_ram_size(b[10] >> 4);
  h.chr_ram_size = nes2_ram_size(b[11] & 0x0F);
  h.chr_nvram_size = nes2_ram_size(b[11] >> 4);
  // timing_allowed and cartridge_supported read these two bits.
  h.timing = b[12] & 3;
  return true;
}

// iNES 1.0 has one PRG RAM count (byte 8) that most dumps leave 0; these boards always carry
// work RAM, so 0 still means one 8 KiB chip.
bool ines_board_has_work_ram(const CartridgeHeader& h) {
  switch (h.mapper) {
    case 1:
    case 4:
    case 5:
    case 10:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
    case 68:
    case 69:
    case 73:
    case 85:
    case 118:
    case 155: return true;
    case 18:
    case 19:
    case 210:
    case 206: return h.battery;
    case 34: return h.chr_rom_size > 8 * KiB;
    default: return false;
  }
}

u32 ines_prg_ram_size(const CartridgeHeader& h, u8 byte8) {
  // Boards outside the list take byte 8 as it stands, so 0 there means no PRG RAM.
  if (!ines_board_has_work_ram(h)) return byte8 * 8 * KiB;
  if (byte8 == 0) {
    // With byte 8 at 0, board 5 gets 64 KiB, boards 1 and 155 get 32 KiB, and other listed boards
    // get 8 KiB; a stated count n always gives n × 8 KiB.
    if (h.mapper == 5) return 64 * KiB;
    if (h.mapper == 1 || h.mapper == 155) return 32 * KiB;
  }
  return (byte8 ? byte8 : 1) * 8 * KiB;
}

void set_prg_ram(CartridgeHeader& h, u32 volatile_bytes, u32 nvram_bytes) {
  h.prg_ram_size = volatile_bytes;
  h.prg_nvram_size = nvram_bytes;
}

// Battery-backed when the header says so, else volatile.
void set_prg_ram_by_battery(CartridgeHeader& h, u32 bytes) {
  if (h.battery)
    set_prg_ram(h, 0, bytes);
  else
    set_prg_ram(h, bytes, 0);
}

void apply_ines_board_overrides(CartridgeHeader& h) {
  switch (h.mapper) {
    // These boards' save memory is set per board, replacing the split made from byte 8.
    case 157: set_prg_ram(h, 0, h.battery ? 128 : 0); break;
    case 153: set_prg_ram(h, 0, 8 * KiB); break;
    case 159: set_prg_ram(h, 0, 128); break;
    case 16: set_prg_ram(h, 0, h.battery ? 256 : 0); break;
    case 80:
    case 207: set_prg_ram_by_battery(h, 128); break;
    case 82: set_prg_ram_by_battery(h, 5120); break;
    case 210:
      if (!h.battery) set_prg_ram(h, 0, 0);
      break;
    default: break;
  }
  // Board 218 has no CHR memory: the nametable RAM is its pattern memory.
  if (h.chr_rom_size == 0 && h.mapper != 218) {
    // Without CHR ROM, CHR RAM defaults to 8 KiB, with 16 KiB for board 13 and 32 KiB for boards
    // 28, 30, 96 and 111.
    const bool chr_ram_32k = h.mapper == 28 || h.mapper == 30 || h.mapper == 96 || h.mapper == 111;
    h.chr_ram_size = h.mapper == 13 ? 16 * KiB : chr_ram_32k ? 32 * KiB : 8 * KiB;
  }
  // Boards 119 and 77 get 8 KiB of CHR RAM even beside CHR ROM, and board 77 also gets four
  // screens.
  if (h.mapper == 119) h.chr_ram_size = 8 * KiB;
  if (h.mapper == 77) {
    h.chr_ram_size = 8 * KiB;
    h.four_screen = 1;
  }
}

void parse_ines_sizes(const u8* b, CartridgeHeader& h) {
  // iNES 1.0 counts byte 4 in 16 KiB units and byte 5 in 8 KiB units.
  h.prg_rom_size = b[4] * 16 * KiB;
  h.chr_rom_size = b[5] * 8 * KiB;
  // The work RAM size is set first, then the per-board overrides may replace it.
  set_prg_ram_by_battery(h, ines_prg_ram_size(h, b[8]));
  apply_ines_board_overrides(h);
}

// ---- Identification ----------------------------------------------------------------------------

bool row_names_mapper(const CartDbRow& row, u16 mapper) { return row.mapper == mapper || row.alt_mapper == mapper; }

const CartDbRow* find_size_repair_row(std::span<const CartDbRow> database, u32 crc, const CartridgeHeader& h,
                                      u64 body) {
  for (const CartDbRow& row : database) {
    // A row must match the CRC, the stated PRG size and the mapper, both sides need CHR ROM, and
    // the row's sizes must add up to the file body.
    if (row.crc != crc || row.prg_rom != h.prg_rom_size) continue;
    if (row.chr_rom == 0 || h.chr_rom_size == 0) continue;
    if (!row_names_mapper(row, h.mapper)) continue;
    if (u64(row.prg_rom) + row.chr_rom == body) return &row;
  }
  return nullptr;
}

// A dump whose file length disagrees with its header: a known dump of that length fixes it.
void repair_sizes(const u8* data, size_t length, CartridgeHeader& h, std::span<const CartDbRow> database) {
  // NES 2.0 headers and images with a trainer keep their sizes.
  if (h.nes2 || h.trainer) return;
  // The header's 16 bytes are already known to fit, so body cannot underflow.
  const u64 body = length - kHeaderSize;
  if (body == u64(h.prg_rom_size) + h.chr_rom_size) return;
  // The CRC covers the whole body, trailing bytes included, so only a dump of that exact length
  // can match.
  const u32 crc = crc32(data + kHeaderSize, body);
  if (const CartDbRow* row = find_size_repair_row(database, crc, h, body)) {
    h.prg_rom_size = row->prg_rom;
    h.chr_rom_size = row->chr_rom;
  }
}

bool header_takes_database_correction(const CartridgeHeader& h) {
  if (!h.nes2) return true;
  // NES 2.0 headers are taken as they are, except boards 210 and 185 with submapper 0, which are
  // still looked up.
  return (h.mapper == 210 || h.mapper == 185) && h.submapper == 0;
}

const CartDbRow* find_database_row(std::span<const CartDbRow> database, u32 crc, u16 mapper) {
  for (const CartDbRow& row : database)
    if (row.crc == crc && row_names_mapper(row, mapper)) return &row;
  return nullptr;
}

void apply_database_row(const CartDbRow& row, CartridgeHeader& h) {
  h.mapper = row.mapper;
  h.submapper = row.submapper;
  // Row mirroring 1 clears vertical_mirroring, 2 sets it, and other values keep the header's bit.
  if (row.mirroring == 1) h.vertical_mirroring = 0;
  if (row.mirroring == 2) h.vertical_mirroring = 1;
  h.four_screen = row.four_screen;
  if (row.ram_valid) {
    set_prg_ram(h, row.prg_ram, row.prg_nvram);
    // When a row's RAM is valid, it also decides the battery: any NVRAM means one.
    h.battery = row.prg_nvram != 0;
  }
}

void apply_defaults_without_row(CartridgeHeader& h) {
  if (h.mapper == 78 && !h.nes2 && h.submapper == 0 && h.four_screen) {
    h.submapper = 3;
    h.four_screen = 0;
  }
  const bool no_prg_ram = h.prg_ram_size == 0 && h.prg_nvram_size == 0;
  if (no_prg_ram && (h.mapper == 80 || h.mapper == 207)) h.prg_ram_size = 128;
  if (no_prg_ram && (h.mapper == 82 || h.mapper == 552)) h.prg_ram_size = 5120;
  // Board 210 with no submapper gets submapper 1 with a battery and 2 without.
  if (h.mapper == 210 && h.submapper == 0) h.submapper = h.battery ? 1 : 2;
  // GTROM's PPU-side RAM is 32 KiB whatever the header says: patterns and nametables, two halves each.
  if (h.mapper == 111 && h.chr_rom_size == 0) h.chr_ram_size = 32 * KiB;
}

// Dumps that state a PRG RAM count in byte 8 are trusted over the database on these boards.
void keep_stated_prg_ram(const CartridgeHeader& parsed, u8 byte8, CartridgeHeader& h) {
  // Only iNES 1.0 headers with a nonzero byte 8 qualify; parsed holds the sizes from before any
  // database row.
  if (parsed.nes2 || byte8 == 0) return;
  switch (parsed.mapper) {
    case 1:
    case 2:
    case 4:
    case 155:
      set_prg_ram(h, parsed.prg_ram_size, parsed.prg_nvram_size);
      // The battery follows the kept NVRAM size.
      h.battery = h.prg_nvram_size != 0;
      break;
    default: break;
  }
}

// ---- Support check -----------------------------------------------------------------------------

struct Memory {
  u32 prg, chr_rom, chr_total, ram_total;
};

Memory memory_of(const CartridgeHeader& h) {
  // chr_total counts CHR ROM and both kinds of CHR RAM, and ram_total counts both kinds of PRG
  // RAM.
  return {h.prg_rom_size, h.chr_rom_size, h.chr_rom_size + h.chr_ram_size + h.chr_nvram_size,
          h.prg_ram_size + h.prg_nvram_size};
}

bool mmc1_supported(const CartridgeHeader& h) {
  const Memory m = memory_of(h);
  if (h.four_screen || m.prg > 512 * KiB || m.chr_total > 128 * KiB || m.ram_total > 32 * KiB) return false;
  // More than 256 KiB of PRG is allowed only with 8 KiB of CHR or less.
  if (m.prg > 256 * KiB && m.chr_total > 8 * KiB) return false;
  // NES 2.0 MMC1 images need small RAM, small CHR, or exactly 16 KiB of RAM with at most 64 KiB of
  // CHR.
  if (h.nes2 &&
      !(m.ram_total <= 8 * KiB || m.chr_total <= 8 * KiB || (m.ram_total == 16 * KiB && m.chr_total <= 64 * KiB)))
    return false;
  switch (h.submapper) {
    case 0:
    case 3:
    case 7: return true;
    case 1: return m.prg == 512 * KiB && m.chr_total == 8 * KiB && m.ram_total == 8 * KiB;
    case 2: return m.prg <= 256 * KiB && m.chr_total == 8 * KiB && m.ram_total == 16 * KiB;
    case 4: return m.chr_total == 8 * KiB && m.ram_total == 32 * KiB;
    case 5: return m.prg == 32 * KiB;
    default: return false;
  }
}

bool mmc5_supported(const CartridgeHeader& h) {
  const Memory m = memory_of(h);
  if (h.submapper != 0 || h.four_screen || m.prg > MiB || m.chr_total > MiB) return false;
  // With one kind of PRG RAM or none, the total must be one of the listed sizes; with both kinds,
  // each must be 8 or 32 KiB.
  if (h.prg_ram_size == 0 || h.prg_nvram_size == 0) {
    switch (m.ram_total) {
      case 0:
      case 8 * KiB:
      case 16 * KiB:
      case 32 * KiB:
      case 64 * KiB:
      case 128 * KiB: return true;
      default: return false;
    }
  }
  const auto chip = [](u32 size) { return size == 8 * KiB || size == 32 * KiB; };
  return chip(h.prg_ram_size) && chip(h.prg_nvram_size);
}

bool in_range(u32 value, u32 low, u32 high) { return value >= low && value <= high; }

// The flash chips these boards take: 128, 256 or 512 KiB.
bool flash_sized(u32 prg) { return prg == 128 * KiB || prg == 256 * KiB || prg == 512 * KiB; }

bool board_configuration_supported(const CartridgeHeader& h) {
  const Memory m = memory_of(h);
  const u8 sub = h.submapper;
  switch (h.mapper) {
    case 1:
    case 155: return mmc1_supported(h);
    case 2:
    case 3:
    case 7:
    case 21:
    case 34:
    // These boards accept submappers 0, 1 and 2.
    case 85: return sub < 3;
    case 5: return mmc5_supported(h);
    case 16:
      // Board 16 needs submapper 0, 4 or 5, no volatile RAM, and either no NVRAM or 256 bytes of
      // it (not on submapper 4).
      return (sub == 0 || sub == 4 || sub == 5) && h.prg_ram_size == 0 &&
             (h.prg_nvram_size == 0 || (h.prg_nvram_size == 256 && sub != 4)) && m.prg <= 256 * KiB &&
             m.chr_total <= 256 * KiB;
    case 18:
    case 80:
    case 82:
    case 207:
    case 552: return sub == 0 && !h.four_screen && m.ram_total <= 8 * KiB;
    case 19:
      return sub <= 5 && m.chr_rom != 0 && !h.four_screen && m.ram_total <= 8 * KiB && (sub != 1 || m.ram_total == 0);
    case 23:
    case 25: return sub < 4;
    case 32: return sub < 2 && !h.four_screen;
    case 40: return sub == 0 && m.prg == 64 * KiB && m.chr_total <= 8 * KiB && m.ram_total == 0 && !h.four_screen;
    case 68: return sub == 0 && !h.four_screen && m.chr_rom != 0 && m.ram_total <= 8 * KiB;
    case 71:
    case 206:
    case 232: return sub < 2;
    case 77:
      return sub == 0 && h.four_screen && in_range(m.chr_rom, 1, 32 * KiB) && h.chr_ram_size == 8 * KiB &&
             h.chr_nvram_size == 0 && m.prg <= 512 * KiB;
    case 78: return (sub == 0 || sub == 1 || sub == 3) && !h.four_screen;
    case 96: return sub == 0 && m.chr_rom == 0 && h.chr_ram_size == 32 * KiB && m.prg <= 128 * KiB;
    case 4: return sub == 0 || sub == 4;  // 4: the MMC3A's IRQ
    case 118: return sub == 0 && !h.four_screen;
    case 119:
      return sub == 0 && !h.four_screen && in_range(m.chr_rom, 1, 64 * KiB) && h.chr_ram_size == 8 * KiB &&
             h.chr_nvram_size == 0;
    case 153:
      return sub == 0 && h.prg_ram_size == 0 && h.prg_nvram_size == 8 * KiB && h.chr_ram_size == 8 * KiB &&
             m.prg <= 512 * KiB;
    case 157:
      return sub == 0 && h.prg_ram_size == 0 && (h.prg_nvram_size == 0 || h.prg_nvram_size == 128) &&
             h.chr_ram_size == 8 * KiB && m.prg <= 256 * KiB;
    case 159:
      return sub == 0 && h.prg_ram_size == 0 && h.prg_nvram_size == 128 && m.prg <= 256 * KiB &&
             m.chr_total <= 256 * KiB;
    case 185: return (sub == 0 || in_range(sub, 4, 7)) && m.chr_rom == 8 * KiB && m.prg <= 32 * KiB && m.ram_total == 0;
    case 28: return sub == 0 && m.chr_rom == 0 && m.chr_total <= 32 * KiB && m.ram_total == 0;
    // UNROM 512 but the H/V-by-register wiring (submapper 3); submapper 2 has no flash. Four screens
    // need all 32 KiB of CHR RAM.
    case 30:
      return (sub <= 2 || sub == 4) && !(sub == 2 && h.battery) && (!h.battery || flash_sized(m.prg)) &&
             m.chr_rom == 0 && m.chr_total <= 32 * KiB && m.ram_total == 0 && m.prg <= 512 * KiB &&
             (!h.four_screen || !h.vertical_mirroring || m.chr_total == 32 * KiB);
    // GTROM: its pattern and nametable halves need all 32 KiB.
    case 111:
      return sub == 0 && (!h.battery || flash_sized(m.prg)) && m.chr_rom == 0 && m.chr_total == 32 * KiB &&
             m.ram_total == 0;
    case 218: return sub == 0 && m.chr_total == 0 && m.prg <= 32 * KiB && m.ram_total == 0;
    case 210:
      // Submapper 1 allows up to 8 KiB of PRG RAM, and submapper 2 allows none.
      return (sub == 1 || sub == 2) && m.chr_rom != 0 && !h.four_screen && m.ram_total <= (sub == 1 ? 8 * KiB : 0);
    default: return sub == 0;
  }
}

// ---- Loading -----------------------------------------------------------------------------------

size_t power_of_two_at_least(size_t n) {
  // Returns the smallest power of two at least n, never below 4 KiB; 80 KiB gives 128 KiB and 0
  // gives 4 KiB.
  size_t size = 4 * KiB;
  while (size < n) size <<= 1;
  return size;
}

struct LoadedMemory {
  std::vector<u8> prg;
  std::vector<u8> chr;
  u32 chr_length;
  u32 chr_pages;
  u32 chr_writable_offset;
  u32 chr_writable_length;
};

// A ROM whose size is not a power of two is a power-of-two chip with smaller ones above it that
// ignore the upper address lines, so the buffer past the ROM's end repeats the part above the
// largest power of two: 80 KiB reads as its first 64 KiB, then its last 16 KiB four times. Bank
// numbers masked by the buffer's page count then land where the cartridge's own decoding would
// put them (an MMC1's fixed last bank is the ROM's last bank).
void mirror_into_padding(u8* region, size_t length, size_t region_size) {
  // While the ROM's tail overruns the lower half, the lower half is full, so the walk moves into
  // the upper half. Once the tail fits in a half, that half is filled by recursion and copied
  // above it. A length equal to the region size copies nothing.
  while (length < region_size) {
    const size_t half = region_size / 2;
    if (length <= half) {
      mirror_into_padding(region, length, half);
      std::memcpy(region + half, region, half);
      return;
    }
    region += half;
    length -= half;
    region_size = half;
  }
}

// Throws std::bad_alloc when the memory cannot be had; load_cartridge turns that into a refusal.
LoadedMemory build_memory(const u8* data, const CartridgeHeader& h) {
  LoadedMemory m{};
  const u8* prg_rom = data + h.data_offset;
  // The buffer is zero-filled to the padded size before the copy and the mirroring.
  m.prg.assign(power_of_two_at_least(h.prg_rom_size), 0);
  std::memcpy(m.prg.data(), prg_rom, h.prg_rom_size);
  mirror_into_padding(m.prg.data(), h.prg_rom_size, m.prg.size());

  const u32 chr_ram = h.chr_ram_size + h.chr_nvram_size;
  // CHR ROM sets the pageable length when present, and otherwise the whole CHR RAM does.
  m.chr_length = h.chr_rom_size ? h.chr_rom_size : chr_ram;
  const size_t chr_pow2 = power_of_two_at_least(m.chr_length);
  // Pages are 1 KiB of the padded size, so 8 KiB of CHR RAM gives 8 pages.
  m.chr_pages = u32(chr_pow2 / KiB);
  if (h.chr_rom_size && chr_ram) {
    // Boards with CHR ROM and CHR RAM side by side: the RAM sits past the ROM's window range.
    m.chr.assign(chr_pow2 + chr_ram, 0);
    m.chr_writable_offset = u32(chr_pow2);
    m.chr_writable_length = chr_ram;
  } else {
    m.chr.assign(chr_pow2, 0);
    m.chr_writable_offset = 0;
    // CHR RAM alone is writable from offset 0 over its length, and CHR ROM alone has no writable
    // part.
    m.chr_writable_length = h.chr_rom_size ? 0 : m.chr_length;
  }
  // CHR ROM follows PRG ROM in the file; without CHR ROM this copies zero bytes.
  std::memcpy(m.chr.data(), prg_rom + h.prg_rom_size, h.chr_rom_size);
  return m;
}

void fill_eeprom(EepromRecord& e, u32 size) {
  e.size = u16(size);
  std::memset(e.data, 0xFF, sizeof e.data);
}

void fill_cartridge_state(const CartridgeHeader& h, LoadedMemory&& m) {
  // Destroying and rebuilding cart in place means every field starts from its default before the
  // new buffers are moved in.
  std::destroy_at(&cart);
  std::construct_at(&cart);
  cart.prg = std::move(m.prg);
  cart.prg_size = h.prg_rom_size;
  // PRG pages are 4 KiB units of the padded buffer, not of the ROM size.
  cart.prg_pages = u32(cart.prg.size() / (4 * KiB));
  cart.chr = std::move(m.chr);
  cart.chr_length = m.chr_length;
  cart.chr_pages = m.chr_pages;
  cart.chr_is_ram = h.chr_rom_size == 0;
  cart.chr_writable_offset = m.chr_writable_offset;
  cart.chr_writable_length = m.chr_writable_length;
  cart.header = h;
  cart.board = h.mapper;
  cart.mirroring = h.vertical_mirroring;
  // Both kinds of PRG RAM count, and the VRC7 control write opens work RAM only when this is
  // nonzero.
  cart.wram_size = h.prg_ram_size + h.prg_nvram_size;
  if (h.mapper == 153) std::memset(cart.wram, 0xFF, sizeof cart.wram);
  if (h.mapper == 157) {
    // Board 157 always has a 256-byte main EEPROM plus a second one sized by NVRAM, and boards 16
    // and 159 size their single EEPROM from NVRAM.
    fill_eeprom(cart.eeprom_main, 256);
    if (h.prg_nvram_size) fill_eeprom(cart.eeprom_second, h.prg_nvram_size);
  }
  if ((h.mapper == 16 || h.mapper == 159) && h.prg_nvram_size) fill_eeprom(cart.eeprom_main, h.prg_nvram_size);
  cart.prg_rewritten.assign(cart.prg_pages, 0);
  // A flash board keeps a copy of its PRG as loaded, which prg_as_loaded prefers over the live
  // cart.prg.
  if (prg_is_flash()) cart.prg_image = cart.prg;
}

// ---- Build check -------------------------------------------------------------------------------

bool timing_allowed(const CartridgeHeader& h, bool pal) {
  // NTSC refuses timing 1 and 3, and PAL takes iNES 1.0 images or NES 2.0 timing 1 or 2.
  if (!pal) return h.timing != 1 && h.timing != 3;
  return !h.nes2 || h.timing == 1 || h.timing == 2;
}

}  // namespace

std::span<const CartDbRow> cartridge_database() { return kCartridgeDatabase; }

bool parse_header(const u8* data, size_t length, CartridgeHeader& header) {
  if (data == nullptr || length < kHeaderSize) return false;
  if (std::memcmp(data, "NES\x1A", 4) != 0) return false;
  CartridgeHeader h{};
  const u8 flags6 = data[6];
  const u8 flags7 = data[7];
  // NES 2.0 is marked by byte 7 bits 2-3 reading binary 10.
  h.nes2 = (flags7 & 0x0C) == 0x08;
  // The mapper's low byte comes from the high nibbles of bytes 7 and 6, and NES 2.0 adds bits 8-11
  // from byte 8; byte 8 = 0x15 adds 0x500 and gives submapper 1.
  h.mapper = u16((flags7 & 0xF0) | (flags6 >> 4));
  if (h.nes2) {
    h.mapper = u16(h.mapper | ((data[8] & 0x0F) << 8));
    h.submapper = data[8] >> 4;
  }
  h.vertical_mirroring = flags6 & 1;
  h.battery = (flags6 >> 1) & 1;
  h.trainer = (flags6 >> 2) & 1;
  h.four_screen = (flags6 >> 3) & 1;
  h.console_type = flags7 & 3;
  // A trainer puts 512 bytes between the header and the PRG ROM.
  h.data_offset = kHeaderSize + (h.trainer ? kTrainerSize : 0);
  if (h.nes2) {
    if (!parse_nes2_sizes(data, h)) return false;
  } else {
    parse_ines_sizes(data, h);
  }
  // Fewer than 4 KiB of PRG, including none, is refused.
  if (h.prg_rom_size < 4 * KiB) return false;
  header = h;
  return true;
}

bool identify_cartridge(const u8* data, size_t length, CartridgeHeader& header, std::span<const CartDbRow> database) {
  CartridgeHeader parsed;
  if (!parse_header(data, length, parsed)) return false;
  // The file must reach the start of PRG before sizes are repaired.
  if (length < parsed.data_offset) return false;
  CartridgeHeader h = parsed;
  repair_sizes(data, length, h, database);
  // After repair, the file must hold all of the PRG and CHR ROM; trailing bytes are allowed.
  if (length - h.data_offset < u64(h.prg_rom_size) + h.chr_rom_size) return false;

  const CartDbRow* row = nullptr;
  if (header_takes_database_correction(h)) {
    // The CRC covers PRG and CHR ROM together, without the header or trainer.
    const u32 crc = crc32(data + h.data_offset, size_t(h.prg_rom_size) + h.chr_rom_size);
    row = find_database_row(database, crc, h.mapper);
  }
  if (row)
    apply_database_row(*row, h);
  else
    apply_defaults_without_row(h);
  // This runs after the row so that a stated byte 8 wins on these boards; it takes the raw byte,
  // not a parsed size.
  keep_stated_prg_ram(parsed, data[8], h);
  header = h;
  return true;
}

bool cartridge_supported(const CartridgeHeader& h) {
  if (h.console_type != 0) return false;
  // Timing 3 in NES 2.0 is refused, as are more than 128 KiB of PRG RAM and more than 1 MiB of CHR
  // RAM.
  if (h.nes2 && h.timing == 3) return false;
  if (u64(h.prg_ram_size) + h.prg_nvram_size > 128 * KiB) return false;
  if (u64(h.chr_ram_size) + h.chr_nvram_size > MiB) return false;
  // Board 20 is refused even when it is listed.
  if (!board_listed(h.mapper) || h.mapper == 20) return false;
  // Boards 77 and 119 carry CHR ROM and RAM side by side; board 218 neither.
  if (h.mapper != 77 && h.mapper != 119 && h.mapper != 218) {
    const bool chr_ram = h.chr_ram_size + h.chr_nvram_size != 0;
    // Every other board needs exactly one of CHR ROM and CHR RAM.
    if ((h.chr_rom_size != 0) == chr_ram) return false;
  }
  return board_configuration_supported(h);
}

bool install_cartridge(const u8* data, const CartridgeHeader& header, std::span<char> error) {
  LoadedMemory memory{};
  try {
    // The buffers are built before cart is touched, so an allocation failure leaves the current
    // cartridge in place.
    memory = build_memory(data, header);
  } catch (const std::bad_alloc&) {
    std::snprintf(error.data(), error.size(), "not enough memory to load the cartridge");
    return false;
  }
  fill_cartridge_state(header, std::move(memory));
  // board_reset runs only once cart holds the new header and memory.
  board_reset();
  return true;
}

namespace {

template <class... Args>
bool refuse(std::span<char> error, const char* format, Args... args) {
  // An empty error buffer gets no message, but the result is still false.
  if (!error.empty()) std::snprintf(error.data(), error.size(), format, args...);
  return false;
}

bool refuse_unreadable(const u8* data, size_t length, std::span<char> error) {
  CartridgeHeader h;
  if (length < 4 || std::memcmp(data, "NES\x1A", 4) != 0)
    return refuse(error, "the file is not an NES image: it has no iNES header");
  if (length < kHeaderSize) return refuse(error, "the file is cut short inside its 16-byte header");
  if (!parse_header(data, length, h)) return refuse(error, "the header names no valid ROM sizes");
  // Any other identification failure here is a file shorter than the header's offset plus its ROM
  // sizes.
  const u64 named = u64(h.data_offset) + h.prg_rom_size + h.chr_rom_size;
  return refuse(error, "the file is cut short: its header names %llu bytes, the file holds %zu",
                static_cast<unsigned long long>(named), length);
}

bool refuse_unsupported(const CartridgeHeader& h, std::span<char> error) {
  // Messages follow the order of cartridge_supported's first two checks, and every other refusal,
  // RAM and CHR limits included, names the board and submapper.
  if (h.console_type != 0) return refuse(error, "Vs. System and PlayChoice-10 images are not supported by this build");
  if (h.nes2 && h.timing == 3) return refuse(error, "Dendy timing is not supported by this build");
  return refuse(error, "board %u (submapper %u) is not supported by this build", unsigned(h.mapper),
                unsigned(h.submapper));
}

bool check_cartridge(const u8* data, size_t length, std::span<const CartDbRow> database, CartridgeHeader& header,
                     std::span<char> error) {
  // The error starts empty so that a success leaves no stale message.
  if (!error.empty()) error[0] = '\0';
  if (!identify_cartridge(data, length, header, database)) return refuse_unreadable(data, length, error);
  if (!cartridge_supported(header)) return refuse_unsupported(header, error);
  return true;
}

}  // namespace

bool cartridge_acceptable(const u8* data, size_t length, std::span<char> error) {
  CartridgeHeader h;
  return check_cartridge(data, length, cartridge_database(), h, error);
}

bool load_cartridge(const u8* data, size_t length, std::span<const CartDbRow> database, std::span<char> error) {
  CartridgeHeader h;
  // Installation runs only after the check passes.
  return check_cartridge(data, length, database, h, error) && install_cartridge(data, h, error);
}

std::span<const u8> prg_as_loaded() {
  // Flash boards return the image as loaded and other boards the live PRG; prg_size trims off the
  // power-of-two padding.
  const std::vector<u8>& rom = cart.prg_image.empty() ? cart.prg : cart.prg_image;
  return {rom.data(), cart.prg_size};
}

u32 prg_rom_hash() {
  const std::span<const u8> rom = prg_as_loaded();
  return fnv1a32(rom.data(), rom.size());
}

u32 metadata_fingerprint(const CartridgeHeader& h, u8 nes2, u8 timing) {
  // Fifteen header values are folded in order with FNV-1a, and nes2 and timing come from the
  // caller so that several forms can be tried.
  const u32 values[] = {
      h.prg_rom_size, h.chr_rom_size, h.prg_ram_size, h.prg_nvram_size, h.chr_ram_size,       h.chr_nvram_size,
      h.mapper,       h.submapper,    nes2,           h.four_screen,    h.vertical_mirroring, h.battery,
      h.trainer,      timing,         h.console_type};
  u32 fp = kFnvOffsetBasis;
  for (u32 v : values) fp = fnv1a32_u32(fp, v);
  return fp;
}

bool metadata_fingerprint_matches(u32 expected, bool pal) {
  const CartridgeHeader& h = cart.header;
  if (!timing_allowed(h, pal)) return false;
  struct Candidate {
    u8 nes2, timing;
  };
  // The candidates are iNES 1.0, NES 2.0 with the console's own timing, and NES 2.0 with timing 2;
  // board 71 tries only the form its header has.
  const Candidate candidates[] = {{0, 0}, {1, u8(pal ? 1 : 0)}, {1, 2}};
  for (const Candidate& c : candidates) {
    if (h.mapper == 71 && c.nes2 != h.nes2) continue;
    if (metadata_fingerprint(h, c.nes2, c.timing) == expected) return true;
  }
  return false;
}

SaveRegionLayout save_region_layout(int region) {
  SaveRegionLayout layout{};
  const CartridgeHeader& h = cart.header;
  switch (current_board().save) {
    case SaveRegions::eeprom:
      if (region == 0) layout.pieces[0] = {cart.eeprom_main.data, cart.eeprom_main.size};
      return layout;
    case SaveRegions::datach:
      if (region == 0) layout.pieces[0] = {cart.eeprom_second.data, cart.eeprom_second.size};
      if (region == 1) layout.pieces[0] = {cart.eeprom_main.data, cart.eeprom_main.size};
      return layout;
    case SaveRegions::flash_prg:
      // Flash boards save their whole PRG ROM, and only when the PRG really is flash.
      if (region == 0 && prg_is_flash()) layout.pieces[0] = {cart.prg.data(), cart.prg_size};
      return layout;
    case SaveRegions::work_ram: break;
  }
  // Work RAM boards have only region 0.
  if (region != 0) return layout;
  // Battery-backed work RAM follows the volatile part, so the save starts at prg_ram_size; CHR
  // NVRAM likewise follows CHR RAM.
  layout.pieces[0] = {cart.wram + h.prg_ram_size, h.prg_nvram_size};
  if (h.chr_nvram_size) layout.pieces[1] = {cart.chr.data() + h.chr_ram_size, h.chr_nvram_size};
  layout.pieces[2] = {cart.internal_ram, battery_internal_ram_size()};
  return layout;
}

}  // namespace tw
