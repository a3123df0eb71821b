/*
 * Byte-wise hashes over a buffer: a Horner accumulation through horner_step, 32-bit FNV-1a and a
 * table-driven CRC-32. Each takes a starting value, so one hash can run across several buffers.
 */
#include "core/hashes.h"

#include <array>

namespace tw {

u64 horner_bytes(const void* data, size_t length, u64 b) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < length; ++i) b = horner_step(b, p[i]);
  return b;
}

u32 fnv1a32(const void* data, size_t length, u32 h) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

namespace {

std::array<u32, 256> make_crc_table() {
  std::array<u32, 256> table{};
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

u32 crc32_update(u32 crc, const void* data, size_t length) {
  // The table is built once, on first call, as a function-local static; inverting on entry and
  // exit lets crc32_update(crc32(a), b) equal the CRC of a followed by b.
  static const std::array<u32, 256> table = make_crc_table();
  const u8* p = static_cast<const u8*>(data);
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

u32 crc32(const void* data, size_t length) { return crc32_update(0, data, length); }

}  // namespace tw
