/*
 * Saves, loads and describes numbered state slots, reporting each outcome both as a toast and as a
 * line on stdout. Each slot is two files: the state itself and a record holding its frame number,
 * time and a quarter-size picture. open_state_slots must run first with the image path; the slot
 * picked stays current until the next open.
 */
#include "frontend/state_slot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "frontend/toast.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "present/presentation.h"
#include "run/output_paths.h"

namespace tw {

namespace {

constexpr size_t kReasonSize = 160;
constexpr int kPictureHeight = 240;
constexpr int kNativeWidth = 256;

struct StateSlots {
  std::string image_path;
  int current = 1;
};
StateSlots slots;

// Slots are numbered from 1 to kStateSlots.
bool valid_slot(int slot) { return slot >= 1 && slot <= kStateSlots; }

// Slot 1 has no number in its names: it is the file of the single slot there was before.
bool slot_path(int slot, const char* kind, std::string& path) {
  // Example: slot 3 gives the extension "3.cycstate", slot 1 just "cycstate"; the name "game" is
  // tried when the image path gives no path.
  const std::string extension = slot == 1 ? kind : std::to_string(slot) + "." + kind;
  return default_save_path(slots.image_path, extension.c_str(), path) ||
         default_save_path("game", extension.c_str(), path);
}

void report(i32 frame_number, u32 now_ms, const char* title, const std::string& body) {
  show_state_toast(title, body.c_str(), now_ms);
  std::printf("[cyc state] f=%ld %s: %s\n", long(frame_number), title, body.c_str());
  std::fflush(stdout);
}

std::string slot_name(int slot) { return "Slot " + std::to_string(slot); }

// The picture shown now, at a quarter; black when it is not the console's full height.
std::vector<u32> current_slot_picture() {
  const Picture shown = picture();
  const int x0 = native_x0();
  if (shown.height < kPictureHeight || x0 < 0 || x0 + kNativeWidth > shown.width)
    return std::vector<u32>(size_t(kSlotPictureWidth) * kSlotPictureHeight, 0xFF000000u);
  return slot_picture(shown.pixels, shown.width, x0);
}

// A record that cannot be written must not describe the state of an earlier save.
void write_record(const std::string& path, i32 frame_number) {
  // made_at holds seconds as std::time returns them.
  const SlotRecord record{frame_number, i64(std::time(nullptr)), current_slot_picture()};
  if (!write_slot_record(path.c_str(), record)) std::remove(path.c_str());
}

// Empty when both files of the slot may be replaced, else the reason.
std::string slot_refusal(const std::string& state, const std::string& record) {
  const std::string refusal = output_refusal(state);
  return refusal.empty() ? output_refusal(record) : refusal;
}

// Example: ", over the state of frame 1200" when the slot had a record, or ", over an earlier
// state" when it had only a state file.
std::string saved_over(const SlotSummary& before) {
  if (before.described) return ", over the state of frame " + std::to_string(long(before.record.frame));
  return before.saved ? ", over an earlier state" : "";
}

}  // namespace

// An empty string when localtime_r fails; the buffer holds at most 63 characters.
std::string local_time_text(i64 seconds, const char* format) {
  const std::time_t t = std::time_t(seconds);
  std::tm parts{};
  char text[64] = "";
  if (localtime_r(&t, &parts)) std::strftime(text, sizeof text, format, &parts);
  return text;
}

void open_state_slots(const std::string& image_path) { slots = {image_path, 1}; }

int current_state_slot() { return slots.current; }

bool slot_paths(int slot, std::string& state, std::string& record) {
  return valid_slot(slot) && slot_path(slot, "cycstate", state) && slot_path(slot, "cycslot", record);
}

SlotSummary read_slot_summary(int slot) {
  SlotSummary summary{};
  std::string state, record;
  if (!slot_paths(slot, state, record)) return summary;
  std::error_code error;
  // With an error_code, is_regular_file reports false rather than throwing when the check fails.
  summary.saved = std::filesystem::is_regular_file(state, error);
  summary.described = summary.saved && read_slot_record(record.c_str(), summary.record);
  return summary;
}

std::string slot_contents(const SlotSummary& summary) {
  if (!summary.saved) return "Empty";
  if (!summary.described) return "A state without a picture";
  return "Frame " + std::to_string(long(summary.record.frame)) + ", " +
         local_time_text(summary.record.made_at, "%Y-%m-%d %H:%M:%S");
}

void pick_state_slot(int slot, i32 frame_number, u32 now_ms) {
  if (!valid_slot(slot)) return;
  slots.current = slot;
  const std::string title = "SLOT " + std::to_string(slot);
  report(frame_number, now_ms, title.c_str(), slot_contents(read_slot_summary(slot)));
}

// The summary is read before writing, so the message can say what was replaced; the record is
// written only after the state file, so a refused or failed save leaves the old record in place.
bool save_state_slot(int slot, i32 frame_number, u32 now_ms) {
  std::string state, record;
  // The reason kept when slot_paths fails; otherwise the refusal or save_state_file supplies it.
  char reason[kReasonSize] = "cannot create the saves folder";
  bool saved = slot_paths(slot, state, record);
  const SlotSummary before = saved ? read_slot_summary(slot) : SlotSummary{};
  const std::string refusal = saved ? slot_refusal(state, record) : "";
  if (!refusal.empty()) std::snprintf(reason, sizeof reason, "%s", refusal.c_str());
  saved = saved && refusal.empty() && save_state_file(state.c_str(), reason);
  if (!saved) {
    report(frame_number, now_ms, "STATE NOT SAVED", slot_name(slot) + ": " + reason);
    return false;
  }
  write_record(record, frame_number);
  report(frame_number, now_ms, "STATE SAVED", slot_name(slot) + saved_over(before));
  return true;
}

bool load_state_slot(int slot, i32 frame_number, u32 now_ms) {
  std::string state, record;
  char reason[kReasonSize] = "cannot create the saves folder";
  // An empty slot is reported as such before any load is tried.
  if (slot_paths(slot, state, record) && !read_slot_summary(slot).saved) {
    report(frame_number, now_ms, "STATE NOT LOADED", slot_name(slot) + " is empty");
    return false;
  }
  if (state.empty() || !load_state_file(state.c_str(), reason)) {
    report(frame_number, now_ms, "STATE NOT LOADED", slot_name(slot) + ": " + reason);
    return false;
  }
  report(frame_number, now_ms, "STATE LOADED", slot_name(slot));
  return true;
}

}  // namespace tw
