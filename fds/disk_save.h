#pragma once
// The disk save: the image file is never written; the sides a program changed go into a file of
// this system's own ("ZWFDSAV"), written atomically when the drive idles, on eject, at exit and a
// minute after the first unsaved change at the latest. Changes can also come from and go to an IPS
// patch of the .fds file, the form an outside emulator keeps them in.
#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "fds/disk_image.h"

namespace tw {

enum SaveReason : int { kSaveIdle = 1, kSaveEject = 2, kSaveExit = 3, kSaveTimeout = 4 };

struct DiskSavePaths {
  std::string save;        // empty: no disk save
  std::string import_ips;  // empty: none
  std::string export_ips;  // empty: none
};

// The image as it was read, which the saves are made against.
struct DiskSaveImage {
  const u8* bytes;
  size_t size;
  FdsOptions options;
};

// At start-up, once the sides are loaded: restores the save, then imports the patch. False after the
// message; the run then stops.
bool disk_saves_open(const DiskSavePaths& paths, const DiskSaveImage& image);
// Writes the changed sides (and the patch); true when there was nothing to write.
bool disk_save_now(int reason);
void disk_save_frame(long frame_number);
const char* disk_save_label();
// The fds.load event of a save or patch put back at start-up, recorded once the ring is running.
void disk_save_record_load_event();
// Before the drive stores the first byte of a write run: the side as it was, for a save that must
// not catch a block half written.
void disk_save_note_write_start(u32 side);

struct DiskSaveCounters {
  u32 written;
  u32 failed;
  const char* path;  // empty when there is no disk save
};
DiskSaveCounters disk_save_counters();

// The check of a disk save file read back.
enum class SaveFileCheck { ok, corrupt, newer, other_image };

// Drops everything the module keeps (tests, and a fresh start).
void disk_saves_close();

}  // namespace tw
