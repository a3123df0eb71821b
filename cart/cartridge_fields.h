#pragma once
// Field tables of the cartridge record: the state text, the board hash step and the "CART"
// save-state image are all derived from these.
#include <span>

#include "base/field_table.h"

namespace tw {

// prg_off, chr_off, mirroring and the work RAM permissions.
extern const std::span<const Field> kCartWindowFields;
// The registers every board shares, `shift` through `latch`.
extern const std::span<const Field> kCommonRegisterFields;
// MMC2/MMC4 fetch latch.
extern const std::span<const Field> kPatternLatchFields;
// Konami-style CHR registers and the 16-bit / prescaled IRQ counter.
extern const std::span<const Field> kVrcFields;
// The MMC5 block: hashed and saved, not part of the state text.
extern const std::span<const Field> kMmc5Fields;
// The Jaleco SS88006 and RAMBO-1 blocks: hashed and saved.
extern const std::span<const Field> kSs88006Fields;
extern const std::span<const Field> kRambo1Fields;
// The Namco 163/175/340 block and the FME-7 block with its 5B registers: hashed and saved.
extern const std::span<const Field> kNamco163Fields;
extern const std::span<const Field> kFme7Fields;
// The VRC6 and VRC7 sound units: hashed, saved and listed in the state text.
extern const std::span<const Field> kVrc6AudioFields;
extern const std::span<const Field> kVrc7AudioFields;

}  // namespace tw
