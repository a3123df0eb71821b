#include "cart/mapper.h"

#include <cstdlib>
#include <cstring>

#include "cart/boards/discrete.h"
#include "cart/boards/mmc1.h"
#include "cart/boards/mmc2_mmc4.h"
#include "cart/boards/mmc3.h"
#include "cart/boards/mmc5.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "core/field_table.h"
#include "core/hashes.h"
#include "core/machine.h"
#include "ppu/ppu.h"

namespace tw {

namespace {

bool board_watches_ppu_bus(u16 board) {
  switch (board) {
    case 1: case 4: case 48: case 64: case 96: case 118: case 119: case 153: case 155: case 157:
    case 158:
      return true;
    default:
      return false;
  }
}

// Konami VRC2 boards have no IRQ counter: board 22 always, 23 and 25 when submapper 3 says so.
bool board_is_vrc2(u16 board, u8 submapper) {
  return board == 22 || ((board == 23 || board == 25) && submapper == 3);
}

bool board_counts_cpu_cycles(u16 board, u8 submapper) {
  switch (board) {
    case 5: case 16: case 18: case 19: case 24: case 26: case 40: case 48: case 64: case 65: case 67:
    case 69: case 73: case 85: case 153: case 157: case 158: case 159:
      return true;
    case 21: case 23: case 25:
      return !board_is_vrc2(board, submapper);
    default:
      return false;
  }
}

// Boards whose EEPROM stands where other boards have work RAM.
bool board_has_eeprom(u16 board) { return board == 16 || board == 157 || board == 159; }

bool board_hashes_pattern_latch(u16 board) { return board == 9 || board == 10 || board == 96; }

bool board_hashes_vrc_fields(u16 board) {
  switch (board) {
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67: case 73:
    case 80: case 82: case 85: case 153: case 157: case 159: case 207: case 552:
      return true;
    default:
      return false;
  }
}

bool board_dumps_vrc_fields(u16 board) {
  switch (board) {
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67: case 73:
    case 85: case 153: case 157: case 159:
      return true;
    default:
      return false;
  }
}

bool board_hashes_eeproms(u16 board) {
  return board == 16 || board == 153 || board == 157 || board == 159;
}

u32 prg_page_mask() { return cart.prg_pages - 1; }
u32 chr_page_mask() { return cart.chr_pages - 1; }

// Bank numbers past the buffer wrap by the power-of-two page count; on a ROM whose size is not a
// power of two they may land in the buffer's padding, which repeats the ROM as the cartridge's
// address decoding does (cart_image.cpp).
void map_prg_pages(u32 first_window, u32 count, u32 first_page) {
  for (u32 i = 0; i < count; ++i)
    cart.prg_off[first_window + i] = ((first_page + i) & prg_page_mask()) << 12;
}

void map_chr_pages(u32 first_window, u32 count, u32 first_page) {
  for (u32 i = 0; i < count; ++i)
    cart.chr_off[first_window + i] = ((first_page + i) & chr_page_mask()) << 10;
}

// An empty cartridge answers nothing, so a console powered on before any load reads open bus.
void close_prg_windows() {
  for (u32& entry : cart.prg_off) entry = kPrgOpen;
}

void board_power_on() {
  if (cart.prg.empty()) {
    close_prg_windows();
    return;
  }
  switch (cart.board) {
    case 0: case 2: case 3: case 7: case 13: case 34: case 66: case 94: discrete_power_on(); break;
    case 1: case 155: mmc1_power_on(); break;
    case 4: case 118: case 119: mmc3_power_on(); break;
    case 5: mmc5_power_on(); break;
    case 9: case 10: mmc2_mmc4_power_on(); break;
    default: break;
  }
}

void reset_work_ram() {
  const bool has_nvram = cart.header.prg_nvram_size != 0;
  const size_t volatile_part = has_nvram ? cart.header.prg_ram_size : sizeof cart.wram;
  std::memset(cart.wram, 0, volatile_part < sizeof cart.wram ? volatile_part : sizeof cart.wram);
  const u8 present = cart.wram_size != 0 && !board_has_eeprom(cart.board);
  cart.wram_enabled = cart.wram_readable = cart.wram_writable = present;
  cart.wram_offset = 0;
}

void reset_eeprom_lines(EepromRecord& e) {
  e.scl = e.sda = e.pull = e.state = e.next_state = e.bit_count = e.shift = e.address = 0;
  std::memset(e.page_buffer, 0, sizeof e.page_buffer);
  e.valid_mask = e.page_base = e.ack_phase = 0;
  e.write_time = 0;
}

u32 wram_index(u16 address) {
  return ((address & 0x1FFFu) + cart.wram_offset) % cart.wram_size;
}

bool wram_window_read(u16 address, u8& value) {
  if (address < 0x6000 || !cart.wram_enabled || !cart.wram_readable || cart.wram_size == 0)
    return false;
  value = cart.wram[wram_index(address)];
  return true;
}

void wram_window_write(u16 address, u8 value) {
  if (address < 0x6000 || address >= 0x8000) return;
  if (!cart.wram_enabled || !cart.wram_writable || cart.wram_size == 0) return;
  cart.wram[wram_index(address)] = value;
}

// Board registers and ports in $4020-$7FFF; true when the board answered.
bool board_read(u16 address, u8& value) {
  switch (cart.board) {
    case 5: return mmc5_read(address, value);
    default: return false;
  }
}

// Boards whose registers fill $8000-$FFFF and nothing below.
bool prg_space_register_write(void (*write)(u16, u8), u16 address, u8 value) {
  if (address < 0x8000) return false;
  write(address, value);
  return true;
}

// Board registers; true when the board claimed the write.
bool board_write(u16 address, u8 value) {
  switch (cart.board) {
    case 1: case 155: return prg_space_register_write(mmc1_write, address, value);
    case 2: case 3: case 7: case 13: case 34: case 66: case 94:
      return prg_space_register_write(discrete_write, address, value);
    case 4: case 118: case 119: return prg_space_register_write(mmc3_write, address, value);
    case 5: return mmc5_write(address, value);
    case 9: case 10: return prg_space_register_write(mmc2_mmc4_write, address, value);
    default: return false;
  }
}

u32 wram_prg_window_index(u32 entry, u16 address) {
  return ((entry & 0x1FFFFu) + (address & 0xFFFu)) & (kWorkRamCapacity - 1);
}

u16 mirroring_page(u16 address) {
  switch (cart.mirroring) {
    case 0: return (address >> 1) & 0x400;  // PPU A11
    case 1: return address & 0x400;         // PPU A10
    case 2: return 0;
    default: return 0x400;
  }
}

// MMC5 among them: its nametable map picks the RAM page per quadrant.
bool board_drives_ciram_a10(u16 board) {
  switch (board) {
    case 5: case 19: case 24: case 26: case 95: case 118: case 158: case 207:
      return true;
    default:
      return false;
  }
}

// MMC1 in 4 KiB CHR mode with more than 256 KiB PRG takes PRG A18 from whichever CHR register
// the PPU is fetching through; board 153 does the same from the low bit of its CHR registers.
bool prg_follows_ppu_fetches() {
  const auto& r = cart.regs;
  switch (cart.board) {
    case 1: case 155:
      return cart.prg_size > 256 * 1024 && (r.ctrl & 0x10) && ((r.chr0 ^ r.chr1) & 0x10);
    case 153: {
      const u8 bit = r.reg[0] & 1;
      return cart.prg_size > 256 * 1024 &&
             ((r.reg[1] & 1) != bit || (r.reg[2] & 1) != bit || (r.reg[3] & 1) != bit);
    }
    default:
      return false;
  }
}

bool mmc3_trace_enabled() {
  static const bool enabled = std::getenv("CYC_MMC3_TRACE") != nullptr;
  return enabled;
}

bool board_traces_a12_counter(u16 board) {
  return board == 4 || board == 118 || board == 119 || board == 48;
}

void clock_a12_counter(u16 ppu_address) {
  auto& r = cart.regs;
  if (r.irq_counter == 0 || r.irq_reload)
    r.irq_counter = r.irq_latch;
  else
    --r.irq_counter;
  r.irq_reload = 0;
  if (r.irq_counter == 0 && r.irq_enable) r.irq_out = 1;
  if (board_traces_a12_counter(cart.board) && mmc3_trace_enabled())
    std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", frame.frames,
                 unsigned(ppu_scanline()), unsigned(ppu_dot()), r.irq_counter, r.irq_out,
                 ppu_address);
}

void clock_vrc_counter() {
  auto& r = cart.regs;
  if (r.irq_counter == 0xFF) {
    r.irq_counter = r.irq_latch;
    r.irq_out = 1;
  } else {
    ++r.irq_counter;
  }
}

u32 chr_index(u16 address) {
  u32 offset = cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu);
  if (cart.chr_is_ram) offset %= cart.chr_length;
  return offset;
}

}  // namespace

// --- Reset, hash, state text --------------------------------------------------------------------

u32 battery_internal_ram_size() {
  const CartridgeHeader& h = cart.header;
  if (cart.board == 5 && (h.battery || h.prg_nvram_size)) return sizeof cart.internal_ram;
  if (cart.board == 19 && (h.battery || h.submapper == 1)) return 128;
  return 0;
}

void board_reset() {
  cart.regs = {};
  // A save file loaded before power-on must not be wiped by it.
  const CartridgeHeader& h = cart.header;
  if (!h.battery && h.prg_nvram_size == 0 && battery_internal_ram_size() == 0)
    std::memset(cart.internal_ram, 0, sizeof cart.internal_ram);
  std::memset(cart.chr_writable, cart.chr_is_ram, sizeof cart.chr_writable);
  std::memset(cart.prg_off, 0, sizeof cart.prg_off);
  std::memset(cart.chr_off, 0, sizeof cart.chr_off);
  cart.chr_ciram = 0;
  cart.watches_ppu_bus = board_watches_ppu_bus(cart.board);
  cart.cpu_clock = board_counts_cpu_cycles(cart.board, cart.header.submapper);
  cart.mirroring = cart.header.vertical_mirroring;
  reset_work_ram();
  reset_eeprom_lines(cart.eeprom_main);
  reset_eeprom_lines(cart.eeprom_second);
  board_power_on();
}

u64 board_hash_step(u64 h) {
  u64 b = horner_field_values(kCartWindowFields, &cart);
  b = horner_field_values(kCommonRegisterFields, &cart.regs, b);
  if (board_hashes_pattern_latch(cart.board))
    b = horner_field_values(kPatternLatchFields, &cart.regs, b);
  if (board_hashes_vrc_fields(cart.board)) b = horner_field_values(kVrcFields, &cart.regs, b);
  if (cart.board == 5) b = horner_field_values(kMmc5Fields, &cart.regs.mmc5, b);
  if (board_hashes_eeproms(cart.board)) {
    b = horner_bytes(&cart.eeprom_main, sizeof cart.eeprom_main, b);
    b = horner_bytes(&cart.eeprom_second, sizeof cart.eeprom_second, b);
  }
  return combine(h, b);
}

void write_board_state_lines(std::FILE* out) {
  if (board_dumps_vrc_fields(cart.board)) write_field_lines(out, "cart.", kVrcFields, &cart.regs);
  if (cart.board == 9 || cart.board == 10)
    write_field_lines(out, "cart.", kPatternLatchFields, &cart.regs);
  write_field_lines(out, "cart.", kCartWindowFields, &cart);
  write_field_lines(out, "cart.", kCommonRegisterFields, &cart.regs);
}

// --- CPU side ---------------------------------------------------------------------------------

bool cart_read(u16 address, u8& value) {
  if (board_read(address, value)) return true;
  return wram_window_read(address, value);
}

bool prg_window_read(u16 address, u8& value) {
  const u32 entry = cart.prg_off[(address >> 12) & 7];
  if (entry & kPrgOpen) return false;
  if (entry & kPrgWram)
    value = cart.wram[wram_prg_window_index(entry, address)];
  else
    value = cart.prg[entry + (address & 0xFFFu)];
  return true;
}

void cart_read_notify(u16 address, u8 value) {
  switch (cart.board) {
    case 5: mmc5_read_notify(address, value); break;
    default: break;
  }
}

void cart_write(u16 address, u8 value) {
  if (board_write(address, value)) return;
  wram_window_write(address, value);
}

void cart_cpu_cycle() {
  switch (cart.board) {
    case 5: mmc5_cpu_cycle(); break;
    default: break;
  }
}

bool cart_irq() {
  switch (cart.board) {
    case 5: return mmc5_irq();
    default: return cart.regs.irq_out != 0;
  }
}

int cart_peek(u16 address) {
  if (address < 0x2000) return hw.ram[address & 0x7FF];
  if (address >= 0x8000) {
    u8 value = 0;
    return prg_window_read(address, value) ? value : -1;
  }
  if (address < 0x6000) return -1;
  if (cart.board == 20) return cart.wram[address - 0x6000];
  if (!cart.wram_enabled || cart.wram_size == 0) return -1;
  return cart.wram[wram_index(address)];
}

u32 prg_page_of(u16 address) { return cart.prg_off[(address >> 12) & 7] >> 12; }

bool mapped_to_prg_rom(u16 address) {
  return address >= 0x8000 && (cart.prg_off[(address >> 12) & 7] & (kPrgWram | kPrgOpen)) == 0;
}

bool native_prg_mapping_valid(u16 address) {
  return mapped_to_prg_rom(address) && !prg_follows_ppu_fetches();
}

// --- PPU side ---------------------------------------------------------------------------------

void cart_ppu_bus(u16 address) {
  switch (cart.board) {
    case 1: case 155: mmc1_ppu_bus(address); break;
    case 4: case 118: case 119: a12_counter_watch(address); break;
    default: break;
  }
}

u8 cart_pattern_fetch(u16 address) {
  switch (cart.board) {
    case 5: return mmc5_pattern_fetch(address);
    case 9: case 10: mmc2_mmc4_note_fetch(address); break;
    default: break;
  }
  if (cart.chr.empty()) return 0;
  return cart.chr[chr_index(address)];
}

void cart_pattern_write(u16 address, u8 value) {
  if (!cart.chr_writable[(address >> 10) & 7] || cart.chr.empty()) return;
  cart.chr[chr_index(address)] = value;
}

int ciram_pattern_index(u16 address) {
  const u32 window = (address >> 10) & 7;
  if (!((cart.chr_ciram >> window) & 1)) return -1;
  return int((cart.chr_off[window] | (address & 0x3FFu)) & 0xFFFu);
}

void cart_pattern_fetch_done(u8 strobe) {
  switch (cart.board) {
    case 5: mmc5_fetch_done(strobe); break;
    case 9: case 10: mmc2_mmc4_fetch_done(strobe); break;
    default: break;
  }
}

void cart_ppu_data_read() {
  switch (cart.board) {
    default: break;
  }
}

bool cart_nametable_read(u16 address, u8 strobe, u8& value) {
  switch (cart.board) {
    case 5: return mmc5_nametable_read(address, strobe, value);
    default: return false;
  }
}

bool cart_nametable_write(u16 address, u8 value) {
  switch (cart.board) {
    case 5: return mmc5_nametable_write(address, value);
    default: return false;
  }
}

u16 cart_nametable_page(u16 address) {
  switch (cart.board) {
    case 5: return mmc5_nametable_page(address);
    case 118: return txsrom_nametable_page(address);
    default: return mirroring_page(address);
  }
}

u16 nametable_address(u16 address) {
  u16 page;
  if (board_drives_ciram_a10(cart.board))
    page = cart_nametable_page(address);
  else if (cart.header.four_screen)
    page = address & 0xC00;
  else
    page = mirroring_page(address);
  return u16(page | (address & 0x3FF));
}

// --- Bank helpers -------------------------------------------------------------------------------

void set_prg_32k(u32 bank) { map_prg_pages(0, 8, bank * 8); }
void set_prg_16k(u32 slot, u32 bank) { map_prg_pages((slot & 1) * 4, 4, bank * 4); }
void set_prg_8k(u32 slot, u32 bank) { map_prg_pages((slot & 3) * 2, 2, bank * 2); }
void set_prg_4k(u32 slot, u32 bank) { map_prg_pages(slot & 7, 1, bank); }

void set_prg_8k_wram(u32 slot, u32 wram_offset) {
  const u32 window = (slot & 3) * 2;
  cart.prg_off[window] = kPrgWram | (wram_offset & 0x1FFFFu);
  cart.prg_off[window + 1] = kPrgWram | ((wram_offset + 0x1000) & 0x1FFFFu);
}

void set_prg_8k_open(u32 slot) {
  const u32 window = (slot & 3) * 2;
  cart.prg_off[window] = cart.prg_off[window + 1] = kPrgOpen;
}

u32 last_prg_bank(u32 bank_bytes) { return cart.prg_size ? (cart.prg_size - 1) / bank_bytes : 0; }

void set_chr_8k(u32 bank) { map_chr_pages(0, 8, bank * 8); }
void set_chr_4k(u32 slot, u32 bank) { map_chr_pages((slot & 1) * 4, 4, bank * 4); }
void set_chr_2k(u32 slot, u32 bank) { map_chr_pages((slot & 3) * 2, 2, bank * 2); }
void set_chr_1k(u32 slot, u32 bank) { map_chr_pages(slot & 7, 1, bank); }

u8 bus_conflict(u16 address, u8 value) {
  u8 rom = hw.data_bus;
  prg_window_read(address, rom);
  return value & rom;
}

// --- Shared interrupt counters ------------------------------------------------------------------

void a12_counter_watch(u16 ppu_address) {
  auto& r = cart.regs;
  const bool a12 = (ppu_address & 0x1000) != 0;
  if (a12 && !r.a12) {
    r.a12 = 1;
    if (hw.cycles - r.a12_low_cycle >= 3) clock_a12_counter(ppu_address);
  } else if (!a12 && r.a12) {
    r.a12_low_cycle = hw.cycles;
    r.a12 = 0;
  }
}

void vrc_irq_cpu_cycle() {
  auto& r = cart.regs;
  if (!r.irq_enable || hw.cycles == r.last_write_cycle) return;
  if (r.irq_mode & 4) {
    clock_vrc_counter();
    return;
  }
  if (r.irq_prescaler - 3 > 0) {
    r.irq_prescaler = i16(r.irq_prescaler - 3);
  } else {
    r.irq_prescaler = i16(r.irq_prescaler + 338);
    clock_vrc_counter();
  }
}

}  // namespace tw
