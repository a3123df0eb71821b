/*
 * Emulates the MMC5 from the state in cart.regs.mmc5. CPU writes to $5000-$5FFF set PRG, CHR,
 * ExRAM, split, IRQ and timer registers, and PRG and CHR register writes rebuild the shared bank
 * windows. Every PPU fetch passes through note_fetch, which takes three reads of one nametable
 * address as the start of a line and counts fetches after it. That count then decides whether a
 * fetch is background or sprite, which CHR set answers, and whether the split or extended
 * attributes replace the data. A frame ends when the NMI vector is read, when rendering is
 * switched on, after 240 lines, or after three CPU cycles without a fetch.
 */
#include "cart/boards/mmc5.h"

#include <cstdio>
#include <cstdlib>

#include "base/console.h"
#include "cart/boards/mmc5_audio.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u32 kBank8k = 8 * KiB;
// Negative, so it never matches a real byte offset.
constexpr i64 kNoChip = -1;

// The line's fetches 128-159 are the sprite pattern fetches.
constexpr u16 kSpriteFetchesBegin = 128;
constexpr u16 kSpriteFetchesEnd = 160;
// start_line ends the frame when the line count reaches this, and split_y wraps from 239 to 0.
constexpr u8 kLinesPerFrame = 240;
// CPU cycles without a PPU read after which rendering has stopped.
constexpr u8 kIdleCyclesToLeaveFrame = 3;

Mmc5State& state() { return cart.regs.mmc5; }

bool trace_enabled() {
  // Read once; with CYC_MMC5_TRACE set, every counted fetch is printed to stderr.
  static const bool enabled = std::getenv("CYC_MMC5_TRACE") != nullptr;
  return enabled;
}

// --- PRG and work RAM -----------------------------------------------------------------------------

// Byte offset of work RAM bank `bank` in cart.wram, or kNoChip when no chip answers.
i64 ram_bank_offset(u8 bank) {
  const u32 volatile_bytes = cart.header.prg_ram_size;
  const u32 battery_bytes = cart.header.prg_nvram_size;
  if (cart.wram_size == 0) return kNoChip;
  const u32 within_chip = (bank & 3) * kBank8k;
  // With both chips present, bit 2 selects the volatile chip and the battery chip sits after it;
  // each wraps bits 0-1 within itself. For 8 KiB + 8 KiB, bank 5 gives 0 and bank 1 gives 8192.
  if (volatile_bytes && battery_bytes) {
    if (bank & 4) return within_chip % volatile_bytes;
    return volatile_bytes + within_chip % battery_bytes;
  }
  // Otherwise the total size decides. 8 KiB answers only banks 0-3, 16 KiB puts banks 4-7 in its
  // second half, and 32 KiB answers banks 0-3 separately. Other sizes wrap the low four bits, e.g.
  // 64 KiB and bank 9 give 8 KiB.
  switch (cart.wram_size) {
    case 8 * KiB: return (bank & 4) ? kNoChip : 0;
    case 16 * KiB: return (bank & 4) ? kBank8k : 0;
    case 32 * KiB: return (bank & 4) ? kNoChip : within_chip;
    default: return i64(((bank & 0xFu) * kBank8k) % cart.wram_size);
  }
}

void map_ram_bank(u32 slot, u8 bank) {
  const i64 offset = ram_bank_offset(bank);
  if (offset == kNoChip)
    set_prg_8k_open(slot);
  else
    set_prg_8k_wram(slot, u32(offset));
}

// Bit 7 of the register chooses ROM; `rom_only` registers ignore it.
void map_8k(u32 slot, u8 value, bool rom_only = false) {
  // Bit 7 clear maps work RAM with the whole value as the bank; ROM drops bit 7, so 0x83 maps ROM
  // bank 3.
  if (rom_only || (value & 0x80))
    set_prg_8k(slot, value & 0x7F);
  else
    map_ram_bank(slot, value);
}

void map_16k(u32 first_slot, u8 value, bool rom_only = false) {
  // 16 KiB halves ignore bit 0: 0x85 maps 0x84, then 0x85.
  const u8 even = value & 0xFE;
  map_8k(first_slot, even, rom_only);
  map_8k(first_slot + 1, u8(even | 1), rom_only);
}

void update_work_ram_window() {
  // $5113 alone selects the $6000-$7FFF window; with no chip the window is disabled.
  const i64 offset = ram_bank_offset(state().prg_reg[0]);
  cart.wram_enabled = offset != kNoChip;
  cart.wram_offset = offset == kNoChip ? 0 : u32(offset);
}

void update_prg() {
  const u8* p = state().prg_reg;  // $5113-$5117
  switch (state().prg_mode) {
    case 0:
      // One 32 KiB ROM bank from $5117 with its low two bits cleared: 0x8F gives banks 12-15.
      for (u32 slot = 0; slot < 4; ++slot) set_prg_8k(slot, (p[4] & 0x7C) + slot);
      break;
    case 1:
      map_16k(0, p[2]);
      // In every mode the $E000 slot comes from $5117 as ROM, so the vectors never read work RAM.
      map_16k(2, p[4], true);
      break;
    case 2:
      map_16k(0, p[2]);
      map_8k(2, p[3]);
      map_8k(3, p[4], true);
      break;
    default:
      map_8k(0, p[1]);
      map_8k(1, p[2]);
      map_8k(2, p[3]);
      map_8k(3, p[4], true);
      break;
  }
  // $5113 writes also arrive here, which keeps the $6000 window current.
  update_work_ram_window();
}

// Writes need $5102 = 2 and $5103 = 1; power-on sets 1 and 2, so the RAM starts locked.
void update_ram_protect() { cart.wram_writable = state().ram_protect1 == 2 && state().ram_protect2 == 1; }

void write_prg_window(u16 address, u8 value) {
  // Only slots whose entry carries kPrgWram take the write: the low 17 bits plus the offset in the
  // 4 KiB page index cart.wram.
  const u32 entry = cart.prg_off[(address >> 12) & 7];
  if (!(entry & kPrgWram) || !cart.wram_writable) return;
  cart.wram[((entry & 0x1FFFFu) + (address & 0xFFFu)) & (kWorkRamCapacity - 1)] = value;
}

// --- CHR -------------------------------------------------------------------------------------------

bool rendering() { return (state().ppu_mask & 0x18) != 0; }
bool tall_sprites() { return (state().ppu_ctrl & 0x20) != 0; }
// The mode is masked again so that a damaged state image cannot shift out of range.
u32 chr_mode() { return state().chr_mode & 3u; }
// Number of 1 KiB windows one register covers: 8 in mode 0, 4 in mode 1, 1 in mode 3.
u32 windows_per_bank() { return 8u >> chr_mode(); }

u32 page_from(u32 index, u32 window) {
  const u32 s = windows_per_bank();
  // Keeps the register's bits above the bank size and takes the window's place inside the bank.
  // With 4 windows per bank, register 0x14 and window 6 give 0x16.
  return (state().chr_reg[index] & ~(s - 1)) | (window & (s - 1));
}

// The last register of each bank's group serves it, so mode 0 uses index 7 for all windows.
u32 sprite_set_page(u32 window) { return page_from(window | (windows_per_bank() - 1), window); }

u32 background_set_page(u32 window) {
  // The background set $5128-$512B repeats every 4 KiB; in mode 1 every window uses index 11.
  const u32 index = (window & 3) | ((windows_per_bank() - 1) & 3) | 8;
  return page_from(index, window);
}

// Outside rendering the set written last answers (with 8x16 sprites; 8x8 uses the first set).
u32 idle_set_page(u32 window) {
  if (tall_sprites() && state().chr_last_bg) return background_set_page(window);
  return sprite_set_page(window);
}

void update_chr_windows() {
  for (u32 w = 0; w < 8; ++w) set_chr_1k(w, idle_set_page(w));
}

void write_chr_register(u32 index, u8 value) {
  auto& m = state();
  // Stored as 1 KiB pages: shifting by 3 - mode turns a bank into its first page, with chr_upper
  // as bits 8-9. Mode 1 and value 5 give 20.
  m.chr_reg[index] = u16((((m.chr_upper << 8) | value) << (3 - chr_mode())) & 0x3FF);
  m.chr_last_bg = index >= 8;
  update_chr_windows();
}

// --- Line detector -----------------------------------------------------------------------------

bool background_fetch_in_frame() {
  const auto& m = state();
  if (!rendering() || !m.in_frame) return false;
  // Fetches before 128 and from 160 on are background fetches, including the next line's first two
  // tiles.
  return m.fetch_count < kSpriteFetchesBegin || m.fetch_count >= kSpriteFetchesEnd;
}

// The first two tiles of a line are fetched at the end of the line before.
u32 tile_column() {
  const u16 n = state().fetch_count;
  // Four fetches per tile. Fetch 8 is column 4, since columns 0-1 came at the end of the line
  // before; fetch 160 is column 0.
  if (n < kSpriteFetchesBegin) return (n / 4u + 2) & 31;
  return ((n - kSpriteFetchesEnd) / 4u) & 31;
}

bool in_split_region() {
  const auto& m = state();
  // Needs $5200 bit 7 and ExRAM mode 0 or 1. Bit 6 picks the right side and bits 0-4 the edge, so
  // 0xC8 splits columns 8-31.
  if (!(m.split_ctrl & 0x80) || m.exram_mode > 1) return false;
  const u32 edge = m.split_ctrl & 0x1F;
  return (m.split_ctrl & 0x40) ? tile_column() >= edge : tile_column() < edge;
}

bool split_fetch() { return background_fetch_in_frame() && in_split_region(); }

void end_frame() {
  auto& m = state();
  m.in_frame = 0;
  m.irq_pending = 0;
  m.scanline = 0;
  // The next frame's first line must be found by fetches of that frame alone, not by joining
  // this frame's last dummy fetches to the next one's first.
  m.repeats = 0;
}

void start_line() {
  auto& m = state();
  m.fetch_count = 0;
  if (!m.in_frame) {
    m.in_frame = 1;
    m.irq_pending = 0;
    m.scanline = 0;
    m.split_y = m.split_scroll;
  } else {
    m.split_y = m.split_y == kLinesPerFrame - 1 ? 0 : u8(m.split_y + 1);
    if (++m.scanline == kLinesPerFrame) {
      end_frame();
      return;
    }
  }
  // A compare value of 0 never fires; $5203 = 32 fires at the 33rd detected line.
  if (m.irq_compare != 0 && m.irq_compare == m.scanline) m.irq_pending = 1;
}

bool is_nametable_fetch(u16 address) { return (address & 0xF000) == 0x2000; }

void trace_fetch(u16 address) {
  const auto& m = state();
  std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", address, m.fetch_count,
               m.scanline, m.in_frame, m.repeats, unsigned(split_fetch()), m.split_y,
               unsigned(is_nametable_fetch(address)));
}

// Three reads of one nametable address in a row are the two dummy fetches at the end of a line
// and the first fetch of the next.
void note_fetch(u16 address) {
  auto& m = state();
  m.idle_cycles = 0;
  // Each fetch is counted once, until mmc5_fetch_done reopens the gate.
  if (m.fetch_gate) return;
  m.fetch_gate = 1;
  const bool nametable = is_nametable_fetch(address);
  if (nametable && address == m.last_fetch_addr)
    m.repeats = u8(m.repeats < 0xFF ? m.repeats + 1 : m.repeats);
  else
    m.repeats = nametable ? 1 : 0;
  m.last_fetch_addr = address;
  if (m.fetch_count < 0xFFFF) ++m.fetch_count;
  // The test is equality, so a longer run starts just one line.
  if (m.repeats == 3) start_line();
  if (trace_enabled()) trace_fetch(address);
}

void reset_line_detector() {
  // No nametable address equals 0xFFFF, so the next run starts fresh at 1.
  state().last_fetch_addr = 0xFFFF;
  end_frame();
}

// --- Nametables ----------------------------------------------------------------------------------

u8 quadrant_source(u16 address) {
  const u32 quadrant = (address >> 10) & 3;
  // $5105 has two bits per quadrant, lowest for $2000: 0 and 1 are nametable RAM pages, 2 is ExRAM
  // and 3 is fill. 0x44 puts $2400 and $2C00 on page 1.
  return (state().nametable_map >> (2 * quadrant)) & 3;
}

bool is_attribute(u16 address) { return (address & 0x3FF) >= 0x3C0; }
// Repeats a 2-bit palette into all four quadrants: 2 gives 0xAA.
u8 spread_attribute(u32 bits) { return u8((bits & 3) * 0x55); }

u8 split_tile() {
  auto& m = state();
  // Row split_y / 8, 32 tiles per row: split_y 17 and column 5 read index 69.
  m.split_tile = cart.internal_ram[((m.split_y >> 3) << 5) | tile_column()];
  return m.split_tile;
}

u8 split_attribute() {
  const u8 y = state().split_y;
  const u32 column = tile_column();
  const u8 bits = cart.internal_ram[0x3C0 + ((y >> 5) << 3) + (column >> 2)];
  // The byte at $3C0 + (y / 32) * 8 + column / 4 is shifted by 4 for the lower half and by 2 for
  // odd column pairs.
  return spread_attribute(bits >> (((y & 0x10) >> 2) | (column & 2)));
}

// Split and extended-attribute substitutions of a background fetch; true when one applied.
bool substitute_nametable_read(u16 address, u8& value) {
  auto& m = state();
  if (!background_fetch_in_frame()) return false;
  if (in_split_region()) {
    value = is_attribute(address) ? split_attribute() : split_tile();
    return true;
  }
  // In extended-attribute mode the tile fetch records its ExRAM byte and returns false, so the
  // tile number still comes from the mapped nametable. The attribute fetch spreads the top two
  // bits, and fetch_page uses the low six.
  if (m.exram_mode != 1) return false;
  if (is_attribute(address)) {
    value = spread_attribute(m.exram_attr >> 6);
    return true;
  }
  m.exram_attr = cart.internal_ram[address & 0x3FF];
  return false;
}

// --- Pattern fetches ---------------------------------------------------------------------------

u32 fetch_page(u16 address) {
  const auto& m = state();
  const u32 window = (address >> 10) & 7;
  const u32 quarter = (address >> 10) & 3;
  if (background_fetch_in_frame()) {
    // $5202 picks a 4 KiB bank of four 1 KiB pages.
    if (in_split_region()) return (u32(m.split_bank) << 2) | quarter;
    // With upper 1 and attribute 0x05, page is (0x45 << 2) | quarter.
    if (m.exram_mode == 1) return (((u32(m.chr_upper) << 6) | (m.exram_attr & 0x3F)) << 2) | quarter;
    return tall_sprites() ? background_set_page(window) : sprite_set_page(window);
  }
  // Inside a rendered frame every other fetch is a sprite fetch.
  if (m.in_frame && rendering()) return sprite_set_page(window);
  return idle_set_page(window);
}

// The split has its own vertical scroll, so its tile rows come from the split's Y.
u16 fetch_row_bits(u16 address) {
  if (!split_fetch()) return address & 0x3FF;
  // Keeps the tile and plane bits, but the fine row comes from split_y.
  return u16((address & 0x3F8) | (state().split_y & 7));
}

// --- Registers -----------------------------------------------------------------------------------

void pcm_input(u8 value) {
  auto& m = state();
  // A nonzero byte sets the level and clears the PCM IRQ; zero raises it and leaves the level as
  // it was.
  if (value) {
    m.pcm_level = value;
    m.pcm_irq = 0;
  } else {
    m.pcm_irq = 1;
  }
}

void write_ppu_register(u16 address, u8 value) {
  auto& m = state();
  if (address == 0x2000) {
    m.ppu_ctrl = value;
    update_chr_windows();
  } else if (address == 0x2001) {
    const bool was_rendering = rendering();
    m.ppu_mask = value;
    // Turning rendering on drops any partial frame, so line detection starts anew.
    if (!was_rendering && rendering()) reset_line_detector();
    if (!rendering()) m.split_tile = 0;
  }
}

void write_exram(u16 address, u8 value) {
  const auto& m = state();
  u8& byte = cart.internal_ram[address & 0x3FF];
  switch (m.exram_mode) {
    case 2: byte = value; break;
    case 3: break;
    // Written outside rendering, nametable-mode ExRAM stores 0.
    default: byte = m.in_frame ? value : 0; break;
  }
}

void write_timer(u16 address, u8 value) {
  auto& m = state();
  if (address == 0x5209) {
    // A nonzero low byte starts the countdown; $520A sets the high byte without starting it.
    m.timer = u16((m.timer & 0xFF00) | value);
    if (m.timer) m.timer_running = 1;
  } else {
    m.timer = u16((m.timer & 0x00FF) | (value << 8));
  }
  // mmc5_cpu_cycle skips the cycle equal to this, so counting begins one cycle later.
  m.timer_start_cycle = hw.cycles + 1;
}

void write_register(u16 address, u8 value) {
  auto& m = state();
  if (address >= 0x5113 && address <= 0x5117) {
    m.prg_reg[address - 0x5113] = value;
    update_prg();
    return;
  }
  if (address >= 0x5120 && address <= 0x512B) {
    write_chr_register(address - 0x5120u, value);
    return;
  }
  // Tested after the PRG and CHR ranges; $5000-$5007 and $5015 go to the sound unit.
  if (address <= 0x5007 || address == 0x5015) {
    mmc5_audio_write(address, value);
    return;
  }
  switch (address) {
    case 0x5010: m.pcm_mode = value; break;
    case 0x5011:
      // Bit 0 set means read mode, where CPU reads feed the PCM through mmc5_read_notify instead.
      if (!(m.pcm_mode & 1)) pcm_input(value);
      break;
    case 0x5100:
      m.prg_mode = value & 3;
      update_prg();
      break;
    case 0x5101:
      m.chr_mode = value & 3;
      update_chr_windows();
      break;
    case 0x5102:
      m.ram_protect1 = value & 3;
      update_ram_protect();
      break;
    case 0x5103:
      m.ram_protect2 = value & 3;
      update_ram_protect();
      break;
    case 0x5104: m.exram_mode = value & 3; break;
    case 0x5105: m.nametable_map = value; break;
    case 0x5106: m.fill_tile = value; break;
    case 0x5107: m.fill_attr = value & 3; break;
    case 0x5130: m.chr_upper = value & 3; break;
    case 0x5200: m.split_ctrl = value; break;
    case 0x5201:
      m.split_scroll = value;
      // Mid-frame, the new scroll waits for the next frame start.
      if (!m.in_frame) m.split_y = value;
      break;
    case 0x5202: m.split_bank = value; break;
    case 0x5203: m.irq_compare = value; break;
    case 0x5204: m.irq_enable = value >> 7; break;
    case 0x5205: m.mul_a = value; break;
    case 0x5206: m.mul_b = value; break;
    case 0x5207: m.pin_direction = value; break;
    case 0x5208: m.pin_data = value; break;
    case 0x5209:
    case 0x520A: write_timer(address, value); break;
    default: break;
  }
}

// 0xFF * 0xFF = 0xFE01, read as $01 at $5205 and $FE at $5206.
u16 product() { return u16(state().mul_a * state().mul_b); }

}  // namespace

void mmc5_power_on() {
  auto& m = state();
  m.prg_mode = 3;
  // Mode 3 with $5114-$5116 as ROM banks 0-2, $5117 as ROM bank 0x7F, and $5113 as work RAM bank
  // 0.
  const u8 prg[5] = {0x00, 0x80, 0x81, 0x82, 0xFF};
  for (u32 i = 0; i < 5; ++i) m.prg_reg[i] = prg[i];
  m.ram_protect1 = 1;
  m.ram_protect2 = 2;
  // Mode 3 ignores ExRAM writes until the mode changes.
  m.exram_mode = 3;
  m.pin_direction = 0xC0;
  m.last_fetch_addr = 0xFFFF;
  m.pcm_level = 0xFF;
  update_prg();
  update_chr_windows();
  update_ram_protect();
}

// --- CPU side ---------------------------------------------------------------------------------

bool mmc5_read(u16 address, u8& value) {
  auto& m = state();
  if (address >= 0x5C00 && address < 0x6000) {
    // Modes 0 and 1 leave $5C00-$5FFF to the framework.
    if (m.exram_mode < 2) return false;
    value = cart.internal_ram[address & 0x3FF];
    return true;
  }
  switch (address) {
    case 0x5010:
      // Bit 7 reports the PCM IRQ only when $5010 bit 7 enables it; the read clears it.
      value = m.pcm_irq && (m.pcm_mode & 0x80) ? 0x81 : 0x01;
      m.pcm_irq = 0;
      return true;
    case 0x5015: value = mmc5_audio_status(); return true;
    case 0x5204:
      // Bit 7 is the pending scanline IRQ and bit 6 the in-frame flag; the read acknowledges the
      // IRQ.
      value = u8(m.irq_pending << 7 | m.in_frame << 6);
      m.irq_pending = 0;
      return true;
    case 0x5205: value = u8(product()); return true;
    case 0x5206: value = u8(product() >> 8); return true;
    // Bits 6-7 show pin_data where the direction bit is clear; the low six bits keep the incoming
    // value.
    case 0x5208: value = u8((value & 0x3F) | (~m.pin_direction & m.pin_data & 0xC0)); return true;
    case 0x5209:
      value = u8(m.timer_irq << 7);
      m.timer_irq = 0;
      return true;
    default: return false;
  }
}

bool mmc5_write(u16 address, u8 value) {
  // Below $4020 are the PPU registers the board watches; from $8000 on, writes reach work RAM
  // mapped into PRG slots.
  if (address < 0x4020)
    write_ppu_register(address, value);
  else if (address >= 0x8000)
    write_prg_window(address, value);
  else if (address >= 0x6000)
    return false;
  else if (address >= 0x5C00)
    write_exram(address, value);
  else
    write_register(address, value);
  return true;
}

void mmc5_read_notify(u16 address, u8 value) {
  // Fetching the NMI vector means vertical blank began.
  if (address == 0xFFFA || address == 0xFFFB) end_frame();
  // In PCM read mode, the value of any read below $C000 feeds the channel.
  if ((state().pcm_mode & 1) && address < 0xC000) pcm_input(value);
}

void mmc5_cpu_cycle() {
  mmc5_audio_cpu_cycle();
  auto& m = state();
  // Stops counting at 3, so each idle stretch ends the frame once; note_fetch resets it.
  if (m.idle_cycles < kIdleCyclesToLeaveFrame && ++m.idle_cycles == kIdleCyclesToLeaveFrame) end_frame();
  // After the start cycle the timer drops once per cycle. Writing 2 raises the IRQ two cycles
  // after the start cycle.
  if (!m.timer_running || hw.cycles == m.timer_start_cycle) return;
  if (m.timer) --m.timer;
  if (m.timer == 0) {
    m.timer_running = 0;
    m.timer_irq = 1;
  }
}

bool mmc5_irq() {
  const auto& m = state();
  // The scanline IRQ needs $5204, the timer IRQ has no enable, and the PCM IRQ needs $5010 bit 7.
  return (m.irq_enable && m.irq_pending) || m.timer_irq || (m.pcm_irq && (m.pcm_mode & 0x80));
}

// --- PPU side ---------------------------------------------------------------------------------

u8 mmc5_pattern_fetch(u16 address) {
  note_fetch(address);
  if (cart.chr.empty()) return 0;
  const u32 page = fetch_page(address) & (cart.chr_pages - 1);
  // Page 3 at address $0123, outside the split, gives offset 0xD23.
  u32 offset = (page << 10) | fetch_row_bits(address);
  if (cart.chr_is_ram) offset %= cart.chr_length;
  return cart.chr[offset];
}

void mmc5_fetch_done(u8 strobe) {
  // Only a low strobe reopens the gate for the next fetch.
  if (!strobe) state().fetch_gate = 0;
}

bool mmc5_nametable_read(u16 address, u8 strobe, u8& value) {
  // Only strobed reads count toward line detection.
  if (strobe) note_fetch(address);
  if (substitute_nametable_read(address, value)) return true;
  switch (quadrant_source(address)) {
    case 0:
    case 1: return false;
    // ExRAM serves as a nametable only in modes 0-1; otherwise it reads 0.
    case 2: value = state().exram_mode < 2 ? cart.internal_ram[address & 0x3FF] : 0; return true;
    default: value = is_attribute(address) ? spread_attribute(state().fill_attr) : state().fill_tile; return true;
  }
}

bool mmc5_nametable_write(u16 address, u8 value) {
  switch (quadrant_source(address)) {
    case 0:
    case 1: return false;
    case 2:
      // Fill-mode quadrants and ExRAM in modes 2-3 absorb writes.
      if (state().exram_mode < 2) cart.internal_ram[address & 0x3FF] = value;
      return true;
    default: return true;
  }
}

u16 mmc5_nametable_page(u16 address) { return quadrant_source(address) == 1 ? 0x400 : 0; }

u64 mmc5_hash_step(u64 h) { return horner_field_values(kMmc5Fields, &cart.regs.mmc5, h); }

}  // namespace tw
