// File formats of the headless outputs: PNG and WAV.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/hashes.h"
#include "run/png_writer.h"
#include "run/wav_writer.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Reads four bytes as a big-endian number, the byte order of PNG lengths and fields. The u8 casts
// keep negative chars from sign-extending.
u32 be32(const std::string& s, size_t at) {
  return u32(u8(s[at])) << 24 | u32(u8(s[at + 1])) << 16 | u32(u8(s[at + 2])) << 8 | u8(s[at + 3]);
}

TEST(Png, FullFrameHasThreeStoredBlocksAndValidChunks) {
  std::vector<u32> pixels(256 * 240);
  // Gives each pixel a 24-bit value that varies with its index.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u32(i * 2654435761u) & 0xFFFFFF;
  const std::string path = temp_path("frame.png");
  ASSERT_TRUE(write_png(path.c_str(), pixels.data(), 256, 240));
  const std::string png = read_text_file(path);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  // IHDR at 8: length 13, then type, then 13 bytes and the CRC over type and data.
  EXPECT_EQ(be32(png, 8), 13u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(png, 16), 256u);
  EXPECT_EQ(be32(png, 20), 240u);
  // The CRC follows IHDR's 13 data bytes at 16 + 13 = 29. It covers the 4 type bytes plus the
  // data, 17 bytes.
  EXPECT_EQ(be32(png, 29), crc32(png.data() + 12, 17));
  // The 8-byte signature plus IHDR's 4 + 4 + 13 + 4 bytes puts IDAT at 33.
  const size_t idat = 33;
  EXPECT_EQ(png.substr(idat + 4, 4), "IDAT");
  const u32 idat_length = be32(png, idat);
  // 240 rows of a filter byte plus 768 colour bytes make 184,560 bytes. That needs three stored
  // blocks of at most 65535, each with a 5-byte header. The 2-byte zlib header and the 4-byte
  // checksum complete the data.
  EXPECT_EQ(idat_length, 2u + (3 * 256 + 1) * 240 + 5 * 3 + 4);
  EXPECT_EQ(be32(png, idat + 8 + idat_length), crc32(png.data() + idat + 4, idat_length + 4));
  // First stored block: not final, 65535 bytes; then the first pixel's colour after the filter byte.
  EXPECT_EQ(u8(png[idat + 8]), 0x78);
  EXPECT_EQ(u8(png[idat + 10]), 0);
  // The block header byte is at idat + 10, after the two zlib bytes. Its length follows, low byte
  // first.
  EXPECT_EQ(u8(png[idat + 11]) | u8(png[idat + 12]) << 8, 65535);
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(Png, UnwritablePathFails) {
  const u32 pixel = 0;
  EXPECT_FALSE(write_png("/nonexistent-folder/x.png", &pixel, 1, 1));
}

TEST(Wav, HeaderWithoutSamplesIsAValidEmptyFile) {
  const std::string path = temp_path("empty.wav");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  write_wav_header(file, 48000, 0);
  std::fclose(file);
  const std::string wav = read_text_file(path);
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // 36 is the file size minus the 8-byte RIFF header when no samples follow. The byte rate at 28
  // is twice the 48000 sample rate, and the data size at 40 is zero.
  EXPECT_EQ(u8(wav[4]), 36);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u8(wav[24]) | u8(wav[25]) << 8 | u8(wav[26]) << 16, 48000);
  EXPECT_EQ(u8(wav[28]) | u8(wav[29]) << 8 | u8(wav[30]) << 16, 96000);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(wav.substr(40, 4), std::string(4, '\0'));
}

}  // namespace
}  // namespace tw::test
