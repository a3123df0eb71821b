/*
 * Builds a PNG in memory and writes it out. raw_rows turns each 0x00RRGGBB pixel into three bytes
 * of an unfiltered scanline, and zlib_stored wraps the rows in uncompressed deflate blocks
 * followed by an Adler-32 trailer. png_bytes then frames the signature, IHDR, one IDAT and IEND
 * through put_chunk. write_png only opens, writes and closes, and returns false if the open, the
 * full write or the close fails.
 */
#include "run/png_writer.h"

#include <cstdio>
#include <vector>

#include "base/hashes.h"
#include "base/plain_file.h"

namespace tw {

namespace {

void put_be32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(v >> shift));
}

// The CRC covers the type and the data just appended but not the length, as PNG requires; type_at
// marks where they start.
void put_chunk(std::vector<u8>& out, const char type[4], const std::vector<u8>& data) {
  put_be32(out, u32(data.size()));
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(out.data() + type_at, out.size() - type_at));
}

// Both sums run modulo 65521, with b in the high half and a in the low half.
u32 adler32(const std::vector<u8>& data) {
  u32 a = 1, b = 0;
  for (u8 byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Each row is one filter byte then three bytes per pixel, so 256x240 gives 240 * 769 = 184560
// bytes; the top byte of each pixel is dropped.
std::vector<u8> raw_rows(const u32* pixels, int width, int height) {
  std::vector<u8> raw;
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type none
    for (int x = 0; x < width; ++x) {
      const u32 p = pixels[size_t(y) * width + x];
      raw.push_back(u8(p >> 16));
      raw.push_back(u8(p >> 8));
      raw.push_back(u8(p));
    }
  }
  return raw;
}

std::vector<u8> zlib_stored(const std::vector<u8>& raw) {
  std::vector<u8> z = {0x78, 0x01};
  size_t at = 0;
  // A do-while, so an empty picture (height 0) still gets one empty final block.
  do {
    // A stored block holds at most 65535 bytes, so 184560 bytes become blocks of 65535, 65535 and
    // 53490.
    const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
    const bool final_block = at + length == raw.size();
    z.push_back(final_block ? 1 : 0);
    z.push_back(u8(length));
    z.push_back(u8(length >> 8));
    // LEN is little-endian and is followed by its ones' complement NLEN, as deflate's stored-block
    // header requires.
    z.push_back(u8(~length));
    z.push_back(u8(~length >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    at += length;
  } while (at < raw.size());
  put_be32(z, adler32(raw));
  return z;
}

}  // namespace

std::vector<u8> png_bytes(const u32* pixels, int width, int height) {
  std::vector<u8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<u8> header;
  put_be32(header, u32(width));
  put_be32(header, u32(height));
  // Bit depth 8, colour type 2 (RGB), default compression and filter, no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib_stored(raw_rows(pixels, width, height)));
  put_chunk(png, "IEND", {});
  return png;
}

bool write_png(const char* path, const u32* pixels, int width, int height) {
  const std::vector<u8> png = png_bytes(pixels, width, height);
  std::FILE* out = open_output_file(path, true);
  if (!out) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  return close_output_file(out) && written;
}

}  // namespace tw
