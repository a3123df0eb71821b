#pragma once
// The window's ten save-state slots for the game it runs, in the saves folder: slot 1 is
// "<game>.cycstate", the one file the window kept before it had slots, so such a file loads as slot 1;
// slots 2..10 are "<game>.N.cycstate". Beside each state its record ("<game>.cycslot",
// "<game>.N.cycslot") holds the frame, the time and the picture the slot list shows. One slot is the
// current one, which the save-state and load-state shortcuts act on.
#include <string>

#include "base/types.h"
#include "persist/slot_record.h"

namespace tw {

constexpr int kStateSlots = 10;

// The game whose slots the others act on ("game" standing in for an empty name); slot 1 becomes the
// current slot.
void open_state_slots(const std::string& image_path);
int current_state_slot();

// The paths of a slot (1..10), the saves folder made; false when it cannot be made.
bool slot_paths(int slot, std::string& state, std::string& record);

struct SlotSummary {
  bool saved;         // its state file exists
  bool described;     // its record was read
  SlotRecord record;  // when described
};
SlotSummary read_slot_summary(int slot);
// The local time of seconds since 1970 in strftime's `format`.
std::string local_time_text(i64 seconds, const char* format);
// "Frame 1234, 2024-05-01 12:34:56" (local time), "Empty", or "A state without a picture" for a state
// saved before states had records.
std::string slot_contents(const SlotSummary& summary);

// Each prints "[cyc state] f=%ld TITLE: BODY" and shows the same as the window's toast from `now_ms`
// on. Picking makes the slot current: "SLOT N" with what it holds.
void pick_state_slot(int slot, i32 frame_number, u32 now_ms);
// "STATE SAVED: Slot N" (", over the state of frame F" when it held one), or "STATE NOT SAVED".
bool save_state_slot(int slot, i32 frame_number, u32 now_ms);
// "STATE LOADED: Slot N", or "STATE NOT LOADED: Slot N is empty" or with the reason. A load brings
// the machine's frame counter with it.
bool load_state_slot(int slot, i32 frame_number, u32 now_ms);

}  // namespace tw
