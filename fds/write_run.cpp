/*
 * Follows one write run. write_run_store opens the run on its first byte, counts written and
 * changed bytes, and runs a state machine that finds each block's start mark, code byte and second
 * CRC byte, logging a block event there. write_run_close logs the run and resets the tracker. The
 * image functions pack it into five little-endian 64-bit words.
 */
#include "fds/write_run.h"

#include "base/event_ring.h"

namespace tw {

namespace {

enum BlockState : u8 { kWaitingForMark = 0, kCodeNext = 1, kInBlock = 2 };

u64 le64(const u8* p) {
  u64 v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

void put_le64(u8* p, u64 v) {
  for (int k = 0; k < 8; ++k) p[k] = u8(v >> (8 * k));
}

// A nonzero byte that is not CRC control marks a block; the next byte is its code; the second
// CRC-control byte ends it. A mark at 100 and an ending at 160 log length 61.
void follow_block(WriteRun& run, u32 position, u8 byte, bool crc_control) {
  switch (run.block_state) {
    case kWaitingForMark:
      if (byte != 0 && !crc_control) {
        run.block_state = kCodeNext;
        run.block_start = position;
      }
      break;
    case kCodeNext:
      run.block_code = byte;
      run.block_state = kInBlock;
      run.crc_bytes = 0;
      break;
    default:
      if (!crc_control || ++run.crc_bytes < 2) break;
      ring_event_with_detail(kRingFdsWblock, u16(run.side << 8 | run.block_code), u32(run.block_start),
                             u32(position + 1 - run.block_start));
      run.block_state = kWaitingForMark;
      run.crc_bytes = 0;
      break;
  }
}

}  // namespace

void write_run_store(WriteRun& run, u32 side, u32 position, bool changed, u8 byte, bool block_start_bit,
                     bool crc_control) {
  // A new run starts at this byte's position with every count at zero.
  if (!run.active) run = {1, kWaitingForMark, 0, 0, side, position, 0, 0, 0};
  ++run.written;
  if (changed) ++run.changed;
  if (block_start_bit) {
    follow_block(run, position, byte, crc_control);
  } else {
    // A byte without the block-start bit abandons any block in progress.
    run.block_state = kWaitingForMark;
    run.crc_bytes = 0;
  }
}

void write_run_close(WriteRun& run) {
  if (!run.active) return;
  const u16 changed = run.changed > 0xFFFF ? 0xFFFF : u16(run.changed);
  // The side takes the top eight bits and the start the low 24; the changed count is clamped to 16
  // bits.
  ring_event_with_detail(kRingFdsWrun, changed, u32(run.side << 24 | (run.start & 0xFFFFFF)), u32(run.written));
  run = {};
}

void store_write_run_image(const WriteRun& run, u8* image) {
  // The first word packs the four small fields and the side; the four 64-bit counters follow.
  put_le64(image, u64(run.active) | u64(run.block_state) << 8 | u64(run.crc_bytes) << 16 | u64(run.block_code) << 24 |
                      u64(run.side) << 32);
  put_le64(image + 8, run.start);
  put_le64(image + 16, run.written);
  put_le64(image + 24, run.changed);
  put_le64(image + 32, run.block_start);
}

WriteRun write_run_from_image(const u8* image) {
  const u64 flags = le64(image);
  return {u8(flags & 1),   u8(flags >> 8),   u8(flags >> 16),  u8(flags >> 24), u32(flags >> 32),
          le64(image + 8), le64(image + 16), le64(image + 24), le64(image + 32)};
}

}  // namespace tw
