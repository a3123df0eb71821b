/*
 * Reads, prints, hashes and copies the fields of a record as a Field table describes them, walking
 * the table in its order each time. Element i of a field lies at offset + i * width bytes into the
 * record. field_value assembles an element from its little-endian bytes, and the hex and decimal
 * state lines print what it returns. The bytes lines, horner_field_bytes, store_fields and
 * load_fields work on the raw bytes instead.
 */
#include "base/field_table.h"

#include <bit>
#include <cstring>

#include "base/hashes.h"

namespace tw {

namespace {

// The index is widened to size_t before the multiply, so i * width is not formed in 32 bits.
const u8* element_bytes(const Field& f, const void* record, u32 i) {
  return static_cast<const u8*>(record) + f.offset + size_t(i) * f.width;
}

}  // namespace

u64 field_value(const Field& f, const void* record, u32 i) {
  const u8* p = element_bytes(f, record, i);
  u64 v = 0;
  // Works from the last byte down, so byte 0 ends up least significant: bytes 34 12 in a width-2
  // field give 0x1234.
  for (int k = f.width - 1; k >= 0; --k) v = (v << 8) | p[k];
  // Sign extension for signed fields: a width-1 element 0xFF has bit 7 set, so every bit above 8
  // is set and the value reads as -1. The width < 8 test keeps the shift below 64.
  if (f.is_signed && f.width < 8 && (v >> (8 * f.width - 1)) & 1) v |= ~0ull << (8 * f.width);
  return v;
}

void write_field_lines(std::FILE* out, const char* prefix, std::span<const Field> fields, const void* record) {
  for (const Field& f : fields) {
    if (f.text == FieldText::none) continue;
    if (f.text == FieldText::bytes) {
      std::fprintf(out, "%s%s", prefix, f.name);
      const u8* p = element_bytes(f, record, 0);
      // Every element's bytes are printed in one run: 40 bytes come out as a space, 32 hex pairs,
      // a space, then 8 pairs.
      const size_t n = size_t(f.width) * f.count;
      for (size_t k = 0; k < n; ++k) std::fprintf(out, "%s%02X", k % 32 == 0 ? " " : "", p[k]);
      std::fputc('\n', out);
      continue;
    }
    for (u32 i = 0; i < f.count; ++i) {
      if (f.count > 1)
        std::fprintf(out, "%s%s[%u] ", prefix, f.name, i);
      else
        std::fprintf(out, "%s%s ", prefix, f.name);
      const u64 v = field_value(f, record, i);
      if (f.text == FieldText::decimal) {
        if (f.is_signed)
          std::fprintf(out, "%lld\n", static_cast<long long>(v));
        else
          std::fprintf(out, "%llu\n", static_cast<unsigned long long>(v));
      } else {
        const int digits = f.digits ? f.digits : 2 * f.width;
        // The mask removes the sign extension again, so a signed width-1 field holding -1 prints
        // as FF rather than sixteen F digits. An 8-byte field takes the full mask because shifting
        // by 64 is undefined.
        const u64 mask = f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1;
        std::fprintf(out, "%0*llX\n", digits, static_cast<unsigned long long>(v & mask));
      }
    }
  }
}

// Hashes the raw bytes, little-endian as stored, so results differ from horner_field_values for
// multi-byte or signed fields. Both continue from b, so calls can chain across tables.
u64 horner_field_bytes(std::span<const Field> fields, const void* record, u64 b) {
  for (const Field& f : fields) b = horner_bytes(element_bytes(f, record, 0), size_t(f.width) * f.count, b);
  return b;
}

u64 horner_field_values(std::span<const Field> fields, const void* record, u64 b) {
  for (const Field& f : fields)
    for (u32 i = 0; i < f.count; ++i) b = horner_step(b, field_value(f, record, i));
  return b;
}

// Host and image are both little-endian, so a field's bytes in the record are its image: save
// states copy whole fields, the 128 KiB of work RAM among them, at memory speed.
static_assert(std::endian::native == std::endian::little);

// Fields with a negative image offset are skipped. The image must be large enough for every saved
// field's offset plus width * count.
void store_fields(std::span<const Field> fields, const void* record, u8* image) {
  for (const Field& f : fields)
    if (f.image_offset >= 0)
      std::memcpy(image + f.image_offset, element_bytes(f, record, 0), size_t(f.width) * f.count);
}

// Copies straight into the record's bytes at the field's offset, the inverse of store_fields for
// the same table.
void load_fields(std::span<const Field> fields, const u8* image, void* record) {
  for (const Field& f : fields)
    if (f.image_offset >= 0)
      std::memcpy(static_cast<u8*>(record) + f.offset, image + f.image_offset, size_t(f.width) * f.count);
}

}  // namespace tw
