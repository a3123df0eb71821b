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

bool schedule_disk_command(long frame, const char* action, const char* argument) {
  const bool has_side = argument[0] != '\0';
  const int side = has_side ? parse_side_name(argument) : -1;
  if (has_side && side < 0) return false;
  DiskEventKind kind;
  if (std::strcmp(action, "DISK_EJECT") == 0 && !has_side)
    kind = DiskEventKind::eject;
  else if (std::strcmp(action, "DISK_INSERT") == 0)
    kind = DiskEventKind::insert;
  else if (std::strcmp(action, "DISK_SELECT") == 0 && has_side)
    kind = DiskEventKind::select;
  else if (std::strcmp(action, "DISK_ACTION") == 0 && !has_side)
    kind = DiskEventKind::action;
  else
    return false;
  schedule_disk_event({frame, kind, side});
  return true;
}

}  // namespace tw
