#pragma once
// The sides of the loaded disk image as the drive sees them: per side the stream as the program
// has changed it and the stream as loaded, which side is in the drive, the disk-content hash and
// the insert and eject primitives that every disk action ends in.
#include <cstddef>
#include <vector>

#include "base/types.h"
#include "fds/disk_image.h"
#include "fds/write_run.h"

namespace tw {

struct DiskSide {
  std::vector<u8> stream;
  std::vector<u8> loaded;
};

struct DiskState {
  std::vector<DiskSide> sides;
  FdsOptions options{};
  int boot_side = -1;
  int inserted = -1;  // -1: the drive is empty
  u8 is_qd = 0;
  u64 content_hash = 0;
  u32 disk_writes = 0;
  u64 change_counter = 0;
  WriteRun run{};
};

extern DiskState fds_disk;

enum SideSource : u16 { kSideByUser = 0, kSideAtPowerOn = 1, kSideByHle = 2 };
constexpr u32 kNoSide = 255;  // the event ring's "ejected"

// Probes and builds every side; the previous table stays when that fails (no side, memory).
bool fds_load_image(const u8* bytes, size_t size, const FdsOptions& options, int boot_side);
// Drops the loaded disk: no sides, drive empty.
void fds_unload();

u32 fds_side_count();
int fds_current_side();
struct StreamView {
  const u8* bytes;
  size_t length;
};
StreamView fds_side_stream(u32 index);
StreamView fds_loaded_stream(u32 index);

// Puts a side's stream back from a disk save; refused for a bad index, no data, or the side in a
// running drive. A head past the new end is pulled back onto its last byte.
bool fds_replace_side(u32 index, const u8* bytes, size_t length);
bool fds_eject(u16 source);
bool fds_insert(u32 index, u16 source);

// A byte the drive stored: the change counter and the content hash follow it.
void fds_note_changed_byte(u32 side, u32 position, u8 byte);
// Mixed into the memory hash: the side in the drive with the disk's history.
u64 fds_memory_hash_value();

// The disk section of save states ("FDSM").
size_t fds_state_size();
void fds_state_write(u8* buffer);
// Checks (apply false) or checks and applies a section; false refuses it.
bool fds_state_read(const u8* buffer, size_t size, bool apply);

}  // namespace tw
