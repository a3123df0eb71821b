#pragma once
// The write-run tracker: one run of bytes the drive stored without a pause, and inside it the block
// being written, so that the event ring shows which blocks a program wrote back to its disk.
#include "base/types.h"

namespace tw {

struct WriteRun {
  u8 active;
  u8 block_state;  // 0 waiting for a start mark, 1 the block code is next, 2 inside the block
  u8 crc_bytes;    // CRC bytes written for the block so far
  u8 block_code;
  u32 side;
  u64 start;
  u64 written;
  u64 changed;
  u64 block_start;
};

constexpr size_t kWriteRunImageSize = 40;  // five 8-byte words

// One byte stored at `position` of `side`; `changed` when it differed from the disk's byte.
void write_run_store(WriteRun& run, u32 side, u32 position, bool changed, u8 byte, bool block_start_bit,
                     bool crc_control);
// Records the run in the event ring and clears the tracker; nothing when no run is open.
void write_run_close(WriteRun& run);

void store_write_run_image(const WriteRun& run, u8* image);
WriteRun write_run_from_image(const u8* image);

}  // namespace tw
