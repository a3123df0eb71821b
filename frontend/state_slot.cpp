#include "frontend/state_slot.h"

#include <cstdio>

#include "frontend/toast.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "run/output_paths.h"

namespace tw {

namespace {

constexpr size_t kReasonSize = 160;

// "<saves folder>/<game file name without extension>.cycstate", "game" standing in for an empty name.
bool slot_path(const std::string& image_path, std::string& path) {
  return default_save_path(image_path, "cycstate", path) || default_save_path("game", "cycstate", path);
}

bool report(i32 frame_number, u32 now_ms, bool done, const char* done_title, const char* failed_title,
            const char* reason) {
  show_state_toast(done ? done_title : failed_title, done ? "" : reason, now_ms);
  std::printf("[cyc state] f=%ld %s%s%s\n", long(frame_number), done ? done_title : failed_title, done ? "" : ": ",
              done ? "" : reason);
  std::fflush(stdout);
  return done;
}

}  // namespace

bool save_state_slot(const std::string& image_path, i32 frame_number, u32 now_ms) {
  std::string path;
  char reason[kReasonSize] = "cannot create the saves folder";
  bool saved = slot_path(image_path, path);
  const std::string refusal = saved ? output_refusal(path) : "";
  if (!refusal.empty()) std::snprintf(reason, sizeof reason, "%s", refusal.c_str());
  saved = saved && refusal.empty() && save_state_file(path.c_str(), reason);
  return report(frame_number, now_ms, saved, "STATE SAVED", "STATE NOT SAVED", reason);
}

bool load_state_slot(const std::string& image_path, i32 frame_number, u32 now_ms) {
  std::string path;
  char reason[kReasonSize] = "cannot create the saves folder";
  const bool loaded = slot_path(image_path, path) && load_state_file(path.c_str(), reason);
  return report(frame_number, now_ms, loaded, "STATE LOADED", "STATE NOT LOADED", reason);
}

}  // namespace tw
