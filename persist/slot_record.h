#pragma once
// What a save-state slot shows before it is loaded: the frame, when it was made and a small picture.
// It lives in a file of its own beside the state, so the state's own file stays exactly what any
// state is, and an old state without one still loads.
#include <vector>

#include "base/types.h"

namespace tw {

constexpr int kSlotPictureWidth = 64;  // the console's 256 x 240 at a quarter
constexpr int kSlotPictureHeight = 60;

struct SlotRecord {
  i32 frame;
  i64 made_at;               // seconds since 1970, UTC
  std::vector<u32> picture;  // ARGB rows, kSlotPictureWidth x kSlotPictureHeight
};

// The quarter-size picture of the console's 256 x 240 that begins `x0` pixels into rows of `width`:
// each pixel the mean of a 4 x 4 block, so that thin lines still show.
std::vector<u32> slot_picture(const u32* pixels, int width, int x0);

// Written through an atomic replacement. False when it cannot be written.
bool write_slot_record(const char* path, const SlotRecord& record);
// False when the file is missing or is not a slot record of this size.
bool read_slot_record(const char* path, SlotRecord& record);

}  // namespace tw
