/*
 * Keeps disk events sorted by frame in disk_schedule and runs them against the drive as their
 * frames arrive. schedule_disk_command turns a script command into an event once its word and side
 * name check out, and inserts it in frame order. disk_events_run moves the shared next_event
 * cursor over due events, and skip_disk_events_before moves it without running them.
 * remembered_side is set by eject and select, read back for save states, and supplies the side for
 * an insert that names none.
 */
#include "run/disk_schedule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fds/disk_actions.h"
#include "fds/disk_sides.h"
#include "fds/side_name.h"

namespace tw {

std::vector<DiskEventRequest> disk_schedule;

namespace {

// Index of the first event not yet run, shared by disk_events_run and skip_disk_events_before; it
// only grows.
size_t next_event = 0;
int remembered_side = -1;

const char* refusal(bool done) { return done ? "" : " (refused: drive not empty or no such side)"; }

void run_event(const DiskEventRequest& event, long frame) {
  switch (event.kind) {
    case DiskEventKind::eject: {
      const int side = fds_current_side();
      const bool ejected = disk_take_out();
      // The side is read before taking the disk out, and only a successful eject replaces the
      // remembered side.
      if (ejected) remembered_side = side;
      std::printf("[cyc disk] f=%ld eject%s\n", frame, ejected ? "" : " (drive already empty)");
      break;
    }
    case DiskEventKind::insert: {
      // With nothing ejected or selected yet, a plain insert puts in the first side.
      const int side = event.side >= 0 ? event.side : remembered_side >= 0 ? remembered_side : 0;
      const bool inserted = disk_put_in(u32(side));
      std::printf("[cyc disk] f=%ld insert side %u%s\n", frame, u32(side), refusal(inserted));
      break;
    }
    case DiskEventKind::select: {
      // Select only records a side for a later insert: it is refused while a disk is in the drive,
      // and u32 turns an unnamed side of -1 into a huge value so it fails the range check too.
      const bool taken = fds_current_side() < 0 && u32(event.side) < fds_side_count();
      if (taken) remembered_side = event.side;
      std::printf("[cyc disk] f=%ld select side %d%s\n", frame, event.side, refusal(taken));
      break;
    }
    case DiskEventKind::action: disk_action_press(disk_clock_ms(frame), frame); break;
  }
  std::fflush(stdout);
}

}  // namespace

void schedule_disk_event(const DiskEventRequest& event) {
  const auto later = std::upper_bound(disk_schedule.begin(), disk_schedule.end(), event.frame,
                                      [](long frame, const DiskEventRequest& e) { return frame < e.frame; });
  disk_schedule.insert(later, event);
}

bool disk_action_of(const char* word, std::span<const DiskActionWord> words, bool has_side, DiskEventKind& kind) {
  for (const DiskActionWord& w : words) {
    if (std::strcmp(word, w.word) != 0) continue;
    kind = w.kind;
    // Insert takes a side or none; for the other words a side must be given exactly when the word
    // is select. A matching word with the wrong side returns false but still leaves kind set.
    if (kind == DiskEventKind::insert) return true;
    return has_side == (kind == DiskEventKind::select);
  }
  return false;
}

bool schedule_disk_command(long frame, const char* action, const char* argument) {
  static constexpr DiskActionWord kScriptWords[] = {{"DISK_EJECT", DiskEventKind::eject},
                                                    {"DISK_INSERT", DiskEventKind::insert},
                                                    {"DISK_SELECT", DiskEventKind::select},
                                                    {"DISK_ACTION", DiskEventKind::action}};
  // argument must not be null; an empty string means no side, and a side name that parse_side_name
  // rejects with a negative value refuses the command.
  const bool has_side = argument[0] != '\0';
  const int side = has_side ? parse_side_name(argument) : -1;
  DiskEventKind kind;
  if ((has_side && side < 0) || !disk_action_of(action, kScriptWords, has_side, kind)) return false;
  schedule_disk_event({frame, kind, side});
  return true;
}

}  // namespace tw

namespace tw {

void disk_events_run(long frame) {
  while (next_event < disk_schedule.size() && disk_schedule[next_event].frame <= frame)
    run_event(disk_schedule[next_event++], frame);
}

int remembered_disk_side() { return remembered_side; }

void set_remembered_disk_side(int side) { remembered_side = side >= 0 && u32(side) < fds_side_count() ? side : -1; }

void skip_disk_events_before(long frame) {
  while (next_event < disk_schedule.size() && disk_schedule[next_event].frame < frame) ++next_event;
}

}  // namespace tw
