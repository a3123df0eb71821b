#pragma once
#include "base/types.h"

namespace tw {

// The 64-bit mixing step shared by the hash line, the hardware hash and the memory hash.
inline u64 combine(u64 h, u64 v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

// Horner sum with base 131, mod 2^64.
inline u64 horner_step(u64 b, u64 value) { return b * 131u + value; }
u64 horner_bytes(const void* data, size_t length, u64 b = 0);
// The same over 16-bit values.
u64 horner_words(const u16* data, size_t count, u64 b = 0);

constexpr u32 kFnvOffsetBasis = 0x811C9DC5u;
u32 fnv1a32(const void* data, size_t length, u32 h = kFnvOffsetBasis);
inline u32 fnv1a32_u32(u32 h, u32 value) {
  for (int i = 0; i < 4; ++i) h = (h ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
  return h;
}

// Standard reflected CRC-32 (polynomial 0xEDB88320, initial and final inversion).
u32 crc32(const void* data, size_t length);
// Continues a CRC over more bytes; start with crc = 0.
u32 crc32_update(u32 crc, const void* data, size_t length);

}  // namespace tw
