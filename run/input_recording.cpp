/*
 * Records what the game is given on each frame and plays it back. start_recording clears the
 * recording, and record_frame_input runs before each frame. It stores a pad event only when a
 * port's byte changes, a reset press only after the first frame, and a Zapper event only when aim
 * or trigger moves. begin_replay and replay_frame_input feed the stored events back through the
 * input-script and Zapper-schedule code. forget_recording_from cuts the tail so that recording can
 * resume at an earlier frame. write_recording turns the events into the text formats the script
 * readers take.
 */
#include "run/input_recording.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "apu/apu.h"
#include "base/atomic_file.h"
#include "machine/machine.h"

namespace tw {

namespace {

// Only the console's two ports are recorded, though an InputScript keeps bytes for four.
constexpr int kPorts = 2;
constexpr int kOffScreenX = 256, kOffScreenY = 240;

// Any negative coordinate becomes the single off-screen point (256, 240), so moving the aim around
// off screen records nothing new.
ZapperEvent zapper_now(long t) {
  const bool on_screen = zapper.x >= 0 && zapper.y >= 0;
  return {t, on_screen ? zapper.x : kOffScreenX, on_screen ? zapper.y : kOffScreenY, zapper.trigger};
}

// The frame is left out, so the same aim and trigger on a later frame counts as no change.
bool same_zapper(const ZapperEvent& a, const ZapperEvent& b) {
  return a.x == b.x && a.y == b.y && a.trigger == b.trigger;
}

// Bit 7 is named first, so 0x90 gives "A+START". No buttons gives "-", which parse_buttons reads
// back as nothing pressed.
std::string buttons_text(u8 buttons) {
  static const char* const kNames[8] = {"A", "B", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT"};
  std::string text;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(buttons & (0x80 >> bit))) continue;
    if (!text.empty()) text += '+';
    text += kNames[bit];
  }
  return text.empty() ? "-" : text;
}

// Merges two frame-ordered lists: the pad events and the reset frames. With a reset and a pad
// change both at frame 5, the output is "5 RESET" and then "5 1:A".
std::string script_text(const InputRecording& recording) {
  std::string text = "# input recorded by the game window: controller ports 1 and 2 before each frame\n";
  if (recording.first_frame > 0)
    text += "# the session continued from a save state at frame " + std::to_string(recording.first_frame) +
            ": replay it from that state (--load-state)\n";
  const std::vector<InputEvent>& events = recording.pads.events;
  size_t e = 0, r = 0;
  char line[64];
  while (e < events.size() || r < recording.resets.size()) {
    // A press of frame t comes before the pads of frame t, as the window presses it before the frame.
    if (r < recording.resets.size() && (e == events.size() || recording.resets[r] <= events[e].frame)) {
      std::snprintf(line, sizeof line, "%ld RESET\n", recording.resets[r++]);
    } else {
      const InputEvent& event = events[e++];
      // Ports are stored as 0 and 1 but written as 1 and 2, the numbering the script reader
      // expects.
      std::snprintf(line, sizeof line, "%d %d:%s\n", event.frame, event.port + 1, buttons_text(event.buttons).c_str());
    }
    text += line;
  }
  return text;
}

std::string zapper_text(const InputRecording& recording) {
  std::string text = "# Zapper recorded by the game window: FRAME X Y TRIGGER (off screen: 256 240)\n";
  char line[64];
  for (const ZapperEvent& event : recording.zapper.events) {
    std::snprintf(line, sizeof line, "%ld %d %d %d\n", event.frame, event.x, event.y, event.trigger ? 1 : 0);
    text += line;
  }
  return text;
}

bool replace_file(const std::string& path, const std::string& text, std::span<char> error) {
  if (atomic_replace(path.c_str(), text.data(), text.size())) return true;
  // The message is truncated to the caller's buffer.
  std::snprintf(error.data(), error.size(), "cannot write %s", path.c_str());
  return false;
}

}  // namespace

// This also resets last_zapper to x = -1, which zapper_now never produces, so the first recorded
// frame with a Zapper always logs its aim.
void start_recording(InputRecording& recording, long first_frame) {
  recording = {};
  recording.first_frame = first_frame;
}

void record_frame_input(InputRecording& recording, long t) {
  InputScript& pads = recording.pads;
  for (int port = 0; port < kPorts; ++port) {
    if (apu.buttons[port] == pads.pads[port]) continue;
    // pads.pads holds the byte last recorded for the port, so each change becomes one event that
    // lasts until the next change.
    pads.pads[port] = apu.buttons[port];
    pads.events.push_back({i32(t), u8(port), apu.buttons[port]});
  }
  // Keeps the replay cursor past every recorded event, so the recorded events are never applied a
  // second time while recording.
  pads.next = pads.events.size();
  // Power-on asks for the reset sequence too; only a press after the recording began is the button.
  if (cpu.reset_due && t > recording.first_frame) recording.resets.push_back(t);
  // A port of 0 means no Zapper is attached.
  if (zapper.port == 0) return;
  const ZapperEvent now = zapper_now(t);
  if (same_zapper(now, recording.last_zapper)) return;
  recording.last_zapper = now;
  recording.zapper.events.push_back(now);
  recording.zapper.next = recording.zapper.events.size();
}

// Rewinds both cursors and clears the pad bytes. It then replays pad events up to first_frame - 1,
// so pads.pads ends as an unbroken run would have it, while the ports stay untouched until
// replay_frame_input.
void begin_replay(InputRecording& recording, long first_frame) {
  recording.pads.next = 0;
  std::fill(std::begin(recording.pads.pads), std::end(recording.pads.pads), u8(0));
  catch_up_input_script(recording.pads, first_frame);
  // The Zapper's aim and trigger come with the state the machine was put back to.
  recording.zapper.next = 0;
  recording.zapper.skip_before(first_frame);
}

void replay_frame_input(InputRecording& recording, long t) {
  input_for_frame(recording.pads, t);
  if (zapper.port != 0) zapper_for_frame(recording.zapper, t);
  // binary_search needs resets sorted. Appending frames in increasing order and truncating with
  // lower_bound keep them sorted.
  if (std::binary_search(recording.resets.begin(), recording.resets.end(), t)) press_reset_button();
}

void forget_recording_from(InputRecording& recording, long t) {
  // Leaves both cursors at the first event of frame t or later, and pads.pads as of frame t - 1.
  // The next record_frame_input then compares the live buttons against that state.
  begin_replay(recording, t);
  std::vector<InputEvent>& events = recording.pads.events;
  // With pad events at frames 3, 7 and 9 and t = 7, only the event at frame 3 survives.
  events.erase(events.begin() + long(recording.pads.next), events.end());
  std::vector<ZapperEvent>& aims = recording.zapper.events;
  aims.erase(aims.begin() + long(recording.zapper.next), aims.end());
  // The last Zapper event kept becomes the basis for change detection, or the -1 sentinel when
  // none is left, so the next frame logs afresh.
  recording.last_zapper = aims.empty() ? ZapperEvent{-1, -1, -1, -1} : aims.back();
  // lower_bound also removes a reset at frame t itself.
  recording.resets.erase(std::lower_bound(recording.resets.begin(), recording.resets.end(), t), recording.resets.end());
}

bool write_recording(const InputRecording& recording, const char* path, std::span<char> error) {
  if (!replace_file(path, script_text(recording), error)) return false;
  // The pad script is already replaced when the .zapper file is written. With no Zapper events,
  // the .zapper file is not touched.
  if (recording.zapper.events.empty()) return true;
  return replace_file(std::string(path) + ".zapper", zapper_text(recording), error);
}

}  // namespace tw
