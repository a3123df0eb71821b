/*
 * Keeps a run's disk changes apart from the image file. At start-up it reads back its own save
 * file and an optional IPS patch and puts their sides back through fds_replace_side; afterwards
 * the per-frame rule and disk_save_now write the sides whose streams differ from the loaded ones
 * into a new save file and, optionally, into an IPS patch against the original image. One
 * file-scope SaveModule holds the image copy, its identity, the last saved change count and the
 * label. Comparing fds_disk.change_counter with saved_counter tells whether anything is unsaved.
 * disk_saves_open must run after the sides are loaded.
 */
#include "fds/disk_save.h"

#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/console.h"
#include "base/event_ring.h"
#include "base/hashes.h"
#include "base/plain_file.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/ips_patch.h"

namespace tw {

namespace {

constexpr char kMagic[8] = {'Z', 'W', 'F', 'D', 'S', 'A', 'V', 0x1A};
constexpr u32 kVersion = 1;
// The header is 40 bytes: magic 0-7, version 8, image CRC 12, image hash 16, image length 24, side
// count 28, side size 30, profile flag 32, CRC-mode flag 33, write-at byte 34, record count 35,
// and four zero bytes at 36-39.
constexpr size_t kHeaderSize = 40;
// Each record has side index, stream length and stream CRC-32, four bytes each, followed by the
// stream itself.
constexpr size_t kRecordHeader = 12;
constexpr size_t kTrailerSize = 4;
// FNV-1a 64-bit basis and prime, which identity_of uses alongside the CRC-32.
constexpr u64 kFnvBasis = 14695981039346656037ull;
constexpr u64 kFnvPrime = 1099511628211ull;
// After sixty consecutive idle frames a save is made; 3600 frames after the first unsaved change
// one is forced.
constexpr long kIdleFrames = 60;
constexpr long kTimeoutFrames = 3600;
// Upper limits for reading the save file and the imported patch.
constexpr size_t kMaxSaveFile = 300u * 1024 * 1024;
constexpr size_t kMaxPatchFile = 64u * 1024 * 1024;
constexpr size_t kFdsHeaderSize = 16;
constexpr size_t kLabelSize = 96;

// What identifies the image a save was made for.
struct ImageIdentity {
  u32 crc;
  u64 hash;
  u32 length;
  u32 side_count;
  u32 side_size;
};

// The one module instance; disk_saves_open and disk_saves_close reset it as a whole.
struct SaveModule {
  DiskSavePaths paths;
  std::vector<u8> image;
  FdsOptions options{};
  FdsImageInfo info{};
  ImageIdentity identity{};
  // The change_counter value at the last complete save; when the two are equal, nothing is
  // unsaved.
  u64 saved_counter = 0;
  // The frame of the first unsaved change, or -1 when none is pending; the timeout counts from it.
  long first_unsaved = -1;
  // Consecutive frames with the motor stopped and no write run; it restarts whenever the drive
  // runs.
  long idle_frames = 0;
  u32 written = 0;
  u32 failed = 0;
  // What start-up put back, for the fds.load events.
  u32 loaded_save_sides = 0, loaded_save_bytes = 0;
  bool save_loaded = false;
  u32 loaded_patch_sides = 0, loaded_patch_bytes = 0;
  bool patch_loaded = false;
  // The side as it was before the open write run began.
  std::vector<u8> before_write;
  // Stays -1 until disk_save_note_write_start has copied a side.
  int before_write_side = -1;
  // Status text for display, rewritten by set_label at each save step.
  char label[kLabelSize] = "SAVING OFF";
};
SaveModule module;

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u64 le64(const u8* p) { return u64(le32(p)) | u64(le32(p + 4)) << 32; }
void put_le(std::vector<u8>& out, u64 value, size_t width) {
  for (size_t k = 0; k < width; ++k) out.push_back(u8(value >> (8 * k)));
}

// Hashes side_count × side_size bytes starting at data_offset, so the identity depends only on the
// side data and not on any header; bytes past the end of a short image count as zero. For example,
// two .fds sides give a length of 2 × 65500 = 131000.
ImageIdentity identity_of(const std::vector<u8>& image, const FdsImageInfo& info) {
  ImageIdentity id{0, kFnvBasis, info.side_count * info.side_size, info.side_count, info.side_size};
  u32 crc = 0;
  for (u32 k = 0; k < id.length; ++k) {
    const size_t at = size_t(info.data_offset) + k;
    const u8 byte = at < image.size() ? image[at] : 0;
    crc = crc32_update(crc, &byte, 1);
    id.hash = (id.hash ^ byte) * kFnvPrime;
  }
  id.crc = crc;
  return id;
}

// format receives frame_number as its only argument; formats without %ld ignore it. snprintf cuts
// the text to fit the 96-byte label.
void set_label(const char* format, long frame_number = 0) {
  std::snprintf(module.label, sizeof module.label, format, frame_number);
}

// The side's stream to save: as it was before a write run still open, so no block goes half written.
StreamView stream_to_save(u32 side, bool& held_back) {
  // held_back is only ever set here and never cleared, so it stays true once any side of this save
  // used its pre-run copy.
  const WriteRun& run = fds_disk.run;
  if (run.active && run.side == side && module.before_write_side == int(side)) {
    held_back = true;
    return {module.before_write.data(), module.before_write.size()};
  }
  return fds_side_stream(side);
}

// A length mismatch short-circuits before memcmp, so memcmp only runs over equal lengths.
bool differs(StreamView a, StreamView b) {
  return a.length != b.length || std::memcmp(a.bytes, b.bytes, a.length) != 0;
}

// Patches the record count in after the loop, then appends a CRC-32 of everything before it as the
// trailer; sides returns the number of records.
std::vector<u8> save_file_bytes(bool& held_back, u32& sides) {
  std::vector<u8> out(kMagic, kMagic + sizeof kMagic);
  const ImageIdentity& id = module.identity;
  put_le(out, kVersion, 4);
  put_le(out, id.crc, 4);
  put_le(out, id.hash, 8);
  put_le(out, id.length, 4);
  put_le(out, id.side_count, 2);
  put_le(out, id.side_size, 2);  // a .qd side (65536) is kept modulo 65536
  // Bytes 32-34 hold the options: 1 for any profile but Mesen, 1 for the Mesen CRC mode, and 2 for
  // the Mesen write position.
  out.push_back(fds_disk.options.profile != kProfileMesen);
  out.push_back(fds_disk.options.crc_mode == kCrcMesen);
  out.push_back(fds_disk.options.write_at == kWriteAtMesen ? 2 : 0);
  // The record count is a single byte; kMaxFdsSides keeps the side count within 255.
  const size_t count_at = out.size();
  out.push_back(0);
  // Four reserved zero bytes, which read_save_file requires.
  put_le(out, 0, 4);
  sides = 0;
  for (u32 s = 0; s < fds_side_count(); ++s) {
    const StreamView stream = stream_to_save(s, held_back);
    // Only sides whose stream differs from the loaded copy get a record; an unchanged disk yields
    // a file with no records.
    if (!differs(stream, fds_loaded_stream(s))) continue;
    ++sides;
    put_le(out, s, 4);
    put_le(out, stream.length, 4);
    put_le(out, crc32(stream.bytes, stream.length), 4);
    out.insert(out.end(), stream.bytes, stream.bytes + stream.length);
  }
  out[count_at] = u8(sides);
  put_le(out, crc32(out.data(), out.size()), 4);
  return out;
}

struct SavedSide {
  u32 index;
  const u8* stream;
  u32 length;
};

// Validates in order: size and magic, trailer CRC, version, reserved bytes, each record, and only
// last the image identity, so damage reports corrupt rather than other_image. The SavedSide
// pointers point into file, which must outlive them.
SaveFileCheck read_save_file(const std::vector<u8>& file, std::vector<SavedSide>& sides) {
  if (file.size() < kHeaderSize + kTrailerSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
    return SaveFileCheck::corrupt;
  const size_t end = file.size() - kTrailerSize;
  if (crc32(file.data(), end) != le32(file.data() + end)) return SaveFileCheck::corrupt;
  const u8* p = file.data();
  const u32 version = le32(p + 8);
  // A higher version is reported as newer; any other version is reported as corrupt.
  if (version > kVersion) return SaveFileCheck::newer;
  if (version != kVersion || le32(p + 36) != 0) return SaveFileCheck::corrupt;
  const u32 side_count = p[28] | p[29] << 8;
  const u32 records = p[35];
  // A file cannot list more changed sides than its header's side count.
  if (records > side_count) return SaveFileCheck::corrupt;
  size_t at = kHeaderSize;
  int previous = -1;
  for (u32 r = 0; r < records; ++r) {
    // at never exceeds end, so this subtraction cannot wrap.
    if (end - at < kRecordHeader) return SaveFileCheck::corrupt;
    const u8* h = p + at;
    const u32 length = le32(h + 4);
    // The index occupies four bytes, but only values below the side count with the upper three
    // bytes zero are accepted. Indices must rise strictly, so each side appears at most once:
    // records for sides 0 then 2 pass, while 2 then 0, or 1 then 1, fail.
    if (h[1] || h[2] || h[3] || h[0] >= side_count || int(h[0]) <= previous || length == 0 ||
        length > kMaxStreamBytes || length > end - at - kRecordHeader)
      return SaveFileCheck::corrupt;
    const u8* stream = h + kRecordHeader;
    if (crc32(stream, length) != le32(h + 8)) return SaveFileCheck::corrupt;
    sides.push_back({h[0], stream, length});
    previous = h[0];
    at += kRecordHeader + length;
  }
  // Any bytes left between the last record and the trailer make the file corrupt.
  if (at != end) return SaveFileCheck::corrupt;
  const ImageIdentity& id = module.identity;
  // The side size is compared modulo 65536 because the header keeps only two bytes; a .qd side of
  // 65536 is stored as 0.
  const bool same_image = le32(p + 12) == id.crc && le64(p + 16) == id.hash && le32(p + 24) == id.length &&
                          side_count == id.side_count && u32(p[30] | p[31] << 8) == (id.side_size & 0xFFFF);
  return same_image ? SaveFileCheck::ok : SaveFileCheck::other_image;
}

// The streams of a save made under another profile or CRC mode are laid out differently.
bool made_under_these_options(const std::vector<u8>& file) {
  return file[32] == (fds_disk.options.profile != kProfileMesen) &&
         file[33] == (fds_disk.options.crc_mode == kCrcMesen);
}

const char* check_text(SaveFileCheck check) {
  switch (check) {
    case SaveFileCheck::newer: return "written by a newer version";
    case SaveFileCheck::other_image: return "made for a different disk image";
    default: return "corrupt or truncated";
  }
}

// Always returns false, so callers can return its result directly as their failure.
bool refuse_save_file(const char* path, const char* why) {
  std::fprintf(stderr, "disk save %s is %s; not applied, left as it is (move it away to start from the image)\n", path,
               why);
  return false;
}

// A missing file is not an error: the run starts from the image, and the first save creates the
// file. Any other refusal stops start-up and leaves the file in place.
bool restore_save(const char* path) {
  std::vector<u8> file;
  const FileError read = read_input_file(path, kMaxSaveFile, file);
  if (read == FileError::missing) {
    std::printf("fds: no disk save yet at %s; writes will be saved there\n", path);
    return true;
  }
  if (read != FileError::none) {
    std::fprintf(stderr, "cannot read disk save %s: %s\n", path, file_error_text(read));
    return false;
  }
  std::vector<SavedSide> sides;
  const SaveFileCheck check = read_save_file(file, sides);
  if (check != SaveFileCheck::ok) return refuse_save_file(path, check_text(check));
  if (!made_under_these_options(file)) return refuse_save_file(path, "made under another --fds-profile or --fds-crc");
  // Each record replaces the whole stream of its side; sides without a record keep the stream as
  // loaded.
  for (const SavedSide& side : sides) {
    if (fds_replace_side(side.index, side.stream, side.length)) continue;
    std::fprintf(stderr, "disk save %s: side %u could not be put back\n", path, side.index);
    return false;
  }
  const u32 n = u32(sides.size());
  std::printf("fds: disk save %s: %u changed side%s put back\n", path, n, n == 1 ? "" : "s");
  set_label("SAVE LOADED");
  module.save_loaded = true;
  module.loaded_save_sides = n;
  module.loaded_save_bytes = u32(file.size());
  return true;
}

bool not_a_patch(const char* path) {
  std::fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
  return false;
}

// The patch is applied to the original image bytes, not to the current streams. The patched image
// must probe cleanly with the same side count. Each of its sides is rebuilt under the current
// options and replaces the current stream only where they differ, so sides already matching after
// a restored save are not counted.
bool import_patch(const char* path) {
  std::vector<u8> patch;
  if (read_input_file(path, kMaxPatchFile, patch) != FileError::none) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  std::vector<u8> patched;
  if (!ips_apply(patch, module.image, patched)) return not_a_patch(path);
  const FdsImageInfo info = fds_probe_image(patched.data(), patched.size(), module.options.force_qd);
  if (info.result != kProbeOk || info.side_count != fds_side_count()) return not_a_patch(path);
  u32 replaced = 0;
  for (u32 s = 0; s < info.side_count; ++s) {
    std::vector<u8> stream;
    if (!build_side_stream(patched.data(), patched.size(), info, s, fds_disk.options, stream)) return not_a_patch(path);
    if (!differs({stream.data(), stream.size()}, fds_side_stream(s))) continue;
    if (!fds_replace_side(s, stream.data(), stream.size())) return not_a_patch(path);
    ++replaced;
  }
  std::printf("fds: Mesen save %s: %u side%s from it%s\n", path, replaced, replaced == 1 ? "" : "s",
              module.paths.save.empty() ? "" : " (written to the disk save at the next save)");
  set_label("MESEN SAVE LOADED");
  module.patch_loaded = true;
  module.loaded_patch_sides = replaced;
  module.loaded_patch_bytes = u32(patch.size());
  return true;
}

// The blocks of a stream laid out as in a .fds side: marks, gaps and CRC bytes left out.
bool copy_blocks(StreamView s, u8* side) {
  size_t pos = 0, out = 0;
  u32 file_size = 0;
  for (;;) {
    while (pos < s.length && s.bytes[pos] != 0x80) ++pos;
    if (++pos >= s.length) return true;
    const u8 code = s.bytes[pos];
    const size_t length = code == 1 ? 56 : code == 2 ? 2 : code == 3 ? 16 : code == 4 ? size_t(file_size) + 1 : 1;
    if (pos + length > s.length) return true;
    if (code == 3) file_size = s.bytes[pos + 13] | s.bytes[pos + 14] << 8;
    const size_t room = kFdsSideSize - out;
    std::memcpy(side + out, s.bytes + pos, length < room ? length : room);
    if (length > room) return false;
    out += length;
    // Steps over the two CRC bytes that follow each block.
    pos += length + 2;
  }
}

// Rebuilds a .fds file from the current streams: a 16-byte header only when the image had one,
// then each side zero-padded to 65500 bytes. It writes the IPS patch that turns the original image
// into that file.
bool export_patch(const char* path) {
  std::vector<u8> copy;
  if (module.info.format == kFdsHeadered) {
    copy = {'F', 'D', 'S', 0x1A, u8(fds_side_count())};
    copy.resize(kFdsHeaderSize, 0);
  }
  bool cut = false;
  for (u32 s = 0; s < fds_side_count(); ++s) {
    const size_t at = copy.size();
    copy.resize(at + kFdsSideSize, 0);
    bool held_back = false;
    // The export also takes the pre-run copy of a side with an open write run, just as the save
    // does.
    if (!copy_blocks(stream_to_save(s, held_back), copy.data() + at)) cut = true;
  }
  if (cut) std::printf("--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n");
  const std::vector<u8> patch = ips_build(module.image, copy);
  if (atomic_replace(path, patch.data(), patch.size())) return true;
  std::fprintf(stderr, "cannot write %s\n", path);
  return false;
}

// The event detail packs reason and result; for example, an idle save that succeeds gives 1 × 2 +
// 1 = 3. When the write fails, the previous file is kept.
bool write_save(int reason, bool& held_back) {
  const char* path = module.paths.save.c_str();
  u32 sides = 0;
  const std::vector<u8> file = save_file_bytes(held_back, sides);
  const bool ok = atomic_replace(path, file.data(), file.size());
  ring_event_with_detail(kRingFdsSave, u16(reason * 2 + ok), sides, u32(file.size()));
  const long f = long(frame.frames);
  if (ok) {
    ++module.written;
    std::printf("[cyc disk] f=%ld saved %u changed side%s to %s\n", f, sides, sides == 1 ? "" : "s", path);
    std::fflush(stdout);
    set_label("SAVED F%ld", f);
  } else {
    ++module.failed;
    std::fprintf(stderr, "cannot write disk save %s; previous file retained\n", path);
    set_label("SAVE FAILED F%ld", f);
  }
  return ok;
}

}  // namespace

// Resets the module and copies the image so later patches can be diffed against it. The identity
// is fixed before the save is restored, and the patch is imported after, on top of it.
bool disk_saves_open(const DiskSavePaths& paths, const DiskSaveImage& image) {
  module = {};
  module.paths = paths;
  module.image.assign(image.bytes, image.bytes + image.size);
  module.options = image.options;
  module.info = fds_probe_image(image.bytes, image.size, image.options.force_qd);
  module.identity = identity_of(module.image, module.info);
  if (!paths.save.empty()) set_label("NO SAVE YET");
  if (!paths.save.empty() && !restore_save(paths.save.c_str())) return false;
  if (!paths.import_ips.empty() && !import_patch(paths.import_ips.c_str())) return false;
  // Counts everything start-up put back as already saved; only later changes make the frame rule
  // save.
  module.saved_counter = fds_disk.change_counter;
  return true;
}

bool disk_save_now(int reason) {
  // With no disk, or no change since the last complete save, there is nothing to write, and that
  // counts as success.
  if (fds_side_count() == 0 || fds_disk.change_counter == module.saved_counter) return true;
  bool held_back = false;
  bool ok = true;
  if (!module.paths.save.empty()) ok = write_save(reason, held_back);
  // Putting && ok after the call keeps the export running even when the save failed.
  if (!module.paths.export_ips.empty()) ok = export_patch(module.paths.export_ips.c_str()) && ok;
  if (ok && !held_back) {
    module.saved_counter = fds_disk.change_counter;
    module.first_unsaved = -1;
  } else {
    // A failure, or a write run that was left out: the rules of the next frames save again.
    module.first_unsaved = long(frame.frames);
    module.idle_frames = 0;
  }
  return ok;
}

void disk_save_frame(long frame_number) {
  // Called once per frame; it returns early while nothing is unsaved.
  if (fds_side_count() == 0 || fds_disk.change_counter == module.saved_counter) return;
  if (module.first_unsaved < 0) {
    module.first_unsaved = frame_number;
    if (!module.paths.save.empty()) set_label("UNSAVED");
  }
  // Not in the middle of a block being written.
  if (fds_disk.run.active) return;
  // While the motor turns on an inserted side, the idle count starts over; 60 consecutive idle
  // frames trigger a kSaveIdle save.
  if (fds_drive_active()) {
    module.idle_frames = 0;
  } else if (++module.idle_frames >= kIdleFrames) {
    module.idle_frames = 0;
    disk_save_now(kSaveIdle);
    return;
  }
  // The timeout fires 3600 frames after the first unsaved change, even while the drive keeps
  // running; a failed or held-back save restarts this count from its own frame.
  if (frame_number - module.first_unsaved >= kTimeoutFrames) disk_save_now(kSaveTimeout);
}

const char* disk_save_label() { return module.label; }

void disk_save_record_load_event() {
  if (module.save_loaded) ring_event_with_detail(kRingFdsLoad, 0, module.loaded_save_sides, module.loaded_save_bytes);
  if (module.patch_loaded)
    ring_event_with_detail(kRingFdsLoad, 1, module.loaded_patch_sides, module.loaded_patch_bytes);
}

// Called before a run's first stored byte, so the copy holds the side without any of the run's
// bytes. It is skipped when neither a save nor an export is configured.
void disk_save_note_write_start(u32 side) {
  if (module.paths.save.empty() && module.paths.export_ips.empty()) return;
  const StreamView s = fds_side_stream(side);
  module.before_write.assign(s.bytes, s.bytes + s.length);
  module.before_write_side = int(side);
}

DiskSaveCounters disk_save_counters() { return {module.written, module.failed, module.paths.save.c_str()}; }

// Also drops the image copy and resets the label.
void disk_saves_close() { module = {}; }

}  // namespace tw
