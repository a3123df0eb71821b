#include "run/disk_schedule.h"

#include <algorithm>
#include <cstring>

#include "fds/side_name.h"

namespace tw {

std::vector<DiskEventRequest> disk_schedule;

void schedule_disk_event(const DiskEventRequest& event) {
  const auto later = std::upper_bound(disk_schedule.begin(), disk_schedule.end(), event.frame,
                                      [](long frame, const DiskEventRequest& e) { return frame < e.frame; });
  disk_schedule.insert(later, event);
}

bool disk_action_of(const char* word, std::span<const DiskActionWord> words, bool has_side,
                    DiskEventKind& kind) {
  for (const DiskActionWord& w : words) {
    if (std::strcmp(word, w.word) != 0) continue;
    kind = w.kind;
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
  const bool has_side = argument[0] != '\0';
  const int side = has_side ? parse_side_name(argument) : -1;
  DiskEventKind kind;
  if ((has_side && side < 0) || !disk_action_of(action, kScriptWords, has_side, kind)) return false;
  schedule_disk_event({frame, kind, side});
  return true;
}

}  // namespace tw
