#include "base/hashes.h"

#include <array>

namespace tw {

namespace {

// Four values a step: the chain through b then carries one multiply per four values instead of
// one per value; mod 2^64 the sum is the same.
template <typename T>
u64 horner_sum(const T* p, size_t count, u64 b) {
  constexpr u64 k1 = 131, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
  const size_t whole_steps = count - count % 4;
  size_t i = 0;
  for (; i < whole_steps; i += 4) b = b * k4 + (p[i] * k3 + p[i + 1] * k2 + p[i + 2] * k1 + p[i + 3]);
  for (; i < count; ++i) b = horner_step(b, p[i]);
  return b;
}

}  // namespace

u64 horner_bytes(const void* data, size_t length, u64 b) { return horner_sum(static_cast<const u8*>(data), length, b); }

u64 horner_words(const u16* data, size_t count, u64 b) { return horner_sum(data, count, b); }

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
  static const std::array<u32, 256> table = make_crc_table();
  const u8* p = static_cast<const u8*>(data);
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

u32 crc32(const void* data, size_t length) { return crc32_update(0, data, length); }

}  // namespace tw
