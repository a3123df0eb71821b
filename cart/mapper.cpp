/*
 * Carries CPU and PPU accesses to the loaded board's family hooks, falling back to shared
 * defaults: CPU reads and writes try the board first, then the $6000-$7FFF work RAM window. Reads
 * at $8000 and up, and pattern fetches, go through the eight prg_off and chr_off windows, which
 * hold byte offsets set by the bank helpers. Nametable addresses come from the board's A10 drive,
 * four-screen or cart.mirroring. board_reset must run before any access: it clears the registers
 * and windows, then lets the family's power_on set its own windows. The file also holds the A12
 * and VRC IRQ counters, and checks that tell whether the PPU may run behind the CPU.
 */
#include "cart/mapper.h"

#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "base/ppu_position.h"
#include "cart/board_table.h"
#include "cart/boards/serial_eeprom.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"

namespace tw {

namespace {

// Both masks rely on the page counts of the power-of-two buffers.
u32 prg_page_mask() { return cart.prg_pages - 1; }
u32 chr_page_mask() { return cart.chr_pages - 1; }

// Bank numbers past the buffer wrap by the power-of-two page count; on a ROM whose size is not a
// power of two they may land in the buffer's padding, which repeats the ROM as the cartridge's
// address decoding does (cart_image.cpp).
void map_prg_pages(u32 first_window, u32 count, u32 first_page) {
  // Example: with 32 pages (128 KiB) and first_page 40, window first_window gets (40 & 31) << 12 =
  // 0x8000.
  for (u32 i = 0; i < count; ++i) cart.prg_off[first_window + i] = ((first_page + i) & prg_page_mask()) << 12;
}

void map_chr_pages(u32 first_window, u32 count, u32 first_page) {
  // The same wrap for 1 KiB CHR pages: page p lands at p << 10.
  for (u32 i = 0; i < count; ++i) cart.chr_off[first_window + i] = ((first_page + i) & chr_page_mask()) << 10;
}

// An empty cartridge answers nothing, so a console powered on before any load reads open bus.
void close_prg_windows() {
  // An open entry makes prg_window_read defer to the family's prg_open_read.
  for (u32& entry : cart.prg_off) entry = kPrgOpen;
}

void board_power_on() {
  // With no PRG loaded, the family's power_on never runs and every window stays open.
  if (cart.prg.empty()) {
    close_prg_windows();
    return;
  }
  if (const auto power_on = current_family().power_on) power_on();
}

void reset_work_ram() {
  // With PRG NVRAM, only the first prg_ram_size bytes are cleared and the battery part after them
  // survives; without it, all 128 KiB are cleared. The length is clamped to the buffer either way.
  const bool has_nvram = cart.header.prg_nvram_size != 0;
  const size_t volatile_part = has_nvram ? cart.header.prg_ram_size : sizeof cart.wram;
  std::memset(cart.wram, 0, volatile_part < sizeof cart.wram ? volatile_part : sizeof cart.wram);
  // Boards flagged as keeping their save in an EEPROM start with the work RAM window off.
  const u8 present = cart.wram_size != 0 && !board_has(kEepromForWorkRam);
  cart.wram_enabled = cart.wram_readable = cart.wram_writable = present;
  cart.wram_offset = 0;
}

// Callers check wram_size != 0 first. Example: with 2 KiB of RAM and offset 0, $6800 gives 0x800 %
// 0x800 = 0, so the chip mirrors through the window.
u32 wram_index(u16 address) { return ((address & 0x1FFFu) + cart.wram_offset) % cart.wram_size; }

// A board may wire its work RAM chip to part of the window only.
bool wram_decodes(u16 address) {
  const auto decodes = current_family().wram_decodes;
  return !decodes || decodes(address);
}

// Leaves value untouched and returns false whenever the RAM does not answer, so the open-bus value
// from the caller stands.
bool wram_window_read(u16 address, u8& value) {
  if (address < 0x6000 || !cart.wram_enabled || !cart.wram_readable || cart.wram_size == 0) return false;
  if (!wram_decodes(address)) return false;
  value = cart.wram[wram_index(address)];
  return true;
}

void wram_window_write(u16 address, u8 value) {
  if (address < 0x6000 || address >= 0x8000) return;
  if (!cart.wram_enabled || !cart.wram_writable || cart.wram_size == 0) return;
  if (!wram_decodes(address)) return;
  cart.wram[wram_index(address)] = value;
}

// Board registers and ports in $4020-$7FFF; true when the board answered.
bool board_read(u16 address, u8& value) {
  const auto read = current_family().read;
  return read && read(address, value);
}

// Board registers; true when the board claimed the write.
bool board_write(u16 address, u8 value) {
  const auto write = current_family().write;
  return write && write(address, value);
}

// The entry's low 17 bits are a byte offset into work RAM; the sum is masked to the 128 KiB
// capacity, so it wraps instead of overrunning.
u32 wram_prg_window_index(u32 entry, u16 address) {
  return ((entry & 0x1FFFFu) + (address & 0xFFFu)) & (kWorkRamCapacity - 1);
}

// Example: horizontal mirroring maps $2800 to (0x2800 >> 1) & 0x400 = 0x400; vertical maps $2400
// to 0x400 and $2800 to 0.
u16 mirroring_page(u16 address) {
  switch (cart.mirroring) {
    case 0: return (address >> 1) & 0x400;  // PPU A11
    case 1: return address & 0x400;         // PPU A10
    case 2: return 0;
    default: return 0x400;
  }
}

// True when the PRG bank depends on which CHR register the PPU's fetches select. For MMC1 above
// 256 KiB in 4 KiB CHR mode, bit 4 differs between chr0 and chr1; for the low-bit rule,
// reg[1]-reg[3] disagree with reg[0] in bit 0.
bool prg_follows_ppu_fetches() {
  const auto& r = cart.regs;
  switch (current_board().prg_rule) {
    case PpuPrgRule::none: return false;
    case PpuPrgRule::mmc1_chr_a18: return cart.prg_size > 256 * 1024 && (r.ctrl & 0x10) && ((r.chr0 ^ r.chr1) & 0x10);
    case PpuPrgRule::chr_low_bit_a18: {
      const u8 bit = r.reg[0] & 1;
      return cart.prg_size > 256 * 1024 && ((r.reg[1] & 1) != bit || (r.reg[2] & 1) != bit || (r.reg[3] & 1) != bit);
    }
  }
  return false;
}

bool mmc3_trace_enabled() {
  // The environment is read once and cached in the static.
  static const bool enabled = std::getenv("CYC_MMC3_TRACE") != nullptr;
  return enabled;
}

void raise_irq() { cart.regs.irq_out = 1; }

// The MMC3A (board 4, submapper 4) asserts only when the counter reaches 0 by counting down or by a
// reload that a $C001 write asked for: an automatic reload of a counter at 0 that loads 0 stays
// quiet, so a latch of 0 gives one IRQ per $C001 write instead of one every scanline.
namespace {
bool automatic_reload_to_zero_asserts() { return !(cart.board == 4 && cart.header.submapper == 4); }
}  // namespace

// Reloads from the latch when the counter is 0 or a reload was requested, otherwise decrements,
// then clears the request. counter_hit runs when the result is 0 with IRQ enabled, so a latch of 0
// hits on every clock except on the MMC3A.
void clock_a12_counter(u16 ppu_address, void (*counter_hit)()) {
  auto& r = cart.regs;
  // Taken before the counter changes, since the reload branch erases the evidence.
  const bool automatic_reload = r.irq_counter == 0 && !r.irq_reload;
  if (r.irq_counter == 0 || r.irq_reload)
    r.irq_counter = r.irq_latch;
  else
    --r.irq_counter;
  r.irq_reload = 0;
  const bool asserts = !automatic_reload || automatic_reload_to_zero_asserts();
  if (r.irq_counter == 0 && r.irq_enable && asserts) counter_hit();
  if (board_has(kMmc3A12Counter) && mmc3_trace_enabled())
    std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", frame.frames,
                 unsigned(ppu_scanline()), unsigned(ppu_dot()), r.irq_counter, r.irq_out, ppu_address);
}

// Counts up and reloads on overflow from 0xFF. Example: latch 0xFD goes FD, FE, FF, then reloads
// with IRQ, one IRQ per 256 - 0xFD = 3 clocks.
void clock_vrc_counter() {
  auto& r = cart.regs;
  if (r.irq_counter == 0xFF) {
    r.irq_counter = r.irq_latch;
    r.irq_out = 1;
  } else {
    ++r.irq_counter;
  }
}

// chr_off entries are multiples of 0x400, so OR acts as addition. CHR RAM wraps by its true
// length, because the page mask covers the power-of-two size.
u32 chr_index(u16 address) {
  u32 offset = cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu);
  if (cart.chr_is_ram) offset %= cart.chr_length;
  return offset;
}

}  // namespace

// --- Reset, hash, state text --------------------------------------------------------------------

u32 internal_ram_size() { return current_board().internal_ram; }

// The switch covers every battery rule; the final return only satisfies the compiler.
u32 battery_internal_ram_size() {
  const CartridgeHeader& h = cart.header;
  const BoardEntry& board = current_board();
  switch (board.internal_ram_battery) {
    case InternalRamBattery::never: return 0;
    case InternalRamBattery::battery_or_nvram: return h.battery || h.prg_nvram_size ? board.internal_ram : 0;
    case InternalRamBattery::battery_or_submapper1: return h.battery || h.submapper == 1 ? board.internal_ram : 0;
  }
  return 0;
}

void board_reset() {
  // Generic defaults are set first so the family's power_on, called last, can override windows,
  // mirroring and permissions.
  cart.regs = {};
  // A save file loaded before power-on must not be wiped by it.
  const CartridgeHeader& h = cart.header;
  // Internal RAM is kept whenever any battery-backed memory exists.
  if (!h.battery && h.prg_nvram_size == 0 && battery_internal_ram_size() == 0)
    std::memset(cart.internal_ram, 0, sizeof cart.internal_ram);
  // Every window starts writable exactly when CHR is RAM, since chr_is_ram is 0 or 1.
  std::memset(cart.chr_writable, cart.chr_is_ram, sizeof cart.chr_writable);
  std::memset(cart.prg_off, 0, sizeof cart.prg_off);
  std::memset(cart.chr_off, 0, sizeof cart.chr_off);
  cart.chr_ciram = 0;
  cart.watches_ppu_bus = board_has(kWatchesPpuBus);
  cart.cpu_clock = board_has(kCpuCycleHook) && !(board_has(kNoCycleHookOnSubmapper3) && cart.header.submapper == 3);
  // Takes the header's vertical flag as the 0/1 mirroring code.
  cart.mirroring = cart.header.vertical_mirroring;
  reset_work_ram();
  eeprom_reset_lines(cart.eeprom_main);
  eeprom_reset_lines(cart.eeprom_second);
  board_power_on();
}

// Folds windows and common registers, then the optional blocks the board's flags select, the
// family's own step and the EEPROMs, into one value combined with h.
u64 board_hash_step(u64 h) {
  u64 b = horner_field_values(kCartWindowFields, &cart);
  b = horner_field_values(kCommonRegisterFields, &cart.regs, b);
  if (board_has(kHashPatternLatch)) b = horner_field_values(kPatternLatchFields, &cart.regs, b);
  if (board_has(kHashVrcFields)) b = horner_field_values(kVrcFields, &cart.regs, b);
  if (const auto hash_step = current_family().hash_step) b = hash_step(b);
  if (board_has(kHashEeproms)) {
    b = horner_bytes(&cart.eeprom_main, sizeof cart.eeprom_main, b);
    b = horner_bytes(&cart.eeprom_second, sizeof cart.eeprom_second, b);
  }
  return combine(h, b);
}

// Lines come out in fixed order: the family's own lines, VRC fields, windows, then common
// registers.
void write_board_state_lines(std::FILE* out) {
  if (const auto state_lines = current_family().state_lines) state_lines(out);
  if (board_has(kDumpVrcFields)) write_field_lines(out, "cart.", kVrcFields, &cart.regs);
  write_field_lines(out, "cart.", kCartWindowFields, &cart);
  write_field_lines(out, "cart.", kCommonRegisterFields, &cart.regs);
}

// --- CPU side ---------------------------------------------------------------------------------

bool cart_read(u16 address, u8& value) {
  // The board goes first, so a board register placed over $6000-$7FFF shadows work RAM.
  if (board_read(address, value)) return true;
  return wram_window_read(address, value);
}

bool prg_open_read(u16 address, u8& value) {
  const auto open_read = current_family().prg_open_read;
  return open_read && open_read(address, value);
}

// Address bits 12-14 pick the window. An open window may still drive the bus through the family's
// hook, or leave value untouched and return false.
bool prg_window_read(u16 address, u8& value) {
  const u32 entry = cart.prg_off[(address >> 12) & 7];
  if (entry & kPrgOpen) return prg_open_read(address, value);
  if (entry & kPrgWram)
    value = cart.wram[wram_prg_window_index(entry, address)];
  else
    value = cart.prg[entry + (address & 0xFFFu)];
  return true;
}

void cart_read_notify(u16 address, u8 value) {
  if (const auto read_notify = current_family().read_notify) read_notify(address, value);
}

// A write the board claims never reaches work RAM.
void cart_write(u16 address, u8 value) {
  if (board_write(address, value)) return;
  wram_window_write(address, value);
}

void cart_cpu_cycle() {
  if (const auto cpu_cycle = current_family().cpu_cycle) cpu_cycle();
}

// A family IRQ hook replaces irq_out entirely.
bool cart_irq() {
  if (const auto irq = current_family().irq) return irq();
  return cart.regs.irq_out != 0;
}

// Console RAM mirrors every 2 KiB. $2000-$5FFF gives -1, so peeking never touches a register.
int cart_peek(u16 address) {
  if (address < 0x2000) return hw.ram[address & 0x7FF];
  if (address >= 0x8000) {
    u8 value = 0;
    return prg_window_read(address, value) ? value : -1;
  }
  if (address < 0x6000) return -1;
  // Flat work RAM boards are indexed directly, with no enable, size or decode checks.
  if (board_has(kFlatWorkRam)) return cart.wram[address - 0x6000];
  if (!cart.wram_enabled || cart.wram_size == 0 || !wram_decodes(address)) return -1;
  return cart.wram[wram_index(address)];
}

// Meaningful only when mapped_to_prg_rom holds; otherwise the flag bits shift into the result.
u32 prg_page_of(u16 address) { return cart.prg_off[(address >> 12) & 7] >> 12; }

bool mapped_to_prg_rom(u16 address) {
  return address >= 0x8000 && (cart.prg_off[(address >> 12) & 7] & (kPrgWram | kPrgOpen)) == 0;
}

// The size check makes this false for ROM, whose prg_rewritten is empty.
bool prg_page_rewritten(u32 page) { return page < cart.prg_rewritten.size() && cart.prg_rewritten[page]; }

bool native_prg_mapping_valid(u16 address) {
  return mapped_to_prg_rom(address) && !prg_follows_ppu_fetches() && !prg_page_rewritten(prg_page_of(address));
}

// Only boards that kept an image copy of the same size as prg are tracked; the page range is
// clamped to prg_pages.
void refresh_rewritten_prg_pages(u32 first_page, u32 count) {
  if (cart.prg_image.size() != cart.prg.size()) return;
  constexpr size_t kPage = 4 * 1024;
  for (u32 page = first_page; page < first_page + count && page < cart.prg_pages; ++page)
    cart.prg_rewritten[page] = std::memcmp(&cart.prg[page * kPage], &cart.prg_image[page * kPage], kPage) != 0;
}

void refresh_all_rewritten_prg_pages() { refresh_rewritten_prg_pages(0, cart.prg_pages); }

// A nametable read hook counts unless the family's predicate says it is idle now.
bool nametables_hooked(const BoardFamily& family) {
  return family.nametable_read && (!family.nametables_hooked || family.nametables_hooked());
}

bool board_hides_ppu_timing() {
  if (board_has(kHearsLowRegisters)) return false;
  const BoardFamily& family = current_family();
  if (cart.watches_ppu_bus && !(family.ppu_bus_unseen && family.ppu_bus_unseen())) return false;
  if (family.fetch_done || nametables_hooked(family) || family.read_notify) return false;
  return !prg_follows_ppu_fetches();
}

namespace {

// Fails when a window maps to nametable RAM, when there is no CHR, or when a window's 1 KiB passes
// the buffer or a CHR RAM's true length, which chr_index would wrap. Nametable pages go through
// nametable_address so four-screen and board A10 are honoured.
bool fill_fetch_map(PpuFetchMap& map) {
  if (cart.chr_ciram || cart.chr.empty()) return false;
  for (u32 window = 0; window < 8; ++window) {
    const u32 offset = cart.chr_off[window];
    if (offset + 0x400 > cart.chr.size() || (cart.chr_is_ram && offset + 0x400 > cart.chr_length)) return false;
    map.pattern[window] = cart.chr.data() + offset;
  }
  for (u32 quarter = 0; quarter < 4; ++quarter)
    map.nametable_page[quarter] = u16(nametable_address(u16(0x2000 + quarter * 0x400)) & ~0x3FFu);
  return true;
}

}  // namespace

// Unlike peek_ppu_fetch_map, this also refuses families with their own nametable_page hook.
bool plain_ppu_fetch_map(PpuFetchMap& map) {
  const BoardFamily& family = current_family();
  if (family.pattern_fetch || family.note_fetch || nametables_hooked(family) || family.nametable_page) return false;
  return fill_fetch_map(map);
}

bool peek_ppu_fetch_map(PpuFetchMap& map) {
  const BoardFamily& family = current_family();
  if (family.pattern_fetch || family.note_fetch || nametables_hooked(family)) return false;
  return fill_fetch_map(map);
}

// --- PPU side ---------------------------------------------------------------------------------

void cart_ppu_bus(u16 address) {
  if (const auto ppu_bus = current_family().ppu_bus) ppu_bus(address);
}

// pattern_fetch replaces the CHR read outright; note_fetch only observes it before the read below.
// With no CHR memory the fetch reads 0.
u8 cart_pattern_fetch(u16 address) {
  const BoardFamily& family = current_family();
  if (family.pattern_fetch) return family.pattern_fetch(address);
  if (family.note_fetch) family.note_fetch(address);
  if (cart.chr.empty()) return 0;
  return cart.chr[chr_index(address)];
}

// Writes use chr_index, so CHR RAM wraps the same way reads do.
void cart_pattern_write(u16 address, u8 value) {
  if (!cart.chr_writable[(address >> 10) & 7] || cart.chr.empty()) return;
  cart.chr[chr_index(address)] = value;
}

// For such a window, chr_off holds a nametable RAM offset, masked to that RAM's 4 KiB.
int ciram_pattern_index(u16 address) {
  const u32 window = (address >> 10) & 7;
  if (!((cart.chr_ciram >> window) & 1)) return -1;
  return int((cart.chr_off[window] | (address & 0x3FFu)) & 0xFFFu);
}

void cart_pattern_fetch_done(u8 strobe) {
  if (const auto fetch_done = current_family().fetch_done) fetch_done(strobe);
}

void cart_ppu_data_read() {
  if (const auto ppu_data_read = current_family().ppu_data_read) ppu_data_read();
}

bool cart_nametable_read(u16 address, u8 strobe, u8& value) {
  const auto nametable_read = current_family().nametable_read;
  return nametable_read && nametable_read(address, strobe, value);
}

bool cart_nametable_write(u16 address, u8 value) {
  const auto nametable_write = current_family().nametable_write;
  return nametable_write && nametable_write(address, value);
}

u16 cart_nametable_page(u16 address) {
  if (const auto nametable_page = current_family().nametable_page) return nametable_page(address);
  return mirroring_page(address);
}

// Board-driven A10 wins, then four-screen keeps A10 and A11 (for example $2C05 gives 0xC05), then
// cart.mirroring.
u16 nametable_address(u16 address) {
  u16 page;
  if (board_has(kDrivesCiramA10))
    page = cart_nametable_page(address);
  else if (cart.header.four_screen)
    page = address & 0xC00;
  else
    page = mirroring_page(address);
  return u16(page | (address & 0x3FF));
}

// --- Bank helpers -------------------------------------------------------------------------------

void set_prg_32k(u32 bank) { map_prg_pages(0, 8, bank * 8); }
// Slot masks keep every helper inside the eight windows: a 16 KiB slot uses bit 0 only, an 8 KiB
// slot bits 0-1.
void set_prg_16k(u32 slot, u32 bank) { map_prg_pages((slot & 1) * 4, 4, bank * 4); }
void set_prg_8k(u32 slot, u32 bank) { map_prg_pages((slot & 3) * 2, 2, bank * 2); }
void set_prg_4k(u32 slot, u32 bank) { map_prg_pages(slot & 7, 1, bank); }

// The second 4 KiB entry is 0x1000 further on; both offsets are masked to 17 bits, so they never
// reach the flag bits.
void set_prg_8k_wram(u32 slot, u32 wram_offset) {
  const u32 window = (slot & 3) * 2;
  cart.prg_off[window] = kPrgWram | (wram_offset & 0x1FFFFu);
  cart.prg_off[window + 1] = kPrgWram | ((wram_offset + 0x1000) & 0x1FFFFu);
}

void set_prg_8k_open(u32 slot) {
  const u32 window = (slot & 3) * 2;
  cart.prg_off[window] = cart.prg_off[window + 1] = kPrgOpen;
}

// Example: 48 KiB with 16 KiB banks gives 49151 / 16384 = 2. An empty PRG gives 0.
u32 last_prg_bank(u32 bank_bytes) { return cart.prg_size ? (cart.prg_size - 1) / bank_bytes : 0; }

void set_chr_8k(u32 bank) { map_chr_pages(0, 8, bank * 8); }
void set_chr_4k(u32 slot, u32 bank) { map_chr_pages((slot & 1) * 4, 4, bank * 4); }
void set_chr_2k(u32 slot, u32 bank) { map_chr_pages((slot & 3) * 2, 2, bank * 2); }
void set_chr_1k(u32 slot, u32 bank) { map_chr_pages(slot & 7, 1, bank); }

// Starting from the data bus means an open window leaves the last bus value to AND with.
u8 bus_conflict(u16 address, u8 value) {
  u8 rom = hw.data_bus;
  prg_window_read(address, rom);
  return value & rom;
}

// --- Shared interrupt counters ------------------------------------------------------------------

bool a12_filtered_rise(u16 ppu_address) {
  // A rise counts only when A12 stayed low at least 3 CPU cycles; each fall records its cycle.
  // After reset a12_low_cycle is 0, so the first rise counts once hw.cycles reaches 3.
  auto& r = cart.regs;
  const bool a12 = (ppu_address & 0x1000) != 0;
  if (a12 && !r.a12) {
    r.a12 = 1;
    return hw.cycles - r.a12_low_cycle >= 3;
  }
  if (!a12 && r.a12) {
    r.a12_low_cycle = hw.cycles;
    r.a12 = 0;
  }
  return false;
}

void a12_counter_watch(u16 ppu_address) { a12_counter_watch_with(ppu_address, raise_irq); }

void a12_counter_watch_with(u16 ppu_address, void (*counter_hit)()) {
  if (a12_filtered_rise(ppu_address)) clock_a12_counter(ppu_address, counter_hit);
}

// Nothing counts while IRQ is disabled or in the same cycle as a board write. Mode bit 2 clocks
// every CPU cycle. Otherwise the prescaler loses 3 per cycle and gains 338 on each clock, so
// clocks come every 113 or 114 cycles, 113 2/3 on average. Example: from reset's 0, the first
// cycle clocks at once and leaves 338.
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
