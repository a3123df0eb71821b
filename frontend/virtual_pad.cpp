/*
 * Reads a virtual-pad script line by line into steps, each a frame number with a button mask and
 * axis values built from named inputs, and plays them into the virtual controller as the window's
 * frame number reaches them. Reading stops and the whole script is refused on the first bad token
 * or frame. PadScriptReader carries the path for messages and the last frame seen, which keeps
 * frames from decreasing; `next` in the script makes each step apply once.
 */
#include "frontend/virtual_pad.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/controllers.h"
#include "run/script_lines.h"

namespace tw {

namespace {

constexpr size_t kMaxLineLength = 255;
// The largest i32, so the cast when a step is built cannot overflow.
constexpr long kMaxFrameNumber = 2147483647;
constexpr i16 kAxisFull = 32767, kAxisFullNegative = -32768;

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// What a script being read has seen so far.
struct PadScriptReader {
  const char* path;
  VirtualPadScript& script;
  long last_frame = 0;
};

bool add_token(const PadScriptReader& reader, const std::string& token, VirtualPadStep& step) {
  i32 code = 0;
  if (!pad_code_from_name(token.c_str(), code)) {
    std::fprintf(stderr, "%s: unknown controller input %s\n", reader.path, token.c_str());
    return false;
  }
  const PadInput input = decode_pad_code(code);
  // Buttons accumulate: "a+x" given as separate tokens sets both bits.
  if (input.kind == PadInputKind::buttons) step.buttons |= input.button_mask;
  // A later token for the same axis overwrites an earlier one: "leftx+ leftx-" leaves -32768.
  if (input.kind == PadInputKind::axis) step.axes[input.axis] = input.positive ? kAxisFull : kAxisFullNegative;
  return true;
}

// Steps apply in file order, so a frame that runs backwards would take effect frames late.
bool check_frame(PadScriptReader& reader, size_t index, long frame) {
  char reason[96];
  if (frame < 0 || frame > kMaxFrameNumber)
    std::snprintf(reason, sizeof reason, "frame outside 0..%ld", kMaxFrameNumber);
  else if (frame < reader.last_frame)
    std::snprintf(reason, sizeof reason, "frame %ld comes after frame %ld", frame, reader.last_frame);
  else {
    reader.last_frame = frame;
    return true;
  }
  refuse_script_line(reader.path, index, reason);
  return false;
}

bool parse_line(PadScriptReader& reader, size_t index, const char* line) {
  if (std::strlen(line) > kMaxLineLength) {
    std::fprintf(stderr, "%s:%zu: line longer than %zu characters, skipped\n", reader.path, index + 1, kMaxLineLength);
    return true;
  }
  const char* p = skip_blanks(line);
  if (*p == '\0' || *p == '#') return true;
  char* after_number = nullptr;
  errno = 0;
  long frame = std::strtol(p, &after_number, 10);
  // No number at the start (after blanks and an optional sign) means the line is not a step and is
  // passed over without complaint.
  if (after_number == p) return true;
  // An overflowing number becomes -1, so check_frame refuses it as out of range.
  if (errno == ERANGE) frame = -1;
  if (!check_frame(reader, index, frame)) return false;
  // A step starts with everything released; only the tokens that follow press anything.
  VirtualPadStep step{i32(frame), 0, {}};
  for (p = skip_blanks(after_number); *p; p = skip_blanks(p)) {
    const size_t length = std::strcspn(p, " \t");
    const std::string token(p, length);
    // A lone "-" ends the inputs, so "300 -" is a step that releases everything.
    if (token == "-") break;
    if (!add_token(reader, token, step)) return false;
    p += length;
  }
  reader.script.steps.push_back(step);
  return true;
}

}  // namespace

bool load_virtual_pad_script(const char* path, VirtualPadScript& script) {
  script = {};
  script.steps.reserve(32);
  PadScriptReader reader{path, script};
  // Over-long lines reach the parser, which skips them whole.
  const ScriptRead read = read_script_lines(
      path, SIZE_MAX, [&](size_t index, const char* line) { return parse_line(reader, index, line); });
  // Other refusals have already printed their own line.
  if (read == ScriptRead::unreadable) std::fprintf(stderr, "cannot read %s\n", path);
  return read == ScriptRead::ok;
}

void apply_virtual_pad_steps(VirtualPadScript& script, i32 frame_number) {
  const size_t first = script.next;
  // Every step due by this frame is applied in file order within the one pass.
  while (script.next < script.steps.size() && script.steps[script.next].frame <= frame_number) {
    const VirtualPadStep& step = script.steps[script.next++];
    set_virtual_controller(step.buttons, step.axes);
  }
  if (script.next == first) return;
  // `next` counts the steps applied so far, so this prints the one-based index of the last one.
  std::printf("[cyc input] f=%ld virtual controller step %d\n", long(frame_number), int(script.next));
  std::fflush(stdout);
}

}  // namespace tw
