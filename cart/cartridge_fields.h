#pragma once
// Field tables of the cartridge record: the state text, the board hash step and the "CART"
// save-state image are all derived from these.
#include <span>

#include "core/field_table.h"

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

}  // namespace tw
