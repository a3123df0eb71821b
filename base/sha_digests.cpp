/*
 * Computes SHA-1 and SHA-256 digests of a whole buffer in one call. for_each_padded_block hands
 * each complete 64-byte block straight from the input, and then one or two padded tail blocks, to
 * a lambda. That lambda runs the digest's block function on its array of chaining words. put_words
 * then writes those words big-endian into the digest, and lower_hex formats any byte string as
 * text.
 */
#include "base/sha_digests.h"

#include <cstring>

namespace tw {

namespace {

constexpr size_t kBlockBytes = 64;

// Both rotations need n between 1 and 31, since a shift by 32 is undefined. Every call here uses a
// constant in that range.
u32 rotate_left(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
u32 rotate_right(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

u32 big_endian_word(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }

// Both digests pad the same way: a 1 bit, zeros, and the message length in bits as a big-endian
// 64-bit number, to a whole number of 64-byte blocks. Each block goes to `compress` in turn.
template <typename Compress>
void for_each_padded_block(const void* data, size_t length, Compress compress) {
  const u8* bytes = static_cast<const u8*>(data);
  // Complete blocks are compressed in place, without copying.
  size_t whole = length / kBlockBytes;
  for (size_t b = 0; b < whole; ++b) compress(bytes + b * kBlockBytes);
  // The tail buffer starts zeroed, so the padding's zero bytes need no writing.
  u8 tail[2 * kBlockBytes] = {};
  const size_t rest = length % kBlockBytes;
  if (rest > 0) std::memcpy(tail, bytes + whole * kBlockBytes, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the leftover bytes. For example, 55
  // leftover bytes need 64 and fit one block, while 56 need 65 and take two. An empty message
  // gives one block holding 0x80 and a zero length.
  const size_t tail_bytes = rest + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
  const u64 bits = u64(length) * 8;
  // The bit length fills the last 8 bytes of the tail, low byte last.
  for (int i = 0; i < 8; ++i) tail[tail_bytes - 1 - i] = u8(bits >> (8 * i));
  for (size_t at = 0; at < tail_bytes; at += kBlockBytes) compress(tail + at);
}

template <size_t N>
void put_words(const u32 (&words)[N], u8* out) {
  // Each word is written most significant byte first, 4 bytes per word.
  for (size_t i = 0; i < N; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + size_t(b)] = u8(words[i] >> (24 - 8 * b));
}

// Round constants, one added per round in order.
constexpr u32 kSha256Rounds[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

void sha256_block(u32 (&h)[8], const u8* block) {
  u32 w[64];
  // The message schedule: the block's 16 words, then 48 more, each made from four earlier words.
  for (int i = 0; i < 16; ++i) w[i] = big_endian_word(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const u32 s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const u32 s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // k is the eighth working variable, named so because h is the chaining state.
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const u32 s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
    const u32 choice = (e & f) ^ (~e & g);
    const u32 t1 = k + s1 + choice + kSha256Rounds[i] + w[i];
    const u32 s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
    const u32 majority = (a & b) ^ (a & c) ^ (b & c);
    // The assignments run from the last variable up, so each takes the old value of the one before
    // it. Only e and a take new sums, and both use t1 computed before any variable moved.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + s0 + majority;
  }
  // The final working values are gathered first, then added to the chaining words mod 2^32.
  const u32 out[8] = {a, b, c, d, e, f, g, k};
  for (int i = 0; i < 8; ++i) h[i] += out[i];
}

void sha1_block(u32 (&h)[5], const u8* block) {
  u32 w[80];
  for (int i = 0; i < 16; ++i) w[i] = big_endian_word(block + 4 * i);
  // SHA-1's schedule: 80 words, each past the 16th the XOR of four earlier words rotated left by
  // 1.
  for (int i = 16; i < 80; ++i) w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    // Four stages of 20 rounds, each with its own function and constant. The second and fourth
    // stages share the parity function.
    u32 f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const u32 t = rotate_left(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    // c takes b rotated left by 30, not b itself.
    c = rotate_left(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

Sha1Digest sha1(const void* data, size_t length) {
  // The starting chaining words; sha256 below has its own eight.
  u32 h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  for_each_padded_block(data, length, [&](const u8* block) { sha1_block(h, block); });
  Sha1Digest digest;
  put_words(h, digest.data());
  return digest;
}

Sha256Digest sha256(const void* data, size_t length) {
  u32 h[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
  for_each_padded_block(data, length, [&](const u8* block) { sha256_block(h, block); });
  Sha256Digest digest;
  put_words(h, digest.data());
  return digest;
}

std::string lower_hex(const u8* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  // The string is sized for two digits per byte up front, so an empty input gives an empty string.
  std::string text(length * 2, '0');
  for (size_t i = 0; i < length; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace tw
