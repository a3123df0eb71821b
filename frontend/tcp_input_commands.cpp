/*
 * Runs the debug server's input commands, each reading its arguments from the request line and
 * answering once through tcp_reply or tcp_fail. Keys, virtual controller buttons and actions are
 * held through the input-hold functions for a number of passes read by hold_passes, 3 by default
 * and never more than 36000. The Zapper command writes the shared zapper aim and trigger and
 * decides whether the server or the mouse drives them, and the menu command opens, closes and
 * moves through the runtime menu.
 */
#include "frontend/tcp_input_commands.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/controllers.h"
#include "frontend/input_holds.h"
#include "frontend/menu.h"
#include "frontend/menu_draw.h"
#include "frontend/settings.h"
#include "frontend/tcp_request.h"
#include "frontend/tcp_server.h"
#include "frontend/zapper_mouse.h"
#include "machine/machine.h"
#include "present/presentation.h"

namespace tw {

namespace {

constexpr long long kDefaultHoldPasses = 3;
constexpr const char* kBadFrames = "frames: a whole number in 1..36000";
// Keeps the kBadFrames text in step with the limit that hold_passes enforces.
static_assert(kMaxHoldPasses == 36000);

const char* truth(bool value) { return value ? "true" : "false"; }

// "frames": 3 when absent; false when unreadable or outside 1..36000.
bool hold_passes(std::string_view line, int& passes) {
  // E.g. no frames gives 3, 0 or 36001 fails, and "frames":"10" gives 10 because request_number
  // accepts a quoted number.
  long long frames = kDefaultHoldPasses;
  if (request_has(line, "frames") && !request_number(line, "frames", frames)) return false;
  if (frames < 1 || frames > kMaxHoldPasses) return false;
  passes = int(frames);
  return true;
}

// Anything outside 0..size-1 becomes -1, e.g. 256 on the x axis.
i16 console_coordinate(long long value, int size) { return value >= 0 && value < size ? i16(value) : i16(-1); }

void zapper_report(int id) {
  char fields[320];
  std::snprintf(fields, sizeof fields,
                "\"port\":%u,\"aim\":[%d,%d],\"trigger\":%s,\"light\":%s,\"mouse\":%s,\"mouse_enabled\":%s,"
                "\"crosshair\":%s,\"picture_width\":%d,\"native_origin\":%d",
                unsigned(zapper.port), zapper.x < 0 || zapper.y < 0 ? -1 : zapper.x, zapper.y, truth(zapper.trigger),
                truth(zapper.dot_clock < zapper.light_until), truth(!zapper_driven_by_server()),
                truth(settings.zapper_mouse), truth(settings.crosshair), presented_width(), native_x0());
  tcp_reply(id, fields);
}

// Navigation words of the menu command, in code order.
constexpr const char* kNavWords[] = {"toggle", "back", "up", "down", "left", "right", "accept"};

}  // namespace

void tcp_zapper(int id, std::string_view line) {
  // Port 0 means no Zapper is attached.
  if (zapper.port == 0) return tcp_fail(id, "no Zapper attached");
  long long x = 0, y = 0, window_x = 0, window_y = 0;
  bool trigger = false, mouse = false;
  const bool has_x = request_number(line, "x", x), has_y = request_number(line, "y", y);
  const bool has_trigger = request_bool(line, "trigger", trigger);
  // A window point needs both window_x and window_y.
  const bool has_window = request_number(line, "window_x", window_x) && request_number(line, "window_y", window_y);
  // Any aim or trigger takes the Zapper from the mouse.
  if (has_x || has_y || has_trigger || has_window) set_zapper_driven_by_server(true);
  if (has_window) {
    // Clamped so the conversion to int stays in range; the aim is written straight into zapper.x
    // and zapper.y.
    window_to_zapper_aim(int(std::clamp<long long>(window_x, -65536, 65536)),
                         int(std::clamp<long long>(window_y, -65536, 65536)), zapper.x, zapper.y);
  }
  if (has_x || has_y) {
    // A missing axis keeps its current value, e.g. x alone moves only across.
    zapper.x = console_coordinate(has_x ? x : zapper.x, 256);
    zapper.y = console_coordinate(has_y ? y : zapper.y, 240);
    // If either axis is off the picture, both become -1, e.g. x 300 with y 100 gives -1 and -1.
    if (zapper.x < 0 || zapper.y < 0) zapper.x = zapper.y = -1;
  }
  if (has_trigger) zapper.trigger = trigger ? 1 : 0;
  // Read last, so "mouse": true hands control back to the mouse even when the same request set the
  // aim.
  if (request_bool(line, "mouse", mouse)) set_zapper_driven_by_server(!mouse);
  zapper_report(id);
}

void tcp_key(int id, std::string_view line) {
  std::string name;
  i32 scancode = 0;
  int passes = 0;
  // An invalid frames value is reported before the key name is looked at.
  if (!hold_passes(line, passes)) return tcp_fail(id, kBadFrames);
  if (!request_string(line, "name", 63, name) || !key_code_from_name(name.c_str(), scancode) || scancode == 0 ||
      !hold_key(scancode, passes))
    return tcp_fail(id, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")");
  tcp_reply(id, "");
}

void tcp_pad(int id, std::string_view line) {
  std::string names;
  if (!request_string(line, "buttons", 127, names))
    return tcp_fail(id, "pad: buttons is SDL controller button names joined by + (\"leftshoulder\", \"a+start\")");
  i32 code = 0;
  int passes = 0;
  if (!hold_passes(line, passes)) return tcp_fail(id, kBadFrames);
  // Only a code of the buttons kind is held here.
  if (!pad_code_from_name(names.c_str(), code) || decode_pad_code(code).kind != PadInputKind::buttons)
    return tcp_fail(id, "pad: unknown button names");
  if (!virtual_controller_attached()) {
    // The virtual controller is attached on first use; events are pumped so the new device is seen
    // before the controllers are opened.
    if (!attach_virtual_controller(0)) return tcp_fail(id, "pad: no virtual controller");
    SDL_PumpEvents();
    open_controllers();
  }
  const u32 mask = decode_pad_code(code).button_mask;
  // Each set bit of the mask is held for the same number of passes.
  for (int b = 0; b < kControllerButtons; ++b)
    if ((mask >> b) & 1 && !hold_virtual_button(b, passes)) return tcp_fail(id, "pad: no virtual controller");
  tcp_reply(id, "");
}

void tcp_action(int id, std::string_view line) {
  std::string name;
  if (!request_string(line, "name", 31, name)) return tcp_fail(id, "action: name");
  long long player = 1;
  int passes = 0;
  int action = -1;
  const bool player_read = !request_has(line, "player") || request_number(line, "player", player);
  // Action numbers put the players' pad buttons first and shortcuts after them, e.g. a shortcut s
  // is kPlayers * kPadButtons + s.
  for (int s = 0; s < kShortcutCount; ++s)
    if (name == shortcut_name(s)) action = kPlayers * kPadButtons + s;
  // Button names are tried only when no shortcut matched, and only for player 1 or 2, e.g. player
  // 2 button b is kPadButtons + b.
  for (int b = 0; b < kPadButtons && action < 0; ++b)
    if (name == pad_button_name(b) && (player == 1 || player == 2)) action = int(player - 1) * kPadButtons + b;
  if (!hold_passes(line, passes)) return tcp_fail(id, kBadFrames);
  if (action < 0 || !player_read || !hold_action(action, passes))
    return tcp_fail(id,
                    "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a button (a ... right)");
  tcp_reply(id, "");
}

void tcp_menu(int id, std::string_view line) {
  if (!runtime_menu_exists()) return tcp_fail(id, "menu: this window has no runtime menu");
  std::string nav;
  int code = -1;
  if (request_has(line, "nav")) {
    // An unreadable nav leaves the word empty, and the loop below refuses it.
    request_string(line, "nav", 15, nav);
    for (int c = 0; c < int(std::size(kNavWords)); ++c)
      if (nav == kNavWords[c]) code = c;
    if (code < 0) return tcp_fail(id, "menu: nav is toggle, back, up, down, left, right or accept");
  }
  bool open = false;
  // The menu is opened or closed first, then moved, so open true with nav down does both in that
  // order.
  if (request_bool(line, "open", open) && open != menu_is_open()) toggle_menu();
  if (code >= 0) menu_navigate(code, false);
  tcp_reply(id, menu_is_open() ? "\"open\":true" : "\"open\":false");
}

}  // namespace tw
