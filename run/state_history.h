#pragma once
// The machine's recent past, for rewinding: a state every few frames, kept up to a memory budget with
// the oldest dropped first. Each state is cut into 4 KiB pages; a page equal to the same page of the
// state before it is shared with that state, any other page is kept deflated. Sharing alone keeps the
// pages of the picture buffers that change every frame, so deflating the rest is what makes a minute
// of history fit a few megabytes.
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "base/types.h"

namespace tw {

constexpr int kDefaultHistoryInterval = 4;
constexpr size_t kDefaultHistoryBudget = size_t(64) << 20;
constexpr size_t kHistoryPageSize = 4096;

struct HistoryPage {
  std::vector<u8> deflated;
  u32 length;  // inflated
};

struct HistoryState {
  long frame;     // frames completed when it was taken
  size_t length;  // of the whole state
  std::vector<std::shared_ptr<const HistoryPage>> pages;
};

struct StateHistory {
  int interval = kDefaultHistoryInterval;  // frames between kept states
  size_t budget = kDefaultHistoryBudget;   // bytes the pages and their lists may take
  std::deque<HistoryState> states;         // oldest first, frames increasing
  size_t bytes = 0;                        // each page counted once, however many states share it
  std::vector<u8> newest;                  // the newest state whole, which the next one is compared with
  std::vector<u8> scratch;                 // a state being taken or put back
};

// Forgets everything and takes these limits (an interval below 1 counts as 1).
void start_history(StateHistory& history, int interval, size_t budget);

// Keeps the machine's state when `frame` (the frames completed) is a multiple of the interval, or no
// state is kept yet, and it is newer than the newest kept one. False with the reason when the state could not be taken.
bool keep_history_state(StateHistory& history, long frame, std::span<char> error);

// The newest kept state taken at or before `frame`; null when none is that old.
const HistoryState* history_state_at_or_before(const StateHistory& history, long frame);

// Puts the machine back into a kept state.
bool load_history_state(StateHistory& history, const HistoryState& state, std::span<char> error);

// Forgets the states taken after `frame`: the timeline goes another way from there.
void forget_history_after(StateHistory& history, long frame);

// The frame of the oldest kept state, or -1 when none is kept.
long oldest_history_frame(const StateHistory& history);

}  // namespace tw
