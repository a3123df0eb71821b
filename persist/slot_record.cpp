/*
 * Builds and stores the preview shown for a save-state slot. slot_picture shrinks a frame to 64 x
 * 60 by averaging 4 x 4 blocks. write_slot_record packs the frame number, the time and the picture
 * into one fixed-size little-endian record and writes it with atomic_replace. read_slot_record
 * accepts a file only when it has exactly that size, the magic and the same picture dimensions.
 */
#include "persist/slot_record.h"

#include <cstring>

#include "base/atomic_file.h"
#include "base/plain_file.h"

namespace tw {

namespace {

constexpr char kMagic[8] = {'C', 'Y', 'C', 'S', 'L', 'O', 'T', '1'};
// The header is the 8-byte magic, the frame at 8 (4 bytes), the time at 12 (8 bytes), and the
// width at 20 and height at 22 (2 bytes each), so 24 bytes; a record is 24 + 64 * 60 * 4 = 15384
// bytes.
constexpr size_t kHeaderSize = sizeof kMagic + 4 + 8 + 2 + 2;
constexpr size_t kPictureWords = size_t(kSlotPictureWidth) * kSlotPictureHeight;
constexpr size_t kRecordSize = kHeaderSize + kPictureWords * 4;
constexpr int kBlock = 4;

void put_le(u8* p, u64 value, size_t width) {
  for (size_t k = 0; k < width; ++k) p[k] = u8(value >> (8 * k));
}

u64 get_le(const u8* p, size_t width) {
  u64 value = 0;
  // Runs from the highest byte down, so p[0] ends in the low byte: bytes 01 02 read as 0x0201.
  for (size_t k = width; k-- > 0;) value = value << 8 | p[k];
  return value;
}

u32 block_mean(const u32* pixels, int width, int left, int top) {
  u32 sums[4] = {};
  for (int y = top; y < top + kBlock; ++y)
    for (int x = left; x < left + kBlock; ++x)
      for (int channel = 0; channel < 4; ++channel) sums[channel] += pixels[y * width + x] >> (8 * channel) & 0xFF;
  u32 mean = 0;
  for (int channel = 0; channel < 4; ++channel) mean |= (sums[channel] / (kBlock * kBlock)) << (8 * channel);
  return mean;
}

}  // namespace

std::vector<u32> slot_picture(const u32* pixels, int width, int x0) {
  std::vector<u32> small(kPictureWords);
  for (int y = 0; y < kSlotPictureHeight; ++y)
    for (int x = 0; x < kSlotPictureWidth; ++x)
      small[size_t(y) * kSlotPictureWidth + x] = block_mean(pixels, width, x0 + x * kBlock, y * kBlock);
  return small;
}

bool write_slot_record(const char* path, const SlotRecord& record) {
  // A picture of any other size is refused rather than written as a short or long record.
  if (record.picture.size() != kPictureWords) return false;
  std::vector<u8> bytes(kRecordSize);
  u8* p = bytes.data();
  std::memcpy(p, kMagic, sizeof kMagic);
  put_le(p + 8, u32(record.frame), 4);
  put_le(p + 12, u64(record.made_at), 8);
  put_le(p + 20, kSlotPictureWidth, 2);
  put_le(p + 22, kSlotPictureHeight, 2);
  for (size_t i = 0; i < kPictureWords; ++i) put_le(p + kHeaderSize + 4 * i, record.picture[i], 4);
  return atomic_replace(path, bytes.data(), bytes.size());
}

bool read_slot_record(const char* path, SlotRecord& record) {
  std::vector<u8> bytes;
  // The read is capped at the record size, and the exact-size test rejects a truncated file.
  if (read_input_file(path, kRecordSize, bytes) != FileError::none || bytes.size() != kRecordSize) return false;
  const u8* p = bytes.data();
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0 || get_le(p + 20, 2) != kSlotPictureWidth ||
      get_le(p + 22, 2) != kSlotPictureHeight)
    return false;
  // The frame is stored as its 32-bit two's complement, so a negative frame comes back unchanged
  // through the i32 cast.
  record.frame = i32(get_le(p + 8, 4));
  record.made_at = i64(get_le(p + 12, 8));
  record.picture.resize(kPictureWords);
  for (size_t i = 0; i < kPictureWords; ++i) record.picture[i] = u32(get_le(p + kHeaderSize + 4 * i, 4));
  return true;
}

}  // namespace tw
