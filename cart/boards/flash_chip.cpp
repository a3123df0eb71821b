#include "cart/boards/flash_chip.h"

#include <algorithm>

#include "base/hashes.h"
#include "cart/board_table.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

namespace {

constexpr u32 KiB = 1024;
constexpr u32 kSectorSize = 4 * KiB;

// Where the chip is in a command sequence. The first two cycles of every command are the unlock
// pair; an erase repeats it after $80.
enum Step : u8 { kIdle, kUnlocked1, kUnlocked2, kProgram, kEraseSetup, kEraseUnlocked1, kEraseUnlocked2 };
enum Mode : u8 { kReadArray, kSoftwareId };

// During command cycles the chip decodes only its address lines A14-A0.
bool at_5555(u32 flash_address) { return (flash_address & 0x7FFF) == 0x5555; }
bool at_2AAA(u32 flash_address) { return (flash_address & 0x7FFF) == 0x2AAA; }

u32 chip_offset(u32 flash_address) { return flash_address % cart.prg_size; }

void program_byte(u32 flash_address, u8 value) {
  const u32 at = chip_offset(flash_address);
  cart.prg[at] &= value;  // programming only clears bits
  refresh_rewritten_prg_pages(at / kSectorSize, 1);
}

void erase(u32 first, u32 length) {
  std::fill_n(cart.prg.begin() + first, length, u8(0xFF));
  refresh_rewritten_prg_pages(first / kSectorSize, length / kSectorSize);
}

Step after_command(u32 flash_address, u8 value) {
  auto& r = cart.regs;
  if (!at_5555(flash_address)) return kIdle;
  switch (value) {
    case 0xA0: return kProgram;
    case 0x80: return kEraseSetup;
    case 0x90: r.flash_mode = kSoftwareId; return kIdle;
    default: return kIdle;
  }
}

Step after_erase_command(u32 flash_address, u8 value) {
  if (value == 0x30) {
    erase(chip_offset(flash_address) & ~(kSectorSize - 1), kSectorSize);
  } else if (value == 0x10 && at_5555(flash_address)) {
    erase(0, cart.prg_size);
  }
  return kIdle;
}

Step next_step(u32 flash_address, u8 value) {
  switch (Step(cart.regs.flash_step)) {
    case kIdle: return value == 0xAA && at_5555(flash_address) ? kUnlocked1 : kIdle;
    case kUnlocked1: return value == 0x55 && at_2AAA(flash_address) ? kUnlocked2 : kIdle;
    case kUnlocked2: return after_command(flash_address, value);
    case kProgram: program_byte(flash_address, value); return kIdle;
    case kEraseSetup: return value == 0xAA && at_5555(flash_address) ? kEraseUnlocked1 : kIdle;
    case kEraseUnlocked1: return value == 0x55 && at_2AAA(flash_address) ? kEraseUnlocked2 : kIdle;
    case kEraseUnlocked2: return after_erase_command(flash_address, value);
  }
  return kIdle;
}

// Device codes of the 128, 256 and 512 KiB parts.
u8 device_code() {
  if (cart.prg_size <= 128 * KiB) return 0xB5;
  return cart.prg_size <= 256 * KiB ? 0xB6 : 0xB7;
}

bool flash_shows_id() { return cart.regs.flash_mode == kSoftwareId; }

constexpr Field kFlashChipTable[] = {
    TW_FIELD(BoardRegisters, flash_step, 0x207F1, FieldText::decimal),
    TW_FIELD(BoardRegisters, flash_mode, 0x207F2, FieldText::decimal),
};

}  // namespace

const std::span<const Field> kFlashChipFields{kFlashChipTable};

bool prg_is_flash() { return current_board().save == SaveRegions::flash_prg && cart.header.battery; }

void flash_write(u32 flash_address, u8 value) {
  auto& r = cart.regs;
  // $F0 leaves the ID mode and abandons any sequence, whatever cycle it comes in, except as the
  // byte a program command writes.
  if (value == 0xF0 && r.flash_step != kProgram) {
    r.flash_mode = kReadArray;
    r.flash_step = kIdle;
    return;
  }
  r.flash_step = next_step(flash_address, value);
}

void flash_cover_prg_windows() {
  if (!flash_shows_id()) return;
  for (u32& entry : cart.prg_off) entry = kPrgOpen;
}

bool flash_id_read(u16 address, u8& value) {
  if (!flash_shows_id()) return false;
  value = (address & 1) ? device_code() : 0xBF;
  return true;
}

u64 flash_hash_step(u64 h) { return horner_field_values(kFlashChipFields, &cart.regs, h); }

void flash_state_lines(std::FILE* out) { write_field_lines(out, "cart.", kFlashChipFields, &cart.regs); }

}  // namespace tw
