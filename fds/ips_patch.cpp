#include "fds/ips_patch.h"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {

constexpr size_t kMagicLength = 5;
constexpr u32 kEofOffset = 0x454F46;  // "EOF" read as an offset
constexpr size_t kMaxRecord = 0xFFFF;
constexpr size_t kFillFrom = 4;      // equal bytes from which a run is written as a fill
constexpr size_t kSplitRepeat = 14;  // equal bytes that end a mixed run so they fill on their own

u32 be(const u8* p, size_t width) {
  u32 v = 0;
  for (size_t k = 0; k < width; ++k) v = v << 8 | p[k];
  return v;
}

// One record as read: where, how many bytes, and either the bytes or the fill byte.
struct Record {
  u32 offset;
  u32 size;
  const u8* bytes;  // null for a fill
  u8 fill;
};

// Walks the records; `each` sees every one. False when the patch is cut short.
template <class Each>
bool walk(std::span<const u8> patch, u32& truncate_to, bool& truncates, Each each) {
  size_t at = kMagicLength;
  truncates = false;
  for (;;) {
    if (patch.size() - at < 3) return false;
    if (std::memcmp(patch.data() + at, "EOF", 3) == 0) {
      at += 3;
      if (patch.size() - at >= 3) {
        truncates = true;
        truncate_to = be(patch.data() + at, 3);
      }
      return true;
    }
    if (patch.size() - at < 5) return false;
    const u32 offset = be(patch.data() + at, 3);
    const u32 size = be(patch.data() + at + 3, 2);
    at += 5;
    if (size == 0) {
      if (patch.size() - at < 3) return false;
      each(Record{offset, be(patch.data() + at, 2), nullptr, patch[at + 2]});
      at += 3;
    } else {
      if (patch.size() - at < size) return false;
      each(Record{offset, size, patch.data() + at, 0});
      at += size;
    }
  }
}

void put_be(std::vector<u8>& out, u32 value, size_t width) {
  for (size_t k = width; k-- > 0;) out.push_back(u8(value >> (8 * k)));
}

void put_bytes(std::vector<u8>& out, u32 offset, const u8* bytes, size_t size) {
  put_be(out, offset, 3);
  put_be(out, u32(size), 2);
  out.insert(out.end(), bytes, bytes + size);
}

void put_fill(std::vector<u8>& out, u32 offset, size_t count, u8 byte) {
  put_be(out, offset, 3);
  put_be(out, 0, 2);
  put_be(out, u32(count), 2);
  out.push_back(byte);
}

size_t repeat_length(std::span<const u8> changed, size_t at) {
  size_t n = 1;
  while (at + n < changed.size() && n < kMaxRecord && changed[at + n] == changed[at]) ++n;
  return n;
}

// A run of differing bytes from `at`, at most a record long, cut before a repeat of 14 bytes.
size_t mixed_length(std::span<const u8> original, std::span<const u8> changed, size_t at) {
  size_t n = 0;
  size_t same = 0;
  while (at + n < changed.size() && n < kMaxRecord && changed[at + n] != original[at + n]) {
    same = n > 0 && changed[at + n] == changed[at + n - 1] ? same + 1 : 1;
    ++n;
    if (same == kSplitRepeat && n > kSplitRepeat) return n - kSplitRepeat;
  }
  return n;
}

}  // namespace

bool ips_apply(std::span<const u8> patch, std::span<const u8> original, std::vector<u8>& patched) {
  if (patch.size() < kMagicLength || std::memcmp(patch.data(), "PATCH", kMagicLength) != 0) return false;
  size_t size = original.size();
  u32 truncate_to = 0;
  bool truncates = false;
  if (!walk(patch, truncate_to, truncates, [&](const Record& r) { size = std::max(size, size_t(r.offset) + r.size); }))
    return false;
  // The buffer holds every record, so none writes past it; the truncation comes after.
  patched.assign(size, 0);
  std::copy(original.begin(), original.end(), patched.begin());
  walk(patch, truncate_to, truncates, [&](const Record& r) {
    // A fill of no bytes has nothing to write, and an empty buffer may have no storage to write to.
    if (r.size == 0) return;
    if (r.bytes)
      std::memcpy(patched.data() + r.offset, r.bytes, r.size);
    else
      std::memset(patched.data() + r.offset, r.fill, r.size);
  });
  if (truncates && truncate_to < patched.size()) patched.resize(truncate_to);
  return true;
}

std::vector<u8> ips_build(std::span<const u8> original, std::span<const u8> changed) {
  std::vector<u8> out = {'P', 'A', 'T', 'C', 'H'};
  changed = changed.first(std::min(changed.size(), original.size()));
  size_t at = 0;
  while (at < changed.size()) {
    if (changed[at] == original[at]) {
      ++at;
      continue;
    }
    const size_t repeat = repeat_length(changed, at);
    const bool fill = repeat >= kFillFrom;
    size_t length = fill ? repeat : mixed_length(original, changed, at);
    size_t start = at;
    // A record may not start where its offset would read as the end marker: it takes one more byte
    // in front, written out as bytes.
    if (start == kEofOffset) {
      start -= 1;
      length = std::min(length + 1, kMaxRecord);
      put_bytes(out, u32(start), changed.data() + start, length);
    } else if (fill) {
      put_fill(out, u32(start), length, changed[start]);
    } else {
      put_bytes(out, u32(start), changed.data() + start, length);
    }
    at = start + length;
  }
  out.insert(out.end(), {'E', 'O', 'F'});
  return out;
}

}  // namespace tw
