/*
 * Builds the runtime menu's rows and the callbacks that answer for them. runtime_menu_layout
 * stores the MenuHost, lists the rows and hands get_value, set_value, activate, is_enabled,
 * save_settings and on_opened to the menu, which routes each call by row id. Ids pick the handler:
 * the slot row, disk rows (only for disk images), plain fields of the global settings, and binding
 * rows "cyc.bind.N" that index listed_bindings. runtime_menu_layout must run before any callback,
 * since host, listed_bindings and quit_press are filled there. Texts that follow live state are
 * rebuilt by on_opened each time the menu opens, and a binding capture begins in activate and ends
 * in menu_take_binding_input.
 */
#include "frontend/menu_items.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fds/disk_actions.h"
#include "fds/disk_sides.h"
#include "fds/fds_hle.h"
#include "frontend/binding_rows.h"
#include "frontend/settings.h"
#include "frontend/state_slot.h"
#include "frontend/toast.h"
#include "frontend/window_disk.h"
#include "frontend/window_rewind.h"
#include "present/presentation.h"

namespace tw {

namespace {

// Every binding row's help ends with this text, after the conflict sentence when there is one.
constexpr const char* kBindingHelp =
    "Enter, then press the new key or controller button; Escape cancels. The input leaves any row that had it.";
constexpr const char* kControlsTab = "Controls";
constexpr const char* kBindingPrefix = "cyc.bind.";
constexpr const char* kDefaultsId = "cyc.bind.defaults";
constexpr const char* kDiskTab = "Disk Drive";
// The side choice lists at most this many sides, however many fds_side_count reports.
constexpr u32 kMaxListedSides = 16;
constexpr const char* kSlotRow = "system.state_slot";

struct DiskOptionRow {
  const char* id;
  const char* label;
  const char* help;
};
// Indexed by option number: entry o's id, label and help must describe the option that
// option_report(o) and disk_option_setting(o) read.
constexpr DiskOptionRow kDiskOptionRows[kDiskOptionCount] = {
    {"cyc.hle.0", "Auto disk swap", "Put in the side the game asks for."},
    {"cyc.hle.1", "Fast disk loading", "Run disk loads at full speed."},
};

// A copy made by runtime_menu_layout; every callback acts through its function pointers and flags.
MenuHost host;
// Position r in this list is the row with id "cyc.bind.r"; it is rebuilt only by
// runtime_menu_layout.
std::vector<BindingRow> listed_bindings;
// Set by wait_for_binding and range-checked again before menu_take_binding_input uses it as an
// index.
int waiting_row = -1;  // the listed binding the prompt waits for

// The time of a first quit press, waiting for the second that confirms it.
struct QuitPress {
  bool pending;
  u32 at_ms;
};
QuitPress quit_press;

// The base builder: range, action and choice start from it and only change the type and add their
// own fields.
MenuItem toggle(const char* id, const char* group, const char* label, const char* help) {
  MenuItem item;
  item.id = id;
  item.group = group;
  item.label = label;
  item.help = help;
  item.type = MenuItemType::toggle;
  return item;
}

MenuItem range(const char* id, const char* group, const char* label, const char* help, int min, int max, int step) {
  MenuItem item = toggle(id, group, label, help);
  item.type = MenuItemType::range;
  item.min = min;
  item.max = max;
  item.step = step;
  return item;
}

MenuItem action(const char* id, const char* group, const char* label, const char* help) {
  MenuItem item = toggle(id, group, label, help);
  item.type = MenuItemType::action;
  return item;
}

// Options and option_values pair up by index: option i shows options[i] and stands for
// option_values[i].
MenuItem choice(const char* id, const char* group, const char* label, const char* help,
                std::vector<std::string> options, std::vector<int> values) {
  MenuItem item = toggle(id, group, label, help);
  item.type = MenuItemType::choice;
  item.options = std::move(options);
  item.option_values = std::move(values);
  return item;
}

// The option a row id names, or -1.
int disk_option_of(const std::string& id) {
  for (int o = 0; o < kDiskOptionCount; ++o)
    if (id == kDiskOptionRows[o].id) return o;
  return -1;
}

// Any option other than auto swap reports fast loading.
HleAxisReport option_report(int option) {
  return option == kDiskOptionAutoSwap ? fds_hle_auto_swap_report() : fds_hle_fast_load_report();
}

// An unavailable option shows only the reason. Otherwise, for fast loading switched on from
// settings, the text is "Run disk loads at full speed. Now on (your setting)."; any source other
// than the two named ones shows as its raw name.
std::string option_status(int option) {
  const HleAxisReport report = option_report(option);
  if (report.unavailable) return std::string("Unavailable: ") + report.unavailable + ".";
  const std::string source = report.source;
  const std::string from = source == "game.toml"  ? "the game's default"
                           : source == "settings" ? "your setting"
                                                  : source;
  return std::string(kDiskOptionRows[option].help) + " Now " + (report.on ? "on" : "off") + " (" + from + ").";
}

// The checks run in order of precedence: a pending write outranks a swap target, and both outrank
// the empty drive.
std::string drive_status() {
  const DiskActionStatus s = disk_action_status(window_disk_ms());
  if (s.waiting_for_write) return "Waiting for the disk write to finish.";
  if (s.target_set) return "Swapping: the drive is empty for a moment.";
  if (s.side < 0) return "The drive is empty.";
  const std::string save = s.save_label ? s.save_label : "";
  return std::string("Motor ") + (s.drive_active ? "on" : "off") + "." + (save.empty() ? "" : " Save: " + save);
}

// The side that was last in the drive, which the eject row puts back.
int side_to_reinsert() {
  const int last = disk_binding_image().last_side;
  return last < 0 ? 0 : last % int(fds_side_count());
}

bool swap_pending(const DiskActionStatus& s) { return s.target_set || s.waiting_for_write; }

// The row says "Eject" while a disk is in or a swap is pending, and otherwise names the side a
// press would insert.
std::string eject_label() {
  const DiskActionStatus s = disk_action_status(window_disk_ms());
  if (s.side >= 0 || swap_pending(s)) return "Eject the disk";
  return "Insert " + disk_side_name(side_to_reinsert());
}

// Takes the disk out; during a swap the swap is dropped and the drive left empty; with the drive
// empty, the side that was last in goes back.
bool eject_or_reinsert() {
  const DiskActionStatus s = disk_action_status(window_disk_ms());
  if (swap_pending(s)) disk_action_cancel();
  if (s.side >= 0) return window_disk_eject();
  return swap_pending(s) || window_disk_insert(side_to_reinsert());
}

// Shows the drive first when it was not shown, so one activation always swaps.
bool swap_to_next_side() {
  const bool shown = disk_action_status(window_disk_ms()).shown;
  press_disk_shortcut();
  if (!shown) press_disk_shortcut();
  return true;
}

// Side s is named "Disk s/2+1 Side A/B", so s = 3 gives "Disk 2 Side B". The value -1 for "Empty"
// is the one set_disk_value turns into an eject. Help and labels are snapshots taken now, which
// refresh_disk_texts renews.
std::vector<MenuItem> disk_rows() {
  std::vector<std::string> sides = {"Empty"};
  std::vector<int> values = {-1};
  for (u32 s = 0; s < std::min(fds_side_count(), kMaxListedSides); ++s) {
    char name[24];
    std::snprintf(name, sizeof name, "Disk %u Side %c", s / 2 + 1, char('A' + s % 2));
    sides.push_back(name);
    values.push_back(int(s));
  }
  std::vector<MenuItem> rows = {
      choice("cyc.disk.side", kDiskTab, "In the drive", drive_status().c_str(), sides, values),
      action("cyc.disk.next", kDiskTab, "Swap to the next side", "Eject, turn the disk over, insert."),
      action("cyc.disk.eject", kDiskTab, eject_label().c_str(), "Take the disk out, or put the selected side in."),
  };
  // Each option's choice values follow the settings record's convention: -1 the game's default, 1
  // on, 0 off.
  for (int o = 0; o < kDiskOptionCount; ++o)
    rows.push_back(choice(kDiskOptionRows[o].id, kDiskTab, kDiskOptionRows[o].label, option_status(o).c_str(),
                          {"Game default", "On", "Off"}, {-1, 1, 0}));
  return rows;
}

// Rows that are absent, as in a cartridge run, are skipped because find_menu_item finds nothing
// for them.
void refresh_disk_texts() {
  if (MenuItem* side = find_menu_item("cyc.disk.side")) side->help = drive_status();
  if (MenuItem* eject = find_menu_item("cyc.disk.eject")) eject->label = eject_label();
  for (int o = 0; o < kDiskOptionCount; ++o)
    if (MenuItem* row = find_menu_item(kDiskOptionRows[o].id)) row->help = option_status(o);
}

std::string binding_id(size_t row) { return kBindingPrefix + std::to_string(row); }

// "Slot N", then the frame and when it was made ("05-01 12:34") on lines of their own, or "empty".
std::string slot_caption(int slot, const SlotSummary& summary) {
  const std::string name = "Slot " + std::to_string(slot) + "\n";
  if (!summary.saved) return name + "empty";
  if (!summary.described) return name + "saved\nno picture";
  return name + "Frame " + std::to_string(long(summary.record.frame)) + "\n" +
         local_time_text(summary.record.made_at, "%m-%d %H:%M");
}

std::vector<std::string> slot_options() {
  std::vector<std::string> options;
  for (int slot = 1; slot <= kStateSlots; ++slot) options.push_back(std::to_string(slot));
  return options;
}

std::vector<int> slot_values() {
  std::vector<int> values;
  for (int slot = 1; slot <= kStateSlots; ++slot) values.push_back(slot);
  return values;
}

// The listed binding a row id names, or -1.
int binding_of(const std::string& id) {
  if (!id.starts_with(kBindingPrefix) || id == kDefaultsId) return -1;
  const int row = std::atoi(id.c_str() + std::strlen(kBindingPrefix));
  return row >= 0 && row < int(listed_bindings.size()) ? row : -1;
}

// The label reads "name: value"; when conflict_names finds other rows on the same input, it gains
// "  (also <names>)", the warning flag is set and the help starts with the shared names.
void label_binding_row(MenuItem& item, const BindingRow& row) {
  const std::string shared = conflict_names(settings.bindings, listed_bindings, row);
  item.label = binding_row_name(row) + ": " + binding_row_value(settings.bindings, row);
  item.warning = !shared.empty();
  if (item.warning) item.label += "  (also " + shared + ")";
  item.help = item.warning ? std::string("Shares an input with ") + shared + ". " + kBindingHelp : kBindingHelp;
}

// Every row is relabelled because one changed binding can create or clear a conflict on any other
// row.
void refresh_binding_rows() {
  for (size_t r = 0; r < listed_bindings.size(); ++r)
    if (MenuItem* item = find_menu_item(binding_id(r))) label_binding_row(*item, listed_bindings[r]);
}

// Each row is an action whose id carries its index; label_binding_row fills the empty label and
// help. The defaults row goes last.
std::vector<MenuItem> binding_menu_rows() {
  std::vector<MenuItem> rows;
  for (size_t r = 0; r < listed_bindings.size(); ++r) {
    MenuItem item = action(binding_id(r).c_str(), kControlsTab, "", "");
    label_binding_row(item, listed_bindings[r]);
    rows.push_back(item);
  }
  rows.push_back(action(kDefaultsId, kControlsTab, "Restore default bindings",
                        "Every button and shortcut back to its default; controllers and dead zones stay."));
  return rows;
}

// The prompt set here stays until menu_take_binding_input clears it, whether the capture is bound
// or cancelled.
bool wait_for_binding(int row) {
  waiting_row = row;
  menu_set_prompt(capture_prompt(listed_bindings[size_t(row)]).c_str());
  menu_notice("Waiting for an input");
  return true;
}

// Rows are relabelled before saving so the menu shows the restored bindings at once.
bool restore_defaults() {
  restore_default_bindings(settings.bindings);
  refresh_binding_rows();
  host.save_settings();
  menu_notice("Default bindings restored");
  return true;
}

// The fields behind the plain setting rows.
int* int_setting(const std::string& id) {
  if (id == "display.fullscreen") return &settings.fullscreen;
  if (id == "display.window_scale") return &settings.window_scale;
  if (id == "display.view_mode") return &settings.view_mode;
  if (id == "display.run_ahead") return &settings.run_ahead;
  if (id == "audio.volume") return &settings.volume;
  return nullptr;
}

// The upper clamp for set_value; volume and any id not named here get 100.
int int_setting_max(const std::string& id) {
  if (id == "display.fullscreen") return 2;
  if (id == "display.window_scale") return 8;
  if (id == "display.view_mode" || id == "display.run_ahead") return 4;
  return 100;
}

u8* flag_setting(const std::string& id) {
  if (id == "display.wide_compose") return &settings.wide_compose;
  if (id == "graphics.integer_scale") return &settings.integer_scale;
  if (id == "graphics.linear_filter") return &settings.linear_filter;
  if (id == "audio.enabled") return &settings.audio_enabled;
  if (id == "cyc.zapper.mouse") return &settings.zapper_mouse;
  if (id == "cyc.zapper.crosshair") return &settings.crosshair;
  return nullptr;
}

// While a swap is pending the side row shows the target rather than the side in the drive; an
// empty drive gives -1, which is the "Empty" choice.
bool get_disk_value(const std::string& id, int& value) {
  if (id == "cyc.disk.side") {
    const DiskActionStatus s = disk_action_status(window_disk_ms());
    value = s.target_set ? s.target : s.side;
    return true;
  }
  const int option = disk_option_of(id);
  if (option < 0) return false;
  value = disk_option_setting(option);
  return true;
}

// A negative value ejects. An option change is followed by apply_window_settings, as the plain
// settings are in set_value.
bool set_disk_value(const std::string& id, int value) {
  if (id == "cyc.disk.side") return value < 0 ? window_disk_eject() : window_disk_choose(value);
  const int option = disk_option_of(id);
  if (option < 0) return false;
  set_disk_option(option, value, false);
  host.apply_window_settings();
  return true;
}

// Lookups run in order: slot, disk rows (only for disk images), int fields, then flags; action
// rows return false.
bool get_value(const std::string& id, int& value) {
  if (id == kSlotRow) {
    value = current_state_slot();
    return true;
  }
  if (host.disk_system && get_disk_value(id, value)) return true;
  if (const int* field = int_setting(id)) {
    value = *field;
    return true;
  }
  if (const u8* flag = flag_setting(id)) {
    value = *flag;
    return true;
  }
  return false;
}

bool pick_slot(int slot) {
  host.pick_slot(slot);
  const std::string notice = "Slot " + std::to_string(slot) + " picked";
  menu_notice(notice.c_str());
  return true;
}

// Int values are clamped to their range, so a window scale of 0 becomes 1 and 12 becomes 8, and a
// volume of 130 becomes 100. Flags store 1 for any nonzero value. View mode, run-ahead and wide
// compose are pushed to the window at once; unknown ids return false without applying anything.
bool set_value(const std::string& id, int value) {
  if (id == kSlotRow) return pick_slot(value);
  // Any "cyc.disk." id goes to set_disk_value, including the action rows, for which it returns
  // false.
  if (host.disk_system && (id.starts_with("cyc.disk.") || disk_option_of(id) >= 0)) return set_disk_value(id, value);
  if (int* field = int_setting(id)) {
    *field = std::clamp(value, id == "display.window_scale" ? 1 : 0, int_setting_max(id));
    if (id == "display.view_mode") set_view_mode(settings.view_mode);
    if (id == "display.run_ahead") set_window_run_ahead(settings.run_ahead);
  } else if (u8* flag = flag_setting(id)) {
    *flag = value ? 1 : 0;
    if (id == "display.wide_compose") set_wide_compose(settings.wide_compose);
  } else {
    return false;
  }
  host.apply_window_settings();
  return true;
}

// Quit asks twice: the second press within three seconds of the first stops the window.
bool press_quit() {
  const u32 now = host.ticks();
  if (quit_press.pending && now - quit_press.at_ms < kQuitConfirmMs) {
    quit_press.pending = false;
    host.quit();
    return true;
  }
  quit_press = {true, now};
  menu_notice("Press again to quit");
  return true;
}

// The result says whether the action happened. Load and rewind close the menu only on success, and
// only when it is open. The disk actions answer only for disk images.
bool activate(const std::string& id) {
  if (id == "system.resume") {
    toggle_menu();
    return true;
  }
  if (id == "system.pause") {
    host.pause();
    toggle_menu();
    return true;
  }
  if (id == "system.save_state") {
    const bool saved = host.save_state(current_state_slot());
    menu_notice(saved ? "State saved" : "The state was not saved");
    return saved;
  }
  if (id == "system.load_state") {
    const bool loaded = host.load_state(current_state_slot());
    menu_notice(loaded ? "State loaded" : "No state to load in this slot");
    if (loaded && menu_is_open()) toggle_menu();
    return loaded;
  }
  if (id == "system.rewind") {
    const bool rewound = host.rewind();
    menu_notice(rewound ? "Rewound" : "Nothing to rewind");
    if (rewound && menu_is_open()) toggle_menu();
    return rewound;
  }
  if (id == "system.write_input") {
    const bool written = host.write_input();
    menu_notice(written ? "Input saved" : "The input was not saved");
    return written;
  }
  if (id == "cyc.reset") {
    host.press_reset_button();
    toggle_menu();
    return true;
  }
  if (id == "cyc.quit") return press_quit();
  if (const int row = binding_of(id); row >= 0) return wait_for_binding(row);
  if (id == kDefaultsId) return restore_defaults();
  if (host.disk_system && id == "cyc.disk.next") return swap_to_next_side();
  if (host.disk_system && id == "cyc.disk.eject") return eject_or_reinsert();
  return false;
}

// An option the command line, the environment or a runtime toggle decides cannot be changed here;
// one the program cannot have can only be turned off.
bool disk_option_enabled(int option) {
  const HleAxisReport report = option_report(option);
  const std::string source = report.source;
  if (source == "env" || source == "cli" || source == "toggle") return false;
  return !report.unavailable || disk_option_setting(option) == 1;
}

// Window scale is greyed out in both fullscreen modes.
bool is_enabled(const std::string& id) {
  if (const int option = disk_option_of(id); option >= 0) return disk_option_enabled(option);
  if (id == "display.window_scale") return settings.fullscreen == 0;
  return true;
}

bool save_settings() { return host.save_settings(); }

// Clearing the quit press means a press from an earlier opening never counts as the confirmation.
void on_opened() {
  quit_press = {};
  refresh_binding_rows();
  if (host.disk_system) refresh_disk_texts();
  refresh_menu_slots();
}

}  // namespace

// Nothing happens unless the menu is waiting and waiting_row names a listed row. The prompt is
// cleared before the outcome is checked, so a cancel also ends the wait.
void menu_take_binding_input(const CapturedInput& input) {
  if (!menu_is_waiting() || waiting_row < 0 || waiting_row >= int(listed_bindings.size())) return;
  const CaptureOutcome outcome =
      finish_capture(settings.bindings, listed_bindings, listed_bindings[size_t(waiting_row)], input);
  menu_set_prompt("");
  if (outcome.end == CaptureEnd::cancelled) return menu_notice("Cancelled");
  refresh_binding_rows();
  host.save_settings();
  menu_notice("Saved");
  show_state_toast("Controls", outcome.message.c_str(), host.ticks());
}

// One tile per slot from 1 to kStateSlots, each with the fixed picture size; pixels are copied
// only when the slot is described, and the current slot is marked.
void refresh_menu_slots() {
  std::vector<MenuTile> tiles;
  for (int slot = 1; slot <= kStateSlots; ++slot) {
    const SlotSummary summary = read_slot_summary(slot);
    MenuTile tile;
    tile.caption = slot_caption(slot, summary);
    if (summary.described) tile.pixels = summary.record.picture;
    tile.width = kSlotPictureWidth;
    tile.height = kSlotPictureHeight;
    tile.marked = slot == current_state_slot();
    tiles.push_back(std::move(tile));
  }
  set_menu_tiles(std::move(tiles));
}

// Row order is settings, System, Disk Drive (for disk images), Controls, Zapper (when attached),
// then Quit. listed_bindings must be filled before binding_menu_rows, which indexes it. The slot
// tiles appear under the System tab.
MenuLayout runtime_menu_layout(const MenuHost& menu_host) {
  host = menu_host;
  quit_press = {};
  MenuLayout layout;
  layout.title = menu_host.disk_system ? "FAMICOM DISK SYSTEM" : "NES";
  layout.select_hint = "Enter / A";
  layout.back_hint = "Backspace / B";
  MenuItem fullscreen = toggle("display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.");
  // The fullscreen row is built as a toggle and then turned into a choice, with options but no
  // option_values.
  fullscreen.type = MenuItemType::choice;
  fullscreen.options = {"Windowed", "Borderless", "Exclusive"};
  MenuItem view_mode = toggle("display.view_mode", "Display", "View mode",
                              "The console's picture alone, or wide for a 16:9, 21:9 or 32:9 screen or the window.");
  view_mode.type = MenuItemType::choice;
  view_mode.options = {"Stock", "16:9", "21:9", "32:9", "Fit"};
  layout.items = {
      fullscreen,
      range("display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", 1, 8, 1),
      view_mode,
      toggle("display.wide_compose", "Display", "Wide world",
             "In the wide modes, show the game's world beside the picture where the game keeps it; bars elsewhere."),
      range("display.run_ahead", "Display", "Run-ahead",
            "Frames the picture runs ahead of the game, to hide its input lag (0 is off).", 0, 4, 1),
      toggle("graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples."),
      toggle("graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image."),
      toggle("audio.enabled", "Audio", "Audio", "Enable or mute game audio output."),
      range("audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", 0, 100, 5),
      action("system.resume", "System", "Resume game", "Close settings and return to the game."),
      action("system.pause", "System", "Pause game",
             "Close settings and keep the game stopped: the pause shortcut resumes, the frame advance shortcut runs "
             "one frame."),
      action("system.save_state", "System", "Save state", "Save the game in the current slot."),
      action("system.load_state", "System", "Load state", "Load the current slot."),
      choice(kSlotRow, "System", "State slot",
             "The slot saving and loading use; keys 1 to 0 pick it too. The slots are shown below.", slot_options(),
             slot_values()),
      action("system.rewind", "System", "Rewind 10 seconds",
             "Step back through the game's history; hold the rewind shortcut to go further."),
      action("system.write_input", "System", "Save input recording",
             "Write what was played as an input script in the saves folder."),
      action("cyc.reset", "System", "Reset", "Press the console's reset button."),
  };
  if (menu_host.disk_system) {
    const std::vector<MenuItem> rows = disk_rows();
    layout.items.insert(layout.items.end(), rows.begin(), rows.end());
  }
  listed_bindings = binding_rows(menu_host.disk_system);
  const std::vector<MenuItem> bindings = binding_menu_rows();
  layout.items.insert(layout.items.end(), bindings.begin(), bindings.end());
  if (menu_host.zapper_attached) {
    layout.items.push_back(
        toggle("cyc.zapper.mouse", "Zapper", "Mouse aiming", "Aim with the mouse and fire with the left button."));
    layout.items.push_back(toggle("cyc.zapper.crosshair", "Zapper", "Crosshair", "Show the aiming marker."));
  }
  layout.items.push_back(action("cyc.quit", "System", "Quit", "Close the game (the disk save is written first)."));
  // Positional: the order must match the callback fields of MenuLayout's callbacks.
  layout.callbacks = {get_value, set_value, activate, is_enabled, save_settings, on_opened};
  layout.tiles_tab = "System";
  return layout;
}

}  // namespace tw
