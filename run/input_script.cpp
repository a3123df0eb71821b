/*
 * Parses an input script line by line into pad events and sends disk commands and reset presses to
 * their own schedules. Each non-comment line starts with a frame number, and frame numbers may not
 * decrease. A pad line names an optional port and a set of buttons. When playing back,
 * input_for_frame applies the due events and copies ports 0 and 1 into the console's controller
 * bytes, and catch_up_input_script prepares a run that starts from a saved state.
 */
#include "run/input_script.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "apu/apu.h"
#include "run/disk_schedule.h"
#include "run/reset_schedule.h"
#include "run/script_lines.h"

namespace tw {

namespace {

// Passed to read_script_lines as the longest line it accepts.
constexpr size_t kMaxLineLength = 255;
// The largest i32. Frame numbers above it are refused, so the i32 cast in parse_pad_setting cannot
// wrap.
constexpr long kMaxFrameNumber = 2147483647;

struct ButtonName {
  const char* name;
  u8 bit;
};

constexpr ButtonName kButtonNames[] = {
    {"A", kButtonA},   {"B", kButtonB},       {"SELECT", kButtonSelect}, {"START", kButtonStart},
    {"UP", kButtonUp}, {"DOWN", kButtonDown}, {"LEFT", kButtonLeft},     {"RIGHT", kButtonRight},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// The word must end at a blank or at the end of the text, so "RESETS" does not match "RESET".
bool starts_with_word(const char* text, const char* word) {
  const size_t length = std::strlen(word);
  return std::strncmp(text, word, length) == 0 && (text[length] == '\0' || is_blank(text[length]));
}

// Matches case-insensitively and needs the whole name, so "STA" is not START. An unknown name
// gives 0 and so sets no bit.
u8 button_bit(const char* name, size_t length) {
  for (const ButtonName& b : kButtonNames)
    if (std::strlen(b.name) == length && strncasecmp(name, b.name, length) == 0) return b.bit;
  return 0;
}

// Button names separated by spaces, tabs or "+"; unknown names (and "-") add nothing.
u8 parse_buttons(const char* text) {
  // "a+Start up" gives 0x80 | 0x10 | 0x08 = 0x98.
  u8 buttons = 0;
  const char* p = text;
  while (*p) {
    const size_t length = std::strcspn(p, " \t+");
    buttons |= button_bit(p, length);
    p += length;
    while (*p && std::strchr(" \t+", *p)) ++p;
  }
  return buttons;
}

InputEvent parse_pad_setting(long frame, const char* text) {
  InputEvent event{i32(frame), 0, 0};
  // Without a "1:" to "4:" prefix the event goes to port index 0. "5:A" keeps port 0 and reads
  // "5:A" as one unknown name, which releases every button.
  if (text[0] >= '1' && text[0] <= '4' && text[1] == ':') {
    event.port = u8(text[0] - '1');
    text += 2;
  }
  event.buttons = parse_buttons(text);
  return event;
}

bool parse_disk_command(const char* path, long frame, const char* text) {
  char action[32] = "", argument[32] = "";
  // A missing word leaves its buffer empty, and schedule_disk_command decides whether that is
  // acceptable.
  std::sscanf(text, "%31s %31s", action, argument);
  if (schedule_disk_command(frame, action, argument)) return true;
  std::fprintf(stderr, "%s: bad disk command: %s\n", path, text);
  return false;
}

// What a script being read has seen so far.
struct ScriptReader {
  const char* path;
  InputScript& script;
  int disk_events = 0;
  // Starts at 0, so the first line may use any frame in range.
  long last_frame = 0;
};

// The frame that starts a line, which must not run backwards: events apply in file order, so a late
// line would take effect frames after its number says.
bool check_frame(ScriptReader& reader, size_t index, std::string_view number, long frame) {
  char reason[128];
  if (frame < 0 || frame > kMaxFrameNumber)
    std::snprintf(reason, sizeof reason, "frame %.*s is outside 0..%ld", int(std::min<size_t>(number.size(), 40)),
                  number.data(), kMaxFrameNumber);
  else if (frame < reader.last_frame)
    std::snprintf(reason, sizeof reason, "frame %ld comes after frame %ld", frame, reader.last_frame);
  else {
    reader.last_frame = frame;
    return true;
  }
  refuse_script_line(reader.path, index, reason);
  return false;
}

// One line; false after a refusal was printed.
bool parse_line(ScriptReader& reader, size_t index, const char* line) {
  const char* p = skip_blanks(line);
  // Blank lines and lines starting with '#' are skipped.
  if (*p == '\0' || *p == '#') return true;
  char* after_number = nullptr;
  errno = 0;
  long frame = std::strtol(p, &after_number, 10);
  // A line that does not start with a number is ignored without any message.
  if (after_number == p) return true;
  // An overflowing number becomes -1, so check_frame refuses it as out of range. strtol accepts a
  // sign, so "-3" is refused the same way.
  if (errno == ERANGE) frame = -1;
  if (!check_frame(reader, index, std::string_view(p, size_t(after_number - p)), frame)) return false;
  const char* rest = skip_blanks(after_number);
  // Disk commands are only counted here. They never enter the pad events.
  if (std::strncmp(rest, "DISK_", 5) == 0) {
    if (!parse_disk_command(reader.path, frame, rest)) return false;
    ++reader.disk_events;
    return true;
  }
  if (starts_with_word(rest, "RESET")) {
    // "7 RESET now" is refused rather than having its extra words ignored.
    if (*skip_blanks(rest + 5) != '\0') {
      refuse_script_line(reader.path, index, "RESET takes nothing after it");
      return false;
    }
    schedule_reset_press(frame);
    return true;
  }
  // Every other line is a pad setting. "7 junk" therefore becomes an event releasing every button
  // on port index 0 at frame 7.
  reader.script.events.push_back(parse_pad_setting(frame, rest));
  return true;
}

}  // namespace

bool load_input_script(const char* path, InputScript& script) {
  // Clears any earlier script. A refusal leaves the partial events in place, but the call returns
  // false.
  script = {};
  script.events.reserve(64);
  ScriptReader reader{path, script};
  const ScriptRead read = read_script_lines(
      path, kMaxLineLength, [&](size_t index, const char* line) { return parse_line(reader, index, line); });
  if (read == ScriptRead::unreadable) std::fprintf(stderr, "cannot read %s\n", path);
  // A refused line has already printed its own message, so only an unreadable file is reported
  // here.
  if (read != ScriptRead::ok) return false;
  std::printf("input: %d steps, %d disk events from %s\n", int(script.events.size()), reader.disk_events, path);
  return true;
}

void input_for_frame(InputScript& script, long t) {
  // A port keeps its byte from frame to frame until a later event changes it.
  script.apply_due(t, [&](const InputEvent& event) { script.pads[event.port] = event.buttons; });
  apu.buttons[0] = script.pads[0];
  // Ports 2 and 3 are tracked in pads but are never given to the console here.
  apu.buttons[1] = script.pads[1];
}

void catch_up_input_script(InputScript& script, long first_frame) {
  // The cut-off is first_frame - 1, so events stamped first_frame are still pending for
  // input_for_frame on that frame.
  script.apply_due(first_frame - 1, [&](const InputEvent& event) { script.pads[event.port] = event.buttons; });
}

}  // namespace tw
