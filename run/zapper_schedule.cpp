/*
 * Reads a Zapper script into a FrameEvents schedule and applies the events that are due to the
 * global zapper record. Each line is cut at '#', skipped when blank, and must hold exactly four
 * numbers with frames that never decrease.
 */
#include "run/zapper_schedule.h"

#include <cstdio>
#include <cstring>

#include "machine/machine.h"
#include "run/script_lines.h"

namespace tw {

namespace {

constexpr int kScreenWidth = 256, kScreenHeight = 240;

bool is_blank_line(const char* line) { return line[std::strspn(line, " \t\r\n")] == '\0'; }

constexpr size_t kMaxLineLength = 255;
constexpr long kMaxFrameNumber = 2147483647;

bool parse_event(const char* line, long previous_frame, ZapperEvent& event) {
  char extra = 0;
  // `extra` catches trailing text, which makes sscanf return 5 and the line fail.
  const int fields = std::sscanf(line, "%ld %d %d %d %c", &event.frame, &event.x, &event.y, &event.trigger, &extra);
  // Equal frames are allowed. The first event is compared against 0, which rejects negative
  // frames.
  return fields == 4 && event.frame >= previous_frame && event.frame <= kMaxFrameNumber &&
         (event.trigger == 0 || event.trigger == 1);
}

}  // namespace

bool load_zapper_script(const char* path, ZapperSchedule& schedule) {
  schedule = {};
  bool ordered = true;
  const ScriptRead read = read_script_lines(path, kMaxLineLength, [&](size_t, const char* text) {
    char line[kMaxLineLength + 1];
    // The text is copied so the comment can be cut off in place.
    std::snprintf(line, sizeof line, "%s", text);
    line[std::strcspn(line, "#")] = '\0';
    if (is_blank_line(line)) return true;
    ZapperEvent event;
    // `ordered` carries the last parse result, so the message below appears only when a line
    // failed.
    ordered = parse_event(line, schedule.events.empty() ? 0 : schedule.events.back().frame, event);
    if (ordered) schedule.events.push_back(event);
    return ordered;
  });
  if (read == ScriptRead::unreadable) std::fprintf(stderr, "cannot read Zapper input %s\n", path);
  if (!ordered) std::fprintf(stderr, "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n", path);
  return read == ScriptRead::ok;
}

void zapper_for_frame(ZapperSchedule& schedule, long t) {
  schedule.apply_due(t, [](const ZapperEvent& event) {
    // Off-screen aim in either axis sets both coordinates to -1; x = 300 with y = 100 gives (-1,
    // -1).
    const bool on_screen = event.x >= 0 && event.x < kScreenWidth && event.y >= 0 && event.y < kScreenHeight;
    zapper.x = on_screen ? i16(event.x) : i16(-1);
    zapper.y = on_screen ? i16(event.y) : i16(-1);
    zapper.trigger = event.trigger != 0;
  });
}

}  // namespace tw
