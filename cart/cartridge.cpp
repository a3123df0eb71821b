#include "cart/cartridge.h"

#include <cstring>

#include "cart/cartridge_fields.h"

namespace tw {

CartridgeState cart;

namespace {

constexpr Field with_digits(Field f, u8 digits) {
  f.digits = digits;
  return f;
}

using R = BoardRegisters;

constexpr Field kWindowTable[] = {
    with_digits(TW_FIELD(CartridgeState, prg_off, 0x38, FieldText::hex), 6),
    with_digits(TW_FIELD(CartridgeState, chr_off, 0x58, FieldText::hex), 6),
    TW_FIELD(CartridgeState, mirroring, 0x7C2, FieldText::hex),
    TW_FIELD(CartridgeState, wram_readable, 0x207C7, FieldText::hex),
    TW_FIELD(CartridgeState, wram_writable, 0x207C8, FieldText::hex),
};

constexpr Field kCommonRegisterTable[] = {
    TW_FIELD(R, shift, 0x207D0, FieldText::hex),
    TW_FIELD(R, shift_count, 0x207D1, FieldText::hex),
    TW_FIELD(R, ctrl, 0x207D2, FieldText::hex),
    TW_FIELD(R, chr0, 0x207D3, FieldText::hex),
    TW_FIELD(R, chr1, 0x207D4, FieldText::hex),
    TW_FIELD(R, prg, 0x207D5, FieldText::hex),
    TW_FIELD(R, bank_select, 0x207E0, FieldText::hex),
    TW_FIELD(R, reg, 0x207E1, FieldText::hex),
    TW_FIELD(R, mirror_reg, 0x207E9, FieldText::hex),
    TW_FIELD(R, ram_protect, 0x207EA, FieldText::hex),
    TW_FIELD(R, irq_latch, 0x207EB, FieldText::hex),
    TW_FIELD(R, irq_counter, 0x207EC, FieldText::hex),
    TW_FIELD(R, irq_reload, 0x207ED, FieldText::hex),
    TW_FIELD(R, irq_enable, 0x207EE, FieldText::hex),
    TW_FIELD(R, irq_out, 0x207EF, FieldText::hex),
    TW_FIELD(R, a12, 0x207F0, FieldText::hex),
    TW_FIELD(R, latch, 0x20800, FieldText::hex),
};

constexpr Field kPatternLatchTable[] = {
    TW_FIELD(R, pattern_pending, 0x20802, FieldText::decimal),
    TW_FIELD(R, pattern_addr, 0x20804, FieldText::hex),
};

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

constexpr u32 kHeaderImageOffset = 0x78;
using H = CartridgeHeader;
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
    Field{"wram", u32(offsetof(CartridgeState, wram)), 8, kWorkRamCapacity / 8, 0x7C6,
          FieldText::none, 0, false},
    TW_FIELD(CartridgeState, wram_enabled, 0x207C6, FieldText::none),
};

constexpr Field kRegisterImageTable[] = {
    TW_FIELD(R, a12_low_cycle, 0x207F8, FieldText::none),
};

// The EEPROM's size is part of the loaded image; everything else is state.
constexpr u32 kEepromMainOffset = 0xA8;
constexpr u32 kEepromSecondOffset = 0x1C8;
using E = EepromRecord;
constexpr Field kEepromSizeTable[] = {TW_FIELD(E, size, 256, FieldText::none)};
constexpr Field kEepromStateTable[] = {
    TW_FIELD(E, data, 0, FieldText::none),
    TW_FIELD(E, scl, 258, FieldText::none),
    TW_FIELD(E, sda, 259, FieldText::none),
    TW_FIELD(E, pull, 260, FieldText::none),
    TW_FIELD(E, state, 261, FieldText::none),
    TW_FIELD(E, next_state, 262, FieldText::none),
    TW_FIELD(E, bit_count, 263, FieldText::none),
    TW_FIELD(E, shift, 264, FieldText::none),
    TW_FIELD(E, address, 265, FieldText::none),
    TW_FIELD(E, page_buffer, 266, FieldText::none),
    TW_FIELD(E, valid_mask, 270, FieldText::none),
    TW_FIELD(E, page_base, 271, FieldText::none),
    TW_FIELD(E, ack_phase, 272, FieldText::none),
    TW_FIELD(E, write_time, 280, FieldText::none),
};

void store_eeprom(const EepromRecord& e, u8* image) {
  store_fields(kEepromSizeTable, &e, image);
  store_fields(kEepromStateTable, &e, image);
}

// A state image names windows by offset; keep each inside the loaded memory so a damaged
// image cannot send a bus access past the buffers.
void keep_windows_in_memory() {
  for (u32& entry : cart.prg_off) {
    if (entry & (kPrgWram | kPrgOpen)) continue;
    entry = cart.prg.empty() ? kPrgOpen : u32(entry % cart.prg.size()) & ~0xFFFu;
  }
  if (cart.chr.empty()) return;
  for (u32& offset : cart.chr_off) offset = u32(offset % cart.chr.size()) & ~0x3FFu;
}

}  // namespace

void store_cart_image(u8* image) {
  std::memset(image, 0, kCartImageSize);
  store_fields(kLayoutTable, &cart, image);
  store_fields(kHeaderTable, &cart.header, image + kHeaderImageOffset);
  store_fields(kStateTable, &cart, image);
  store_fields(kWindowTable, &cart, image);
  store_eeprom(cart.eeprom_main, image + kEepromMainOffset);
  store_eeprom(cart.eeprom_second, image + kEepromSecondOffset);
  store_fields(kCommonRegisterTable, &cart.regs, image);
  store_fields(kPatternLatchTable, &cart.regs, image);
  store_fields(kVrcTable, &cart.regs, image);
  store_fields(kRegisterImageTable, &cart.regs, image);
  store_fields(kMmc5Table, &cart.regs.mmc5, image);
}

void load_cart_image(const u8* image) {
  load_fields(kStateTable, image, &cart);
  load_fields(kWindowTable, image, &cart);
  load_fields(kEepromStateTable, image + kEepromMainOffset, &cart.eeprom_main);
  load_fields(kEepromStateTable, image + kEepromSecondOffset, &cart.eeprom_second);
  load_fields(kCommonRegisterTable, image, &cart.regs);
  load_fields(kPatternLatchTable, image, &cart.regs);
  load_fields(kVrcTable, image, &cart.regs);
  load_fields(kRegisterImageTable, image, &cart.regs);
  load_fields(kMmc5Table, image, &cart.regs.mmc5);
  keep_windows_in_memory();
}

const std::span<const Field> kCartWindowFields{kWindowTable};
const std::span<const Field> kCommonRegisterFields{kCommonRegisterTable};
const std::span<const Field> kPatternLatchFields{kPatternLatchTable};
const std::span<const Field> kVrcFields{kVrcTable};
const std::span<const Field> kMmc5Fields{kMmc5Table};

}  // namespace tw
