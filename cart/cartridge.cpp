/*
 * Defines the global cartridge state and the field tables that place its members, the shared board
 * registers and each board's own block at fixed byte offsets in a cartridge state image.
 * store_cart_image zeroes the image and writes every table, including the layout, header and
 * EEPROM-size tables that describe the loaded image. load_cart_image reads back only the
 * machine-state tables, so the layout, header and EEPROM sizes keep whatever the current load set.
 * It then clamps the bank windows against the PRG and CHR now held, so it assumes the matching
 * image is already loaded. Several tables are also published as spans at the end.
 */
#include "cart/cartridge.h"

#include <cstring>

#include "cart/boards/datach_barcode.h"
#include "cart/boards/flash_chip.h"
#include "cart/cartridge_fields.h"

namespace tw {

// The one cartridge state every table here reads from and writes into; only the barcode fields
// come from elsewhere.
CartridgeState cart;

namespace {

// Returns a copy of a descriptor with its digit count replaced, kept constexpr so the tables stay
// compile-time constants; used with 6 for the window offsets and 3 for vrc_chr.
constexpr Field with_digits(Field f, u8 digits) {
  f.digits = digits;
  return f;
}

using R = BoardRegisters;

// Offsets in these tables are absolute within the image and tables interleave. wram_readable at
// 0x207C7 follows wram_enabled at 0x207C6, which is where the 128 KiB work RAM starting at 0x7C6
// ends (0x7C6 + 0x20000 = 0x207C6).
constexpr Field kWindowTable[] = {
    with_digits(TW_FIELD(CartridgeState, prg_off, 0x38, FieldText::hex), 6),
    with_digits(TW_FIELD(CartridgeState, chr_off, 0x58, FieldText::hex), 6),
    TW_FIELD(CartridgeState, mirroring, 0x7C2, FieldText::hex),
    TW_FIELD(CartridgeState, wram_readable, 0x207C7, FieldText::hex),
    TW_FIELD(CartridgeState, wram_writable, 0x207C8, FieldText::hex),
};

// Registers shared by many boards, packed from 0x207D0. Other tables fill the gaps: the VRC
// table's last_write_cycle sits at 0x207D8, and kRegisterImageTable uses 0x207F8 and 0x20801. A
// field that grows must not run into the next offset.
constexpr Field kCommonRegisterTable[] = {
    TW_FIELD(R, shift, 0x207D0, FieldText::hex),       TW_FIELD(R, shift_count, 0x207D1, FieldText::hex),
    TW_FIELD(R, ctrl, 0x207D2, FieldText::hex),        TW_FIELD(R, chr0, 0x207D3, FieldText::hex),
    TW_FIELD(R, chr1, 0x207D4, FieldText::hex),        TW_FIELD(R, prg, 0x207D5, FieldText::hex),
    TW_FIELD(R, bank_select, 0x207E0, FieldText::hex), TW_FIELD(R, reg, 0x207E1, FieldText::hex),
    TW_FIELD(R, mirror_reg, 0x207E9, FieldText::hex),  TW_FIELD(R, ram_protect, 0x207EA, FieldText::hex),
    TW_FIELD(R, irq_latch, 0x207EB, FieldText::hex),   TW_FIELD(R, irq_counter, 0x207EC, FieldText::hex),
    TW_FIELD(R, irq_reload, 0x207ED, FieldText::hex),  TW_FIELD(R, irq_enable, 0x207EE, FieldText::hex),
    TW_FIELD(R, irq_out, 0x207EF, FieldText::hex),     TW_FIELD(R, a12, 0x207F0, FieldText::hex),
    TW_FIELD(R, latch, 0x20800, FieldText::hex),
};

// pattern_addr at 0x20804 leaves the two bytes from 0x20802 for pattern_pending; the VRC block
// starts at 0x20806.
constexpr Field kPatternLatchTable[] = {
    TW_FIELD(R, pattern_pending, 0x20802, FieldText::decimal),
    TW_FIELD(R, pattern_addr, 0x20804, FieldText::hex),
};

// Unlike the rest of this table, last_write_cycle is marked FieldText::none, and its offset
// 0x207D8 lies inside the common register range rather than after 0x20806.
constexpr Field kVrcTable[] = {
    with_digits(TW_FIELD(R, vrc_chr, 0x20806, FieldText::hex), 3),
    TW_FIELD(R, irq_latch16, 0x20816, FieldText::hex),
    TW_FIELD(R, irq_counter16, 0x20818, FieldText::hex),
    TW_FIELD(R, irq_prescaler, 0x2081A, FieldText::decimal),
    TW_FIELD(R, irq_mode, 0x2081C, FieldText::decimal),
    TW_FIELD(R, last_write_cycle, 0x207D8, FieldText::none),
};

// The MMC5 block starts at 0x20820; its pulse channels follow from 0x2086E.
using M5 = Mmc5State;
// Listed in image order. The gap to the next offset is the room a member has, for example five
// bytes for prg_reg (0x20828 to 0x2082D). Changing a member's size means moving every offset after
// it.
constexpr Field kMmc5Table[] = {
    TW_FIELD(M5, prg_mode, 0x20820, FieldText::none),
    TW_FIELD(M5, chr_mode, 0x20821, FieldText::none),
    TW_FIELD(M5, ram_protect1, 0x20822, FieldText::none),
    TW_FIELD(M5, ram_protect2, 0x20823, FieldText::none),
    TW_FIELD(M5, exram_mode, 0x20824, FieldText::none),
    TW_FIELD(M5, nametable_map, 0x20825, FieldText::none),
    TW_FIELD(M5, fill_tile, 0x20826, FieldText::none),
    TW_FIELD(M5, fill_attr, 0x20827, FieldText::none),
    TW_FIELD(M5, prg_reg, 0x20828, FieldText::none),
    TW_FIELD(M5, chr_upper, 0x2082D, FieldText::none),
    TW_FIELD(M5, chr_last_bg, 0x2082E, FieldText::none),
    TW_FIELD(M5, ppu_ctrl, 0x2082F, FieldText::none),
    TW_FIELD(M5, chr_reg, 0x20830, FieldText::none),
    TW_FIELD(M5, timer_start_cycle, 0x20848, FieldText::none),
    TW_FIELD(M5, ppu_mask, 0x20850, FieldText::none),
    TW_FIELD(M5, split_ctrl, 0x20851, FieldText::none),
    TW_FIELD(M5, split_scroll, 0x20852, FieldText::none),
    TW_FIELD(M5, split_bank, 0x20853, FieldText::none),
    TW_FIELD(M5, split_y, 0x20854, FieldText::none),
    TW_FIELD(M5, irq_compare, 0x20855, FieldText::none),
    TW_FIELD(M5, irq_enable, 0x20856, FieldText::none),
    TW_FIELD(M5, irq_pending, 0x20857, FieldText::none),
    TW_FIELD(M5, in_frame, 0x20858, FieldText::none),
    TW_FIELD(M5, scanline, 0x20859, FieldText::none),
    TW_FIELD(M5, fetch_count, 0x2085A, FieldText::none),
    TW_FIELD(M5, last_fetch_addr, 0x2085C, FieldText::none),
    TW_FIELD(M5, repeats, 0x2085E, FieldText::none),
    TW_FIELD(M5, split_tile, 0x2085F, FieldText::none),
    TW_FIELD(M5, exram_attr, 0x20860, FieldText::none),
    TW_FIELD(M5, mul_a, 0x20861, FieldText::none),
    TW_FIELD(M5, mul_b, 0x20862, FieldText::none),
    TW_FIELD(M5, pin_direction, 0x20863, FieldText::none),
    TW_FIELD(M5, pin_data, 0x20864, FieldText::none),
    TW_FIELD(M5, timer_running, 0x20865, FieldText::none),
    TW_FIELD(M5, timer_irq, 0x20866, FieldText::none),
    TW_FIELD(M5, fetch_gate, 0x20867, FieldText::none),
    TW_FIELD(M5, timer, 0x20868, FieldText::none),
    TW_FIELD(M5, idle_cycles, 0x2086A, FieldText::none),
    TW_FIELD(M5, pcm_mode, 0x2086B, FieldText::none),
    TW_FIELD(M5, pcm_level, 0x2086C, FieldText::none),
    TW_FIELD(M5, pcm_irq, 0x2086D, FieldText::none),
    TW_FIELD(M5, pulse_reg, 0x2086E, FieldText::none),
    TW_FIELD(M5, pulse_timer, 0x20876, FieldText::none),
    TW_FIELD(M5, pulse_step, 0x2087A, FieldText::none),
    TW_FIELD(M5, pulse_length, 0x2087C, FieldText::none),
    TW_FIELD(M5, pulse_env_start, 0x2087E, FieldText::none),
    TW_FIELD(M5, pulse_env_divider, 0x20880, FieldText::none),
    TW_FIELD(M5, pulse_env_decay, 0x20882, FieldText::none),
    TW_FIELD(M5, sound_enable, 0x20884, FieldText::none),
    TW_FIELD(M5, frame_divider, 0x20885, FieldText::none),
};

// The Namco 163/175/340 block with the sound unit's prescaler and output.
using N163 = Namco163State;
// Starts at 0x20980, just past VRC6 audio's last byte at 0x2097F, and ends with sound_output at
// 0x20998 ahead of the SS88006 block at 0x2099A.
constexpr Field kNamco163Table[] = {
    TW_FIELD(N163, chr, 0x20980, FieldText::none),
    TW_FIELD(N163, nametable, 0x20988, FieldText::none),
    TW_FIELD(N163, prg, 0x2098C, FieldText::none),
    TW_FIELD(N163, ram_enable, 0x2098F, FieldText::none),
    TW_FIELD(N163, write_protect, 0x20990, FieldText::none),
    TW_FIELD(N163, sound_address, 0x20991, FieldText::none),
    TW_FIELD(N163, auto_increment, 0x20992, FieldText::none),
    TW_FIELD(N163, channel_cursor, 0x20993, FieldText::none),
    TW_FIELD(N163, irq_counter, 0x20994, FieldText::none),
    TW_FIELD(N163, sound_prescaler, 0x20996, FieldText::none),
    TW_FIELD(N163, sound_output, 0x20998, FieldText::none),
};

// The FME-7 and 5B block. The state text has its own line layout (cart/boards/sunsoft_fme7.cpp).
constexpr Field kFme7Table[] = {
    TW_FIELD(Fme7State, command, 0x209CA, FieldText::none),
    TW_FIELD(Fme7State, chr, 0x209CB, FieldText::none),
    TW_FIELD(Fme7State, prg, 0x209D3, FieldText::none),
    TW_FIELD(Fme7State, mirror, 0x209D7, FieldText::none),
    TW_FIELD(Fme7State, irq_ctrl, 0x209D8, FieldText::none),
    TW_FIELD(Fme7State, counter, 0x209D9, FieldText::none),
    TW_FIELD(Fme7State, sound_address, 0x209DB, FieldText::none),
    TW_FIELD(Fme7State, sound_reg, 0x209DC, FieldText::none),
    TW_FIELD(Fme7State, env, 0x209EC, FieldText::none),
    TW_FIELD(Fme7State, up, 0x209ED, FieldText::none),
    TW_FIELD(Fme7State, hold, 0x209EE, FieldText::none),
    TW_FIELD(Fme7State, count, 0x209EF, FieldText::none),
    TW_FIELD(Fme7State, lfsr, 0x209F1, FieldText::none),
    TW_FIELD(Fme7State, tone_counter, 0x209F5, FieldText::none),
    TW_FIELD(Fme7State, tone_bits, 0x209FB, FieldText::none),
    TW_FIELD(Fme7State, sound_prescaler, 0x209FC, FieldText::none),
    TW_FIELD(Fme7State, noise_toggle, 0x209FD, FieldText::none),
    TW_FIELD(Fme7State, noise_counter, 0x209FE, FieldText::none),
};

// VRC6 sound. The channel lines of the state text have their own layout
// (cart/boards/vrc6_audio.cpp).
constexpr Field kVrc6AudioTable[] = {
    TW_FIELD(Vrc6AudioState, control, 0x2097F, FieldText::decimal),
    TW_FIELD(Vrc6AudioState, accumulator, 0x2097E, FieldText::decimal),
    TW_FIELD(Vrc6AudioState, ch_reg, 0x2096C, FieldText::none),
    TW_FIELD(Vrc6AudioState, timer, 0x20975, FieldText::none),
    TW_FIELD(Vrc6AudioState, step, 0x2097B, FieldText::none),
};

// VRC7 sound; its registers are listed as "reg%02X" lines (cart/boards/vrc7_audio.cpp).
constexpr Field kVrc7AudioTable[] = {
    TW_FIELD(Vrc7AudioState, address, 0x20A40, FieldText::hex),
    TW_FIELD(Vrc7AudioState, phase, 0x20A48, FieldText::decimal),
    TW_FIELD(Vrc7AudioState, output, 0x20A50, FieldText::decimal),
    TW_FIELD(Vrc7AudioState, reg, 0x20A00, FieldText::none),
};

// The Jaleco SS88006 block.
using Ss = Ss88006State;
// prg takes three bytes (0x2099A to 0x2099D) and chr eight (to 0x209A5). The block ends at
// 0x209AC, just before RAMBO-1 begins at 0x209AE.
constexpr Field kSs88006Table[] = {
    TW_FIELD(Ss, prg, 0x2099A, FieldText::none),         TW_FIELD(Ss, chr, 0x2099D, FieldText::none),
    TW_FIELD(Ss, ram_control, 0x209A5, FieldText::none), TW_FIELD(Ss, irq_reload, 0x209A6, FieldText::none),
    TW_FIELD(Ss, irq_counter, 0x209AA, FieldText::none), TW_FIELD(Ss, irq_control, 0x209AC, FieldText::none),
};

// The RAMBO-1 block.
constexpr Field kRambo1Table[] = {
    TW_FIELD(Rambo1State, reg, 0x209AE, FieldText::none),
    TW_FIELD(Rambo1State, irq_mode, 0x209BE, FieldText::none),
    TW_FIELD(Rambo1State, prescaler, 0x209BF, FieldText::none),
    TW_FIELD(Rambo1State, irq_delay, 0x209C0, FieldText::none),
    TW_FIELD(Rambo1State, chr_a17, 0x209C1, FieldText::none),
};

// Describe the loaded image; saved for completeness, never restored.
constexpr Field kLayoutTable[] = {
    TW_FIELD(CartridgeState, prg_size, 0x08, FieldText::none),
    TW_FIELD(CartridgeState, prg_pages, 0x0C, FieldText::none),
    TW_FIELD(CartridgeState, chr_length, 0x18, FieldText::none),
    TW_FIELD(CartridgeState, chr_pages, 0x1C, FieldText::none),
    TW_FIELD(CartridgeState, chr_is_ram, 0x20, FieldText::none),
    TW_FIELD(CartridgeState, chr_writable_offset, 0x24, FieldText::none),
    TW_FIELD(CartridgeState, chr_writable_length, 0x28, FieldText::none),
    TW_FIELD(CartridgeState, wram_size, 0x7B8, FieldText::none),
    TW_FIELD(CartridgeState, board, 0x7C0, FieldText::none),
    TW_FIELD(CartridgeState, watches_ppu_bus, 0x7C3, FieldText::none),
    TW_FIELD(CartridgeState, cpu_clock, 0x7C4, FieldText::none),
    TW_FIELD(CartridgeState, is_disk, 0x7C5, FieldText::none),
};

// Base for the header table's offsets, which are relative to it. For example, data_offset at 40
// lands at 0x78 + 40 = 0xA0, clear of the main EEPROM record at 0xA8.
constexpr u32 kHeaderImageOffset = 0x78;
using H = CartridgeHeader;
// Written by store_cart_image only. load_cart_image never reads it back, so the header of a
// restored state always stays the one from the current load.
constexpr Field kHeaderTable[] = {
    TW_FIELD(H, prg_rom_size, 0, FieldText::none),
    TW_FIELD(H, chr_rom_size, 4, FieldText::none),
    TW_FIELD(H, prg_ram_size, 8, FieldText::none),
    TW_FIELD(H, prg_nvram_size, 12, FieldText::none),
    TW_FIELD(H, chr_ram_size, 16, FieldText::none),
    TW_FIELD(H, chr_nvram_size, 20, FieldText::none),
    TW_FIELD(H, mapper, 24, FieldText::none),
    TW_FIELD(H, submapper, 26, FieldText::none),
    TW_FIELD(H, nes2, 27, FieldText::none),
    TW_FIELD(H, four_screen, 28, FieldText::none),
    TW_FIELD(H, vertical_mirroring, 29, FieldText::none),
    TW_FIELD(H, battery, 30, FieldText::none),
    TW_FIELD(H, trainer, 31, FieldText::none),
    TW_FIELD(H, timing, 32, FieldText::none),
    TW_FIELD(H, console_type, 33, FieldText::none),
    TW_FIELD(H, data_offset, 40, FieldText::none),
};

// Machine state: saved and restored.
constexpr Field kStateTable[] = {
    TW_FIELD(CartridgeState, chr_writable, 0x2C, FieldText::none),
    TW_FIELD(CartridgeState, chr_ciram, 0x34, FieldText::none),
    TW_FIELD(CartridgeState, internal_ram, 0x3B8, FieldText::none),
    TW_FIELD(CartridgeState, wram_offset, 0x7BC, FieldText::none),
    // 128 KiB of work RAM, as 8-byte elements to stay within a field's element count.
    Field{"wram", u32(offsetof(CartridgeState, wram)), 8, kWorkRamCapacity / 8, 0x7C6, FieldText::none, 0, false},
    TW_FIELD(CartridgeState, wram_enabled, 0x207C6, FieldText::none),
};

// Board register fields that are stored and restored like the others but, unlike them, are not
// published as a span.
constexpr Field kRegisterImageTable[] = {
    TW_FIELD(R, a12_low_cycle, 0x207F8, FieldText::none),
    TW_FIELD(R, ppu_data_reads, 0x20801, FieldText::none),
};

// The EEPROM's size is part of the loaded image; everything else is state.
constexpr u32 kEepromMainOffset = 0xA8;
// The two records are 0x1C8 - 0xA8 = 0x120 (288) bytes apart, which fits the last state field,
// write_time, at 280.
constexpr u32 kEepromSecondOffset = 0x1C8;
using E = EepromRecord;
// The size sits at 256, after the data field at 0; it is stored but never loaded, so the record
// keeps the size the current load gave it.
constexpr Field kEepromSizeTable[] = {TW_FIELD(E, size, 256, FieldText::none)};
// Offsets are relative to the record's base, so the same table serves both EEPROMs.
constexpr Field kEepromStateTable[] = {
    TW_FIELD(E, data, 0, FieldText::none),         TW_FIELD(E, scl, 258, FieldText::none),
    TW_FIELD(E, sda, 259, FieldText::none),        TW_FIELD(E, pull, 260, FieldText::none),
    TW_FIELD(E, state, 261, FieldText::none),      TW_FIELD(E, next_state, 262, FieldText::none),
    TW_FIELD(E, bit_count, 263, FieldText::none),  TW_FIELD(E, shift, 264, FieldText::none),
    TW_FIELD(E, address, 265, FieldText::none),    TW_FIELD(E, page_buffer, 266, FieldText::none),
    TW_FIELD(E, valid_mask, 270, FieldText::none), TW_FIELD(E, page_base, 271, FieldText::none),
    TW_FIELD(E, ack_phase, 272, FieldText::none),  TW_FIELD(E, write_time, 280, FieldText::none),
};

// Writes size and state together; loading uses only the state table.
void store_eeprom(const EepromRecord& e, u8* image) {
  store_fields(kEepromSizeTable, &e, image);
  store_fields(kEepromStateTable, &e, image);
}

// A state image names windows by offset; keep each inside the loaded memory so a damaged
// image cannot send a bus access past the buffers.
void keep_windows_in_memory() {
  // PRG windows flagged as work RAM or open bus do not index PRG, so they are left as they are.
  // The rest are reduced modulo the PRG size and aligned down to 4 KiB.
  for (u32& entry : cart.prg_off) {
    if (entry & (kPrgWram | kPrgOpen)) continue;
    // With no PRG, every such window becomes open bus. Example: with 128 KiB PRG (0x20000),
    // 0x23456 becomes 0x3456, then 0x3000.
    entry = cart.prg.empty() ? kPrgOpen : u32(entry % cart.prg.size()) & ~0xFFFu;
  }
  // With no CHR the CHR windows are left untouched. Otherwise each is reduced modulo the CHR size
  // and aligned down to 1 KiB, for example 0x2C17 with 8 KiB CHR gives 0x0C17, then 0x0C00.
  if (cart.chr.empty()) return;
  for (u32& offset : cart.chr_off) offset = u32(offset % cart.chr.size()) & ~0x3FFu;
}

}  // namespace

// The clear must come first. Bytes that no table covers then always read as zero, so two images of
// the same state compare equal.
void store_cart_image(u8* image) {
  std::memset(image, 0, kCartImageSize);
  store_fields(kLayoutTable, &cart, image);
  // Header fields are written relative to kHeaderImageOffset, not to the image start.
  store_fields(kHeaderTable, &cart.header, image + kHeaderImageOffset);
  store_fields(kStateTable, &cart, image);
  store_fields(kWindowTable, &cart, image);
  // Each EEPROM record goes to its own base, with both size and state.
  store_eeprom(cart.eeprom_main, image + kEepromMainOffset);
  store_eeprom(cart.eeprom_second, image + kEepromSecondOffset);
  // Barcode state lives in its own object, not in cart, but shares the same image.
  store_fields(kBarcodeFields, &barcode, image);
  // Flash chip fields are taken from cart.regs, like the register tables that follow.
  store_fields(kFlashChipFields, &cart.regs, image);
  store_fields(kCommonRegisterTable, &cart.regs, image);
  store_fields(kPatternLatchTable, &cart.regs, image);
  store_fields(kVrcTable, &cart.regs, image);
  store_fields(kRegisterImageTable, &cart.regs, image);
  // From here each board block is stored from its own sub-structure of cart.regs, with offsets
  // that are still absolute within the image.
  store_fields(kMmc5Table, &cart.regs.mmc5, image);
  store_fields(kSs88006Table, &cart.regs.ss88006, image);
  store_fields(kRambo1Table, &cart.regs.rambo1, image);
  store_fields(kNamco163Table, &cart.regs.namco163, image);
  store_fields(kFme7Table, &cart.regs.fme7, image);
  store_fields(kVrc6AudioTable, &cart.regs.vrc6_audio, image);
  store_fields(kVrc7AudioTable, &cart.regs.vrc7_audio, image);
}

// Reads only what counts as machine state, never the layout, header or EEPROM size. The PRG and
// CHR the state belongs to must already be loaded, because the window clamp below measures against
// them.
void load_cart_image(const u8* image) {
  load_fields(kStateTable, image, &cart);
  load_fields(kWindowTable, image, &cart);
  // Only the state table, so the size each EEPROM got from the current load survives.
  load_fields(kEepromStateTable, image + kEepromMainOffset, &cart.eeprom_main);
  load_fields(kEepromStateTable, image + kEepromSecondOffset, &cart.eeprom_second);
  load_fields(kBarcodeFields, image, &barcode);
  // Flash chip and register fields are restored straight into cart.regs, with no range check of
  // their own.
  load_fields(kFlashChipFields, image, &cart.regs);
  load_fields(kCommonRegisterTable, image, &cart.regs);
  load_fields(kPatternLatchTable, image, &cart.regs);
  load_fields(kVrcTable, image, &cart.regs);
  load_fields(kRegisterImageTable, image, &cart.regs);
  // Board blocks are read into the same sub-structures they were stored from.
  load_fields(kMmc5Table, image, &cart.regs.mmc5);
  load_fields(kSs88006Table, image, &cart.regs.ss88006);
  load_fields(kRambo1Table, image, &cart.regs.rambo1);
  load_fields(kNamco163Table, image, &cart.regs.namco163);
  load_fields(kFme7Table, image, &cart.regs.fme7);
  load_fields(kVrc6AudioTable, image, &cart.regs.vrc6_audio);
  load_fields(kVrc7AudioTable, image, &cart.regs.vrc7_audio);
  // Must follow the window table's load, which has just overwritten prg_off and chr_off with the
  // image's values.
  keep_windows_in_memory();
}

// Published views of the tables above for other code. The layout, header, state, EEPROM and
// register-image tables stay private to this file.
const std::span<const Field> kCartWindowFields{kWindowTable};
const std::span<const Field> kCommonRegisterFields{kCommonRegisterTable};
const std::span<const Field> kPatternLatchFields{kPatternLatchTable};
const std::span<const Field> kVrcFields{kVrcTable};
const std::span<const Field> kMmc5Fields{kMmc5Table};
const std::span<const Field> kSs88006Fields{kSs88006Table};
const std::span<const Field> kRambo1Fields{kRambo1Table};
const std::span<const Field> kNamco163Fields{kNamco163Table};
const std::span<const Field> kFme7Fields{kFme7Table};
const std::span<const Field> kVrc6AudioFields{kVrc6AudioTable};
// Spans over constexpr arrays of static storage, so they stay valid for the program's lifetime.
const std::span<const Field> kVrc7AudioFields{kVrc7AudioTable};

}  // namespace tw
