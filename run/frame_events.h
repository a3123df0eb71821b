#pragma once
// Events scheduled by frame, held in file order with the index of the first one not yet applied.
// Input scripts and the Zapper schedule both consume theirs this way.
#include <cstddef>
#include <vector>

namespace tw {

template <class Event>
struct FrameEvents {
  std::vector<Event> events;
  size_t next = 0;  // first event not yet applied

  // Marks the events of frames before `first_frame` as applied without applying them (a run that
  // continues from a saved state).
  void skip_before(long first_frame) {
    while (next < events.size() && events[next].frame < first_frame) ++next;
  }

  // Applies, in order, every event not yet applied whose frame is at most t.
  template <class Apply>
  void apply_due(long t, Apply apply) {
    while (next < events.size() && events[next].frame <= t) apply(events[next++]);
  }
};

}  // namespace tw
