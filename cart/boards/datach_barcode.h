#pragma once
// The Datach reader's barcode: an EAN-13 or EAN-8 code swiped past the reader as a timed sequence
// of light and dark modules, which the game samples through bit 3 of its $6000-$7FFF port.
#include <span>

#include "base/field_table.h"
#include "base/types.h"

namespace tw {

struct BarcodeRecord {
  u8 modules[208];  // 1 light, 0 dark
  u32 module_count;
  u32 cycles_per_module;
  u64 start_cycle;
};
static_assert(sizeof(BarcodeRecord) == 224);

extern BarcodeRecord barcode;
// Saved in the "CART" image; every byte is hashed with the Datach board.
extern const std::span<const Field> kBarcodeFields;

constexpr u32 kMaxCyclesPerModule = 1000000;

// The module sequence of a code: 8, 12 (read with a leading 0) or 13 decimal digits with a valid
// check digit, and a module length of 1 to kMaxCyclesPerModule cycles; false when refused.
bool build_barcode(const char* digits, u32 cycles_per_module, BarcodeRecord& out);
// Swipes the code from the current CPU cycle on; false when the loaded board has no reader or
// the code is refused.
bool datach_swipe(const char* digits, u32 cycles_per_module);
// The module under the reader at a CPU cycle: 1 light, 0 dark or no swipe in progress.
u8 barcode_module_at(u64 cycle);

}  // namespace tw
