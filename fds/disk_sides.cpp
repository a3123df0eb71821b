/*
 * Holds the disk's sides in fds_disk: per side, the stream the drive reads and writes, and the
 * stream as built at load. fds_load_image builds the table from a probed image. fds_replace_side
 * and fds_note_changed_byte change streams, bump change_counter, which the disk save watches, and
 * mix each change into content_hash for the memory hash. The save-state section is a 96-byte
 * header plus one record per side; reading it back requires the same options, boot side, side
 * count and loaded streams.
 */
#include "fds/disk_sides.h"

#include <cstring>
#include <new>

#include "base/event_ring.h"
#include "base/hashes.h"
#include "fds/fds_drive.h"

namespace tw {

DiskState fds_disk;

namespace {

constexpr u64 kFnvPrime = 1099511628211ull;
// Header layout: options 0-15, boot side 16, side count 20, inserted side 24, .qd flag 28, content
// hash 32, disk writes 40, change counter 48, write-run image from 56; the rest stays zero.
constexpr size_t kSectionHeaderBytes = 96;
// Per side: loaded length, CRC-32 of the loaded stream, and current length.
constexpr size_t kSideRecordHeader = 12;
constexpr size_t kOptionsAndBoot = 20;

// One FNV-style step: xor the value in, then multiply by the prime.
void mix_into_hash(u64 value) { fds_disk.content_hash = (value ^ fds_disk.content_hash) * kFnvPrime; }

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u64 le64(const u8* p) { return u64(le32(p)) | u64(le32(p + 4)) << 32; }

void put_le(u8* p, u64 value, size_t width) {
  for (size_t k = 0; k < width; ++k) p[k] = u8(value >> (8 * k));
}

// These 20 bytes must match byte for byte when a section is read back.
void put_options_and_boot(u8* p) {
  std::memcpy(p, &fds_disk.options, sizeof fds_disk.options);
  put_le(p + 16, u32(fds_disk.boot_side), 4);
}

bool valid_side(int index) { return index >= 0 && u32(index) < fds_disk.sides.size(); }

// One side record of a section, as the walk finds it.
struct SideRecord {
  const u8* stream;
  u32 length;
};

// Checks the per-side records against the loaded copies; fills `records` when they fit exactly.
bool read_side_records(const u8* p, size_t size, std::vector<SideRecord>& records) {
  size_t at = kSectionHeaderBytes;
  for (const DiskSide& side : fds_disk.sides) {
    // at stays at or below size throughout, so the subtraction cannot wrap.
    if (size - at < kSideRecordHeader) return false;
    const u32 loaded_length = le32(p + at);
    const u32 loaded_crc = le32(p + at + 4);
    const u32 length = le32(p + at + 8);
    at += kSideRecordHeader;
    if (loaded_length != side.loaded.size() || loaded_crc != crc32(side.loaded.data(), side.loaded.size()))
      return false;
    if (length == 0 || length > size - at) return false;
    records.push_back({p + at, length});
    at += length;
  }
  return at == size;
}

}  // namespace

// Builds every side into a local table first, so a failed build or bad_alloc leaves fds_disk
// untouched. A boot side out of range loads with the drive empty.
bool fds_load_image(const u8* bytes, size_t size, const FdsOptions& options, int boot_side) {
  const FdsImageInfo info = fds_probe_image(bytes, size, options.force_qd);
  if (info.result != kProbeOk) return false;
  std::vector<DiskSide> sides;
  try {
    sides.resize(info.side_count);
    for (u32 s = 0; s < info.side_count; ++s) {
      if (!build_side_stream(bytes, size, info, s, options, sides[s].stream)) return false;
      // The loaded copy is what disk saves compare against.
      sides[s].loaded = sides[s].stream;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  fds_disk.sides = std::move(sides);
  fds_disk.options = options;
  fds_disk.boot_side = boot_side;
  fds_disk.inserted = valid_side(boot_side) ? boot_side : -1;
  fds_disk.is_qd = info.format == kFdsQd;
  fds_disk.content_hash = 0;
  fds_disk.disk_writes = 0;
  fds_disk.change_counter = 0;
  fds_disk.run = {};
  return true;
}

void fds_unload() { fds_disk = {}; }

u32 fds_side_count() { return u32(fds_disk.sides.size()); }

int fds_current_side() { return fds_disk.inserted; }

StreamView fds_side_stream(u32 index) {
  if (index >= fds_disk.sides.size()) return {nullptr, 0};
  return {fds_disk.sides[index].stream.data(), fds_disk.sides[index].stream.size()};
}

StreamView fds_loaded_stream(u32 index) {
  if (index >= fds_disk.sides.size()) return {nullptr, 0};
  return {fds_disk.sides[index].loaded.data(), fds_disk.sides[index].loaded.size()};
}

// memcmp skips the copy when the bytes already match, but the counter and hash still change.
bool fds_replace_side(u32 index, const u8* bytes, size_t length) {
  if (index >= fds_disk.sides.size() || !bytes || length == 0) return false;
  const bool in_drive = int(index) == fds_disk.inserted;
  // A side that is inserted but has its motor stopped may still be replaced.
  if (in_drive && fds_drive_active()) return false;
  std::vector<u8>& stream = fds_disk.sides[index].stream;
  try {
    if (stream.size() != length) stream.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (std::memcmp(stream.data(), bytes, length) != 0) std::memcpy(stream.data(), bytes, length);
  ++fds_disk.change_counter;
  // The side index sits above the 32-bit CRC, at bit 40, so equal streams on two different sides
  // mix differently.
  mix_into_hash(u64(crc32(bytes, length)) | u64(index) << 40);
  // For example, a new length of 1000 with the head at 1200 moves the head to 999.
  if (in_drive && fds_drive.position >= length) fds_drive.position = u32(length - 1);
  return true;
}

bool fds_eject(u16 source) {
  if (fds_disk.inserted < 0) return false;
  // Closing the run first keeps a write run from reaching across an eject.
  write_run_close(fds_disk.run);
  fds_disk.inserted = -1;
  ring_event(kRingFdsSide, source, kNoSide);
  return true;
}

bool fds_insert(u32 index, u16 source) {
  // A side can only go into an empty drive.
  if (fds_disk.inserted >= 0 || index >= fds_disk.sides.size()) return false;
  fds_disk.inserted = int(index);
  ring_event(kRingFdsSide, source, index);
  return true;
}

void fds_note_changed_byte(u32 side, u32 position, u8 byte) {
  ++fds_disk.disk_writes;
  ++fds_disk.change_counter;
  mix_into_hash(u64(side) << 32 | u64(position) << 8 | byte);
}

// Adding 1 maps an empty drive (-1) to 0 in the top byte.
u64 fds_memory_hash_value() { return u64(i64(fds_disk.inserted) + 1) << 56 ^ fds_disk.content_hash; }

size_t fds_state_size() {
  size_t size = kSectionHeaderBytes;
  for (const DiskSide& side : fds_disk.sides) size += kSideRecordHeader + side.stream.size();
  return size;
}

void fds_state_write(u8* p) {
  std::memset(p, 0, kSectionHeaderBytes);
  put_options_and_boot(p);
  put_le(p + 20, fds_disk.sides.size(), 4);
  // An empty drive (-1) is stored as $FFFFFFFF and turns back into -1 through int on reading.
  put_le(p + 24, u32(fds_disk.inserted), 4);
  p[28] = fds_disk.is_qd;
  put_le(p + 32, fds_disk.content_hash, 8);
  put_le(p + 40, fds_disk.disk_writes, 4);
  put_le(p + 48, fds_disk.change_counter, 8);
  store_write_run_image(fds_disk.run, p + 56);
  size_t at = kSectionHeaderBytes;
  for (const DiskSide& side : fds_disk.sides) {
    put_le(p + at, side.loaded.size(), 4);
    put_le(p + at + 4, crc32(side.loaded.data(), side.loaded.size()), 4);
    put_le(p + at + 8, side.stream.size(), 4);
    std::memcpy(p + at + kSideRecordHeader, side.stream.data(), side.stream.size());
    at += kSideRecordHeader + side.stream.size();
  }
}

// Every check runs before anything in fds_disk changes.
bool fds_state_read(const u8* p, size_t size, bool apply) {
  if (size < kSectionHeaderBytes) return false;
  u8 current[kOptionsAndBoot];
  put_options_and_boot(current);
  if (std::memcmp(p, current, kOptionsAndBoot) != 0 || le32(p + 20) != fds_disk.sides.size()) return false;
  const int inserted = int(le32(p + 24));
  if (inserted != -1 && !valid_side(inserted)) return false;
  std::vector<SideRecord> records;
  if (!read_side_records(p, size, records)) return false;
  // With apply false, the section is only checked.
  if (!apply) return true;
  // Every stream is made first, so running out of memory changes nothing.
  std::vector<std::vector<u8>> streams;
  try {
    for (const SideRecord& r : records) streams.emplace_back(r.stream, r.stream + r.length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t s = 0; s < streams.size(); ++s) fds_disk.sides[s].stream.swap(streams[s]);
  fds_disk.inserted = inserted;
  fds_disk.content_hash = le64(p + 32);
  fds_disk.disk_writes = le32(p + 40);
  fds_disk.is_qd = p[28] != 0;
  fds_disk.run = write_run_from_image(p + 56);
  // change_counter is not taken from the section; bumping it makes the loaded streams count as an
  // unsaved change.
  ++fds_disk.change_counter;
  return true;
}

}  // namespace tw
