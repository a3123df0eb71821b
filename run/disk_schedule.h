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
bool disk_action_of(const char* word, std::span<const DiskActionWord> words, bool has_side, DiskEventKind& kind);

// An input script's disk command: DISK_EJECT, DISK_INSERT [SIDE], DISK_SELECT SIDE or DISK_ACTION
// (argument empty when none). Returns false, scheduling nothing, for a command the disk system
// cannot run.
bool schedule_disk_command(long frame, const char* action, const char* argument);

// Runs the events due at this frame (before it runs), each printing its "[cyc disk]" line.
void disk_events_run(long frame);
// The side ejected or selected last, which a plain insert puts back; -1 none. Save states keep it.
int remembered_disk_side();
void set_remembered_disk_side(int side);
// Skips the events of frames before `frame` (a run that continues from a saved state).
void skip_disk_events_before(long frame);

}  // namespace tw
