#include "run/input_script.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apu/apu.h"
#include "run/disk_schedule.h"

namespace tw {

namespace {

constexpr int kLineCapacity = 256;  // 255 characters and the terminator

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

// Reads one line of at most 255 characters without its line end; the rest of a longer line is dropped.
bool read_line(std::FILE* file, char (&line)[kLineCapacity]) {
  if (!std::fgets(line, kLineCapacity, file)) return false;
  const size_t length = std::strlen(line);
  const bool complete = length > 0 && line[length - 1] == '\n';
  if (!complete)
    for (int c = std::fgetc(file); c != '\n' && c != EOF; c = std::fgetc(file)) {
    }
  line[std::strcspn(line, "\r\n")] = '\0';
  return true;
}

u8 button_bit(const char* name, size_t length) {
  for (const ButtonName& b : kButtonNames)
    if (std::strlen(b.name) == length && strncasecmp(name, b.name, length) == 0) return b.bit;
  return 0;
}

// Button names separated by spaces, tabs or "+"; unknown names (and "-") add nothing.
u8 parse_buttons(const char* text) {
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
  if (text[0] >= '1' && text[0] <= '4' && text[1] == ':') {
    event.port = u8(text[0] - '1');
    text += 2;
  }
  event.buttons = parse_buttons(text);
  return event;
}

bool parse_disk_command(const char* path, long frame, const char* text) {
  char action[32] = "", argument[32] = "";
  std::sscanf(text, "%31s %31s", action, argument);
  if (schedule_disk_command(frame, action, argument)) return true;
  std::fprintf(stderr, "%s: bad disk command: %s\n", path, text);
  return false;
}

// One line; false only for a disk command that fails the load.
bool parse_line(const char* path, const char* line, InputScript& script, int& disk_events) {
  const char* p = skip_blanks(line);
  if (*p == '\0' || *p == '#') return true;
  char* after_number = nullptr;
  const long frame = std::strtol(p, &after_number, 10);
  if (after_number == p) return true;
  const char* rest = skip_blanks(after_number);
  if (std::strncmp(rest, "DISK_", 5) == 0) {
    if (!parse_disk_command(path, frame, rest)) return false;
    ++disk_events;
    return true;
  }
  script.events.push_back(parse_pad_setting(frame, rest));
  return true;
}

}  // namespace

bool load_input_script(const char* path, InputScript& script) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  script = {};
  script.events.reserve(64);
  int disk_events = 0;
  char line[kLineCapacity];
  bool ok = true;
  while (ok && read_line(file, line)) ok = parse_line(path, line, script, disk_events);
  std::fclose(file);
  if (ok) std::printf("input: %d steps, %d disk events from %s\n", int(script.events.size()), disk_events, path);
  return ok;
}

void input_for_frame(InputScript& script, long t) {
  script.apply_due(t, [&](const InputEvent& event) { script.pads[event.port] = event.buttons; });
  apu.buttons[0] = script.pads[0];
  apu.buttons[1] = script.pads[1];
}

}  // namespace tw
