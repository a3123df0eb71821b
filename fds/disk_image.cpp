#include "fds/disk_image.h"

#include <cstring>

namespace tw {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr u32 kLeadIn = 3537;
constexpr u32 kBlockGap = 122;
constexpr u8 kStartMark = 0x80;
constexpr u8 kMesenCrc[2] = {0x4D, 0x62};
constexpr char kDiskInfoStart[] = "\x01*NINTENDO-HVC*";
constexpr size_t kDiskInfoStartSize = 15;
constexpr size_t kQdCrcOffset = 56;  // the first block's stored CRC in a .qd image
constexpr u32 kQdStoredCrc = 2;

enum BlockCode : u8 { kDiskInfo = 1, kFileAmount = 2, kFileHeader = 3, kFileData = 4 };

bool qd_first_block_crc_matches(const u8* bytes, size_t size) {
  if (size <= 58 || bytes[58] != kFileAmount) return false;
  const u16 stored = u16(bytes[kQdCrcOffset] | bytes[kQdCrcOffset + 1] << 8);
  return stored == disk_crc(bytes, kQdCrcOffset);
}

// The bytes of one side as the walk reads them: under mesen past the side's end into the rest of
// the file, otherwise confined to the side; bytes outside the file read as $00.
struct SideReader {
  const u8* bytes;
  size_t size;
  u64 side_start;
  u64 limit;  // offsets from side_start at or past this read as $00

  u8 at(u64 j) const {
    if (j >= limit) return 0;
    const u64 offset = side_start + j;
    return offset < size ? bytes[offset] : 0;
  }
};

struct CountSink {
  size_t length = 0;
  void put(u8) { ++length; }
  void zeros(size_t n) { length += n; }
};

// Writes only inside the buffer the length pass sized; a pass that came out longer shows in `length`.
struct FillSink {
  u8* out;
  size_t capacity;
  size_t length = 0;
  void put(u8 b) {
    if (length < capacity) out[length] = b;
    ++length;
  }
  void zeros(size_t n) {
    if (length < capacity) std::memset(out + length, 0, n < capacity - length ? n : capacity - length);
    length += n;
  }
};

// Length of the block at j, 0 when the walk ends there. A file's data takes its size from the file
// header right before it; data without that header has no size to take, so it ends the walk.
u64 block_length(const SideReader& side, u64 j, u8 code, u8 previous_code, bool qd) {
  u64 length = 0;
  switch (code) {
    case kDiskInfo: length = 56; break;
    case kFileAmount: length = 2; break;
    case kFileHeader: length = 16; break;
    case kFileData: {
      if (previous_code != kFileHeader) return 0;
      const u64 at = qd ? j - 5 : j - 3;
      length = 1 + (side.at(at) | u64(side.at(at + 1)) << 8);
      break;
    }
    default: return 0;
  }
  return qd ? length + kQdStoredCrc : length;
}

template <class Sink>
void emit_block(Sink& sink, const SideReader& side, u64 j, u64 length, bool qd, int crc_mode) {
  sink.put(kStartMark);
  u16 crc = disk_crc_step(0, kStartMark);
  for (u64 k = 0; k < length; ++k) {
    const u8 b = side.at(j + k);
    sink.put(b);
    crc = disk_crc_step(crc, b);
  }
  if (!qd) {
    sink.put(crc_mode == kCrcMesen ? kMesenCrc[0] : u8(crc));
    sink.put(crc_mode == kCrcMesen ? kMesenCrc[1] : u8(crc >> 8));
  }
  sink.zeros(kBlockGap);
}

template <class Sink>
void walk_side(Sink& sink, const SideReader& side, const FdsImageInfo& info, const FdsOptions& options) {
  const bool qd = info.format == kFdsQd;
  const bool confined = options.profile != kProfileMesen;
  const u64 file_end = side.size > side.side_start ? side.size - side.side_start : 0;
  sink.zeros(kLeadIn);
  u64 j = 0;
  u8 previous_code = 0;
  for (;;) {
    const u8 code = side.at(j);
    const u64 length = block_length(side, j, code, previous_code, qd);
    const bool is_block = code >= kDiskInfo && code <= kFileData;
    if (!is_block) {
      // Under the later profiles whatever follows the last block stays on the disk behind a mark.
      if (confined && j < info.side_size && sink.length + 1 + (info.side_size - j) <= kMaxStreamBytes) {
        sink.put(kStartMark);
        for (u64 k = j; k < info.side_size; ++k) sink.put(side.at(k));
      }
      break;
    }
    if (length == 0) break;
    if (confined ? j + length >= info.side_size : j + length > file_end) break;
    const u64 emitted = 1 + length + (qd ? 0 : 2) + kBlockGap;
    if (sink.length + emitted > kMaxStreamBytes) break;
    emit_block(sink, side, j, length, qd, options.crc_mode);
    j += length;
    previous_code = code;
  }
  if (sink.length < info.side_size) sink.zeros(info.side_size - sink.length);
}

}  // namespace

u16 disk_crc_step(u16 crc, u8 byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? u16((crc >> 1) ^ 0x8408) : u16(crc >> 1);
  return crc;
}

u16 disk_crc(const u8* block, size_t length) {
  u16 crc = disk_crc_step(0, kStartMark);
  for (size_t i = 0; i < length; ++i) crc = disk_crc_step(crc, block[i]);
  return crc;
}

FdsImageInfo fds_probe_image(const u8* bytes, size_t size, bool force_qd) {
  FdsImageInfo info{};
  u64 expected = 0;
  if (size >= kHeaderSize && std::memcmp(bytes, "FDS\x1A", 4) == 0 && !force_qd) {
    info = {kFdsHeadered, u32(kHeaderSize), kFdsSideSize, bytes[4], kFitExact, kProbeOk};
    expected = kHeaderSize + u64(kFdsSideSize) * info.side_count;
  } else {
    const bool disk_info_first =
        size >= kDiskInfoStartSize && std::memcmp(bytes, kDiskInfoStart, kDiskInfoStartSize) == 0;
    if (!disk_info_first && !(force_qd && size > 0)) return {kFdsNone, 0, 0, 0, kFitExact, kProbeNoSide};
    const bool qd = force_qd || (disk_info_first && qd_first_block_crc_matches(bytes, size));
    info.format = qd ? kFdsQd : kFdsHeaderless;
    info.side_size = qd ? kQdSideSize : kFdsSideSize;
    const u64 count = size / info.side_size;
    expected = count * info.side_size;
    info.result = count > kMaxFdsSides ? kProbeTooManySides : kProbeOk;
    info.side_count = u32(count > kMaxFdsSides ? 0 : count);
  }
  info.size_fit = size < expected ? kFitShort : size > expected ? kFitLong : kFitExact;
  if (info.result == kProbeOk && info.side_count == 0) info.result = kProbeNoSide;
  return info;
}

bool fds_name_forces_qd(const char* path) {
  const size_t length = std::strlen(path);
  return length >= 3 && (std::strcmp(path + length - 3, ".qd") == 0 || std::strcmp(path + length - 3, ".QD") == 0);
}

bool build_side_stream(const u8* bytes, size_t size, const FdsImageInfo& info, u32 side, const FdsOptions& options,
                       std::vector<u8>& stream) {
  const u64 start = info.data_offset + u64(side) * info.side_size;
  const u64 limit = options.profile == kProfileMesen ? ~u64(0) : info.side_size;
  const SideReader reader{bytes, size, start, limit};
  CountSink count;
  walk_side(count, reader, info, options);
  stream.assign(count.length, 0);
  FillSink fill{stream.data(), stream.size()};
  walk_side(fill, reader, info, options);
  return fill.length == count.length;
}

}  // namespace tw
