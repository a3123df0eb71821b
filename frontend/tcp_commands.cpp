/*
 * Registers the window's debug-server commands and runs most of them, each a handler that takes a
 * request id and the request line, reads its arguments through the request_* readers and answers
 * through tcp_reply or tcp_fail. The handlers share two pieces of state: `host`, the window's slot
 * callbacks copied in by start_debug_server, and `window_shot`, the one ui-layer screenshot that
 * may be waiting. Any path a client asks to write goes through client_may_write first, while a
 * path it asks to load skips that check. The window must call answer_window_screenshot after each
 * presentation, or a pending ui screenshot never gets its file or reply.
 */
#include "frontend/tcp_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "base/atomic_file.h"
#include "base/event_ring.h"
#include "cart/cartridge.h"
#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/fds_hle.h"
#include "frontend/controllers.h"
#include "frontend/menu.h"
#include "frontend/menu_draw.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/state_slot.h"
#include "frontend/tcp_input_commands.h"
#include "frontend/tcp_request.h"
#include "frontend/tcp_server.h"
#include "frontend/toast.h"
#include "frontend/window_disk.h"
#include "frontend/window_presentation.h"
#include "frontend/window_rewind.h"
#include "frontend/window_state.h"
#include "input/bindings.h"
#include "machine/machine.h"
#include "mods/hook_sites.h"
#include "native/ram_views.h"
#include "persist/cyc_state.h"
#include "present/presentation.h"
#include "run/frame_loop.h"
#include "run/output_paths.h"
#include "run/png_writer.h"

namespace tw {

namespace {

// request_string cuts a longer value to this many characters rather than refusing it.
constexpr size_t kMaxPath = 1023;
// At most 4096 bytes per read_ram reply, each written as two hex digits, so up to 8192 characters
// of hex.
constexpr long long kMaxReadLength = 4096;
// The pads array stops growing once the next entry would take it past this size.
constexpr size_t kPadsReplyLimit = 2048;
// The size of the buffers that save, load and rewind fill with their error text.
constexpr size_t kErrorSize = 256;

// A ui-layer screenshot waiting for the next presentation: `id` is the request still to be
// answered and `path` has already passed client_may_write.
struct PendingScreenshot {
  bool pending;
  int id;
  std::string path;
};

// Copied at start_debug_server; the slot forms of save_state and load_state call through its
// function pointers.
TcpHost host;
// At most one request waits here; start, stop and the answer itself clear it.
PendingScreenshot window_shot;

const char* truth(bool value) { return value ? "true" : "false"; }

// A bare member with no braces, joined by commas to the other fields of a reply.
std::string frame_field() { return "\"frame\":" + std::to_string(long(game_window.frame_number)); }

// A path argument: a string of 1..1023 characters.
bool path_argument(std::string_view line, std::string& path) {
  // An empty string is refused, and a longer one is cut to its first 1023 characters.
  return request_string(line, "path", kMaxPath, path) && !path.empty();
}

// A path a client names to write goes through the run's output rule (regular files only, never the
// image, a save, a settings file or another output), else the reply names the reason.
bool client_may_write(int id, const std::string& path) {
  // An empty refusal means the path may be written; any other text is sent back as the failure.
  const std::string refusal = output_refusal(path);
  if (refusal.empty()) return true;
  tcp_fail(id, refusal);
  return false;
}

void ping(int id, std::string_view) { tcp_reply(id, frame_field()); }

// Entries are added in controller order, and the loop stops at the first one that would pass the
// limit, so later controllers are left out while the array is still closed.
std::string pads_field() {
  std::string pads = ",\"pads\":[";
  for (int c = 0; c < open_controller_count(); ++c) {
    char entry[96];
    // The entry buffer holds the comma, the guid and the button bits, with the leading comma added
    // only after the first entry.
    std::snprintf(entry, sizeof entry, "%s{\"guid\":\"%s\",\"buttons\":%u}", c > 0 ? "," : "", controller_guid(c),
                  unsigned(controller_buttons(c)));
    if (pads.size() + std::strlen(entry) > kPadsReplyLimit) break;
    pads += entry;
  }
  return pads + "]";
}

// What each controller port gave the game in the last frame, one byte per player (bit 7 is A).
std::string ports_field() {
  // Both ports are always listed, apu.buttons[0] first.
  return ",\"ports\":[" + std::to_string(unsigned(apu.buttons[0])) + "," + std::to_string(unsigned(apu.buttons[1])) +
         "]";
}

// The drive as the state report gives it; a cartridge has none.
std::string drive_fields() {
  // A cartridge reports the same keys with fixed values, so a client can read either kind of
  // report the same way.
  if (!cart.is_disk) return ",\"fds\":false,\"side\":-1,\"sides\":0,\"motor\":false,\"writing\":false";
  char fields[128];
  std::snprintf(fields, sizeof fields, ",\"fds\":true,\"side\":%d,\"sides\":%u,\"motor\":%s,\"writing\":%s",
                fds_current_side(), fds_side_count(), truth(fds_drive_active()), truth(fds_disk.run.active != 0));
  return fields;
}

// Builds the whole report as one reply; for a cartridge the hle and disk_save strings are empty,
// and the picture height is always 240.
void state(int id, std::string_view) {
  const Toast& toast = shown_toast();
  const std::string fields =
      frame_field() + ",\"menu_open\":" + truth(runtime_menu_exists() && menu_is_open()) +
      ",\"paused\":" + truth(game_window.paused_by_player) + drive_fields() +
      ",\"toast\":{\"visible\":" + truth(toast.visible) + ",\"title\":" + json_string(toast.title) +
      ",\"body\":" + json_string(toast.body) + "},\"hle\":" + json_string(cart.is_disk ? fds_hle_status_text() : "") +
      ",\"disk_save\":" + json_string(cart.is_disk ? disk_save_label() : "") +
      ",\"disk_binding\":" + json_string(binding_label(settings.bindings.shortcuts[kShortcutDisk])) + ",\"picture\":[" +
      std::to_string(presented_width()) +
      ",240],\"dev_ui\":false,\"quillo_ui\":true,\"native\":" + truth(native_enabled) +
      ",\"vsync_requested\":" + truth(settings.vsync) + ",\"vsync_active\":" + truth(game_window.vsync_active) +
      pads_field() + ports_field();
  tcp_reply(id, fields);
}

// The side argument: a number, -1 when absent or unreadable (every action that needs one refuses it).
int side_argument(std::string_view line) {
  long long side = -1;
  // A side outside 0..255 also becomes -1, e.g. 300 gives -1 and the action refuses it.
  if (!request_number(line, "side", side) || side < 0 || side > 0xFF) return -1;
  return int(side);
}

void disk_command(int id, std::string_view line) {
  if (!cart.is_disk) return tcp_fail(id, "disk: not a disk program");
  // With no "do" the action is a press; an unreadable "do" becomes "?", which falls through to the
  // refusal below.
  std::string action = "press";
  if (request_has(line, "do") && !request_string(line, "do", 15, action)) action = "?";
  const int side = side_argument(line);
  // A press has no result, so it always counts as done.
  bool done = true;
  if (action == "press")
    press_disk_shortcut();
  else if (action == "choose")
    done = window_disk_choose(side);
  else if (action == "eject")
    done = window_disk_eject();
  else if (action == "insert")
    done = window_disk_insert(side);
  else
    return tcp_fail(id, "disk: do is press, choose, eject or insert");
  if (!done) return tcp_fail(id, "disk: refused (see the drive state)");
  tcp_reply(id, "");
}

// "auto-swap" or "fast-load", in any case and with "_" for "-"; -1 for another name.
int disk_option_named(std::string name) {
  // E.g. "Fast_Load" becomes "fast-load".
  for (char& c : name) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return name == "auto-swap" ? kDiskOptionAutoSwap : name == "fast-load" ? kDiskOptionFastLoad : -1;
}

// A runtime toggle: it outranks every other source for this run and is kept in the settings file.
void hle(int id, std::string_view line) {
  std::string axis, value;
  // Both keys are required; longer values are cut to 31 and 15 characters.
  if (!request_string(line, "axis", 31, axis) || !request_string(line, "value", 15, value))
    return tcp_fail(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
  const int option = disk_option_named(axis);
  if (option < 0) return tcp_fail(id, "hle: unknown axis");
  // Anything but "on" or "off" passes -1, the default.
  set_disk_option(option, value == "on" ? 1 : value == "off" ? 0 : -1, true);
  // Saved right away so the toggle outlasts this run.
  save_settings();
  tcp_reply(id, "\"hle\":" + json_string(fds_hle_status_text()));
}

void screenshot(int id, std::string_view line) {
  std::string layer = "picture", path;
  // The layer defaults to picture; an unreadable one becomes "?" and is refused.
  if (request_has(line, "layer") && !request_string(line, "layer", 15, layer)) layer = "?";
  if (layer != "picture" && layer != "ui")
    return tcp_fail(id, "screenshot: layer is picture (the game alone) or ui (what the window presents)");
  // The path is read and checked before either layer acts, so a refused path never queues a ui
  // screenshot.
  if (!path_argument(line, path)) return tcp_fail(id, "screenshot: path");
  if (!client_may_write(id, path)) return;
  if (layer == "ui") {
    // A second request before the next presentation replaces the first, which gets no reply.
    window_shot = {true, id, path};
    return;
  }
  // The picture layer is written now, whole, through atomic_replace, and the reply gives its size.
  const Picture shown = picture();
  const std::vector<u8> png = png_bytes(shown.pixels, shown.width, shown.height);
  if (!atomic_replace(path.c_str(), png.data(), png.size())) return tcp_fail(id, "cannot write the file");
  tcp_reply(id, "\"path\":" + json_string(path) + ",\"size\":[" + std::to_string(shown.width) + "," +
                    std::to_string(shown.height) + "]");
}

void read_ram(int id, std::string_view line) {
  // With no addr the read starts at 0, and with no len it reads one byte.
  long long address = 0, length = 1;
  const bool readable = (!request_has(line, "addr") || request_number(line, "addr", address)) &&
                        (!request_has(line, "len") || request_number(line, "len", length));
  // Each bound is checked alone first, so the sum cannot overflow.
  if (!readable || length < 1 || length > kMaxReadLength || address < 0 || address > 0xFFFF ||
      address + length > 0x10000)
    return tcp_fail(id, "read_ram: addr, len (<= 4096)");
  std::string hex = "\"hex\":\"";
  // E.g. addr 0xFFFE with len 2 reads 0xFFFE and 0xFFFF; with len 3 the sum reaches 0x10001 and
  // the request is refused above.
  for (long long a = address; a < address + length; ++a) {
    // Two hex digits and the terminating zero.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", unsigned(peek_memory(u16(a))));
    hex += digits;
  }
  tcp_reply(id, hex + "\"");
}

void ring_dump_command(int id, std::string_view line) {
  std::string path;
  // first and last go to ring_dump unchanged; 0 and -1 are used when the client gives none.
  long long first = 0, last = -1;
  if (!path_argument(line, path) || (request_has(line, "first") && !request_number(line, "first", first)) ||
      (request_has(line, "last") && !request_number(line, "last", last)))
    return tcp_fail(id, "ring_dump: path [first, last]");
  if (!client_may_write(id, path)) return;
  char* text = nullptr;
  size_t length = 0;
  // The dump is gathered in memory, so the file is replaced in one step or left as it was.
  std::FILE* out = open_memstream(&text, &length);
  if (!out) return tcp_fail(id, "cannot write the file");
  ring_dump(out, long(first), long(last));
  // text and length are only complete after fclose, so the close comes before the write, and text
  // is freed on both paths.
  const bool dumped = std::fclose(out) == 0;
  const bool written = dumped && atomic_replace(path.c_str(), text, length);
  std::free(text);
  if (!written) return tcp_fail(id, "cannot write the file");
  tcp_reply(id, "");
}

// The slot argument: 1..10, the current slot when absent, 0 when it names no slot.
int slot_argument(std::string_view line) {
  // An absent slot means the current one, e.g. slot 1 right after open_state_slots.
  if (!request_has(line, "slot")) return current_state_slot();
  long long slot = 0;
  // E.g. 0, 11 or an unreadable value all give 0, which the callers refuse.
  return request_number(line, "slot", slot) && slot >= 1 && slot <= kStateSlots ? int(slot) : 0;
}

std::string slot_field(int slot) { return ",\"slot\":" + std::to_string(slot); }

void save_state_command(int id, std::string_view line) {
  std::string path;
  // A request that names both is refused before either is used.
  if (request_has(line, "path") && request_has(line, "slot")) return tcp_fail(id, "save_state: path or slot, not both");
  if (!request_has(line, "path")) {
    const int slot = slot_argument(line);
    if (slot == 0) return tcp_fail(id, "save_state: slot is 1..10");
    // The host's slot save also shows the window's toast.
    if (!host.save_state_slot(slot)) return tcp_fail(id, "save_state: the state was not saved");
    return tcp_reply(id, frame_field() + slot_field(slot));
  }
  if (!path_argument(line, path)) return tcp_fail(id, "save_state: path");
  // Kept as the reply if save_state_file reports no other text.
  char error[kErrorSize] = "cannot write the file";
  if (!client_may_write(id, path)) return;
  if (!save_state_file(path.c_str(), error)) return tcp_fail(id, error);
  tcp_reply(id, frame_field());
}

void load_state_command(int id, std::string_view line) {
  std::string path;
  if (request_has(line, "path") && request_has(line, "slot")) return tcp_fail(id, "load_state: path or slot, not both");
  if (!request_has(line, "path")) {
    const int slot = slot_argument(line);
    if (slot == 0) return tcp_fail(id, "load_state: slot is 1..10");
    // When the load fails, the slot summary tells an empty slot apart from a state that would not
    // load.
    if (host.load_state_slot(slot)) return tcp_reply(id, frame_field() + slot_field(slot));
    if (!read_slot_summary(slot).saved) return tcp_fail(id, "load_state: slot " + std::to_string(slot) + " is empty");
    return tcp_fail(id, "load_state: the state was not loaded (see the toast)");
  }
  if (!path_argument(line, path)) return tcp_fail(id, "load_state: path");
  // Loading only reads the file, so the output rule is not checked here.
  char error[kErrorSize] = "";
  if (!load_state_file(path.c_str(), error)) return tcp_fail(id, error);
  // After a file load, the window's frame number and picture follow the loaded machine before the
  // reply reads the frame.
  host.state_loaded();
  tcp_reply(id, frame_field());
}

void video(int id, std::string_view line) {
  // The mode is optional; without it the command only reports.
  if (request_has(line, "mode")) {
    std::string name;
    int mode = 0;
    if (!request_string(line, "mode", 15, name) || !parse_view_mode(name.c_str(), mode))
      return tcp_fail(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
    set_view_mode(mode);
  }
  int width = 0, height = 0;
  // The renderer's output size in pixels, reported as the drawable.
  SDL_GetRendererOutputSize(game_window.renderer, &width, &height);
  char fields[192];
  std::snprintf(fields, sizeof fields,
                "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":false",
                view_mode_name(view_mode()), presented_width(), native_x0(), width, height);
  tcp_reply(id, fields);
}

void window_size(int id, std::string_view line) {
  long long width = 0, height = 0;
  // Both sizes must be given; e.g. w 40 or h 9000 is refused.
  if (!request_number(line, "w", width) || !request_number(line, "h", height) || width < 64 || width > 8192 ||
      height < 60 || height > 8192)
    return tcp_fail(id, "window_size: w, h");
  SDL_SetWindowSize(game_window.window, int(width), int(height));
  tcp_reply(id, "");
}

// This build has no mod hooks and no isolated calls: their counters stay 0.
void mod_stats(int id, std::string_view) {
  // Gathers the hook, call and presentation counters into one reply; each count is cast to
  // unsigned long long to match %llu.
  const PresentationCounters& counters = presentation_counters();
  const HookTotals hooks = hook_stats();
  const HookCallTotals calls = hook_call_stats();
  char fields[480];
  std::snprintf(
      fields, sizeof fields,
      "\"hook_sites\":%u,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,\"scopes\":%llu,"
      "\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,\"composed\":%llu,\"pillarboxed\":%llu,"
      "\"native\":%llu",
      hook_site_count(), hooks_armed ? "true" : "false", static_cast<unsigned long long>(hooks.fired),
      static_cast<unsigned long long>(hooks.handled), static_cast<unsigned long long>(hooks.mismatched),
      static_cast<unsigned long long>(calls.scopes), static_cast<unsigned long long>(calls.calls),
      static_cast<unsigned long long>(calls.call_cycles), static_cast<unsigned long long>(calls.call_failures),
      static_cast<unsigned long long>(counters.composed), static_cast<unsigned long long>(counters.pillarboxed),
      static_cast<unsigned long long>(counters.native));
  tcp_reply(id, fields);
}

void quit(int id, std::string_view) {
  // The reply is made before running is cleared, so the client is answered even though the window
  // then stops.
  tcp_reply(id, "");
  game_window.running = false;
}

void reset(int id, std::string_view) {
  press_reset_button();
  // Flushed so the log line keeps its place among other output read from stdout.
  std::printf("[cyc input] f=%ld reset button\n", long(game_window.frame_number));
  std::fflush(stdout);
  tcp_reply(id, frame_field());
}

constexpr long long kDefaultRewindFrames = 60;

void rewind_command(int id, std::string_view line) {
  long long frames = kDefaultRewindFrames;
  // The upper bound keeps the count within what long holds on every platform, e.g. 0x80000000 is
  // refused.
  if (request_has(line, "frames") && (!request_number(line, "frames", frames) || frames < 1 || frames > 0x7FFFFFFF))
    return tcp_fail(id, "rewind: frames (1 or more)");
  char reason[kErrorSize];
  // rewind_window fills reason only on failure, and the reply then carries it.
  if (!rewind_window(long(frames), reason)) return tcp_fail(id, std::string("rewind: ") + reason);
  tcp_reply(id, frame_field());
}

void write_input_command(int id, std::string_view line) {
  std::string path;
  if (!path_argument(line, path)) return tcp_fail(id, "write_input: path");
  char reason[kErrorSize];
  // write_window_recording fills reason when it fails.
  if (!write_window_recording("", path, reason)) return tcp_fail(id, reason);
  tcp_reply(id, "\"path\":" + json_string(path) + "," + frame_field());
}

// Each entry is a command name, its help text and its handler; the input handlers come from
// tcp_input_commands.cpp.
void add_commands() {
  add_tcp_command("ping", "liveness; the frame counter", ping);
  add_tcp_command("zapper", "aim x/y, trigger, mouse true; optional window_x/window_y", tcp_zapper);
  add_tcp_command("state", "frame, menu, drive, toast, HLE, disk save, bindings, ports, build", state);
  add_tcp_command("key", "hold an SDL key through the bindings: name, frames", tcp_key);
  add_tcp_command("pad", "hold virtual game controller buttons: buttons (a+start), frames", tcp_pad);
  add_tcp_command("action", "hold an action: name (a..right, disk, menu, ...), player, frames", tcp_action);
  add_tcp_command("disk", "the drive: do press|choose|eject|insert, side", disk_command);
  add_tcp_command("menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle", tcp_menu);
  add_tcp_command("hle", "an HLE axis as the menu sets it: axis, value on|off|default", hle);
  add_tcp_command("screenshot", "layer picture (the game) | ui (what the window presents), path", screenshot);
  add_tcp_command("read_ram", "CPU address space bytes: addr, len", read_ram);
  add_tcp_command("ring_dump", "the always-on event ring to a file: path, first, last", ring_dump_command);
  add_tcp_command("save_state", "write a save state: slot 1..10 (default: the current slot) or path",
                  save_state_command);
  add_tcp_command("load_state", "load a save state: slot 1..10 (default: the current slot) or path",
                  load_state_command);
  add_tcp_command("rewind", "step back through the history: frames (default 60)", rewind_command);
  add_tcp_command("write_input", "the recorded session as an input script: path", write_input_command);
  add_tcp_command("video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", video);
  add_tcp_command("window_size", "resize the window (Fit follows its drawable): w, h", window_size);
  add_tcp_command("mod_stats", "hook sites, isolated calls, compositor counts", mod_stats);
  add_tcp_command("quit", "close the window (the disk save is written first)", quit);
  add_tcp_command("reset", "press the console's reset button", reset);
}

}  // namespace

bool start_debug_server(long port, const TcpHost& tcp_host) {
  // The host is copied before the server can run any command that calls it.
  host = tcp_host;
  // A screenshot left from an earlier server is dropped.
  window_shot = {};
  // A port outside 1..65535 skips the table and leaves the result to start_tcp_server alone.
  if (port <= 0 || port > 65535) return start_tcp_server(port);
  add_commands();
  if (start_tcp_server(port)) return true;
  // On a failed start the server is stopped before false is returned.
  stop_tcp_server();
  return false;
}

void answer_window_screenshot() {
  if (!window_shot.pending) return;
  // The request is copied and cleared before any I/O, so every path below leaves nothing pending.
  const PendingScreenshot shot = window_shot;
  window_shot = {};
  // Reused between calls, so a screenshot does not allocate each time.
  static std::vector<u32> pixels;  // kept: a screenshot does not allocate each time
  int width = 0, height = 0;
  // read_window_pixels may replace this text with its own reason.
  const char* error = "cannot write the file";
  if (!read_window_pixels(pixels, width, height, error)) return tcp_fail(shot.id, error);
  const std::vector<u8> png = png_bytes(pixels.data(), width, height);
  if (!atomic_replace(shot.path.c_str(), png.data(), png.size())) return tcp_fail(shot.id, "cannot write the file");
  tcp_reply(shot.id, "\"path\":" + json_string(shot.path) + ",\"size\":[" + std::to_string(width) + "," +
                         std::to_string(height) + "]");
}

void stop_debug_server() {
  stop_tcp_server();
  // Clears a pending screenshot, whose request then gets no reply.
  window_shot = {};
}

}  // namespace tw
