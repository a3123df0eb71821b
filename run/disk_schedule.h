#pragma once
// Disk events due at given frames, from --fds-event and input scripts. They wait here in frame
// order until the disk system runs each one as its frame comes.
#include <span>
#include <vector>

#include "run/options.h"

namespace tw {

extern std::vector<DiskEventRequest> disk_schedule;

// Inserts behind every event of the same or an earlier frame, so equal frames keep their order.
void schedule_disk_event(const DiskEventRequest& event);

struct DiskActionWord {
  const char* word;
  DiskEventKind kind;
};

// The action a word names in the given vocabulary, when the side fits it: eject and the disk
// system's action take none, select needs one, insert may name one. False otherwise.
bool disk_action_of(const char* word, std::span<const DiskActionWord> words, bool has_side,
                    DiskEventKind& kind);

// An input script's disk command: DISK_EJECT, DISK_INSERT [SIDE], DISK_SELECT SIDE or DISK_ACTION
// (argument empty when none). Returns false, scheduling nothing, for a command the disk system
// cannot run.
bool schedule_disk_command(long frame, const char* action, const char* argument);

}  // namespace tw
