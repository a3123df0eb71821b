#include "cart/boards/datach_barcode.h"

#include <cstring>

#include "base/console.h"
#include "cart/cartridge.h"

namespace tw {

BarcodeRecord barcode;

namespace {

constexpr u16 kDatachBoard = 157;
constexpr u32 kLeadingLight = 33;
constexpr u32 kTrailingLight = 32;

// The bars (1 dark) of each digit's left-hand odd-parity code; the even-parity code is the
// right-hand code read backwards, and the right-hand code is the odd one inverted.
constexpr u8 kOddParity[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// EAN-13: which of the six left digits use even parity, by the first digit (bit 5 = leftmost).
constexpr u8 kEvenParityDigits[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

u8 right_code(u8 digit) { return u8(~kOddParity[digit] & 0x7F); }

u8 even_code(u8 digit) {
  const u8 right = right_code(digit);
  u8 reversed = 0;
  for (u8 i = 0; i < 7; ++i) reversed = u8(reversed | (((right >> i) & 1) << (6 - i)));
  return reversed;
}

struct ModuleWriter {
  BarcodeRecord& out;
  void light(u32 count) {
    for (u32 i = 0; i < count; ++i) out.modules[out.module_count++] = 1;
  }
  // Bars given most significant first; a bar is a dark module.
  void bars(u8 pattern, u8 width) {
    for (int i = width - 1; i >= 0; --i) out.modules[out.module_count++] = ((pattern >> i) & 1) ? 0 : 1;
  }
};

bool valid_digits(const char* digits, u8 (&values)[13], u32& count) {
  const size_t length = std::strlen(digits);
  if (length != 8 && length != 12 && length != 13) return false;
  count = 0;
  if (length == 12) values[count++] = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    values[count++] = u8(digits[i] - '0');
  }
  u32 total = 0;
  for (u32 i = 0; i < count; ++i) total += values[count - 1 - i] * (i % 2 == 0 ? 1 : 3);
  return total % 10 == 0;
}

}  // namespace

bool build_barcode(const char* digits, u32 cycles_per_module, BarcodeRecord& out) {
  u8 values[13];
  u32 count = 0;
  if (cycles_per_module < 1 || cycles_per_module > kMaxCyclesPerModule) return false;
  if (!valid_digits(digits, values, count)) return false;
  out = {};
  out.cycles_per_module = cycles_per_module;
  ModuleWriter w{out};
  const bool ean13 = count == 13;
  const u8* coded = ean13 ? values + 1 : values;
  const u32 half = ean13 ? 6 : 4;
  const u8 even_digits = ean13 ? kEvenParityDigits[values[0]] : 0;
  w.light(kLeadingLight);
  w.bars(0x5, 3);
  for (u32 i = 0; i < half; ++i) {
    const bool even = (even_digits >> (half - 1 - i)) & 1;
    w.bars(even ? even_code(coded[i]) : kOddParity[coded[i]], 7);
  }
  w.bars(0x0A, 5);
  for (u32 i = half; i < 2 * half; ++i) w.bars(right_code(coded[i]), 7);
  w.bars(0x5, 3);
  w.light(kTrailingLight);
  return true;
}

bool datach_swipe(const char* digits, u32 cycles_per_module) {
  if (cart.board != kDatachBoard) return false;
  BarcodeRecord swiped;
  if (!build_barcode(digits, cycles_per_module, swiped)) return false;
  swiped.start_cycle = hw.cycles;
  barcode = swiped;
  return true;
}

u8 barcode_module_at(u64 cycle) {
  const BarcodeRecord& b = barcode;
  // A damaged state image may bring any count and length; they are only ever read here.
  if (b.cycles_per_module == 0 || cycle < b.start_cycle) return 0;
  const u64 module = (cycle - b.start_cycle) / b.cycles_per_module;
  return module < b.module_count && module < sizeof b.modules ? b.modules[module] : 0;
}

namespace {

// The image has room for 192 module values, more than the 160 of the longest code.
constexpr Field kBarcodeTable[] = {
    Field{"modules", u32(offsetof(BarcodeRecord, modules)), 1, 192, 0x2E8, FieldText::none, 0, false},
    TW_FIELD(BarcodeRecord, module_count, 0x3A8, FieldText::none),
    TW_FIELD(BarcodeRecord, cycles_per_module, 0x3AC, FieldText::none),
    TW_FIELD(BarcodeRecord, start_cycle, 0x3B0, FieldText::none),
};

}  // namespace

const std::span<const Field> kBarcodeFields{kBarcodeTable};

}  // namespace tw
