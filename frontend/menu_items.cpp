#include "frontend/menu_items.h"

#include <algorithm>
#include <cstdio>

#include "frontend/settings.h"
#include "frontend/shortcut_keys.h"

namespace tw {

namespace {

constexpr int kFirstListedShortcut = 1;  // the disk shortcut is listed for disk images only
constexpr const char* kShortcutHelp = "Change bindings in the launcher's Controls page.";

MenuHost host;

struct QuitPress {
  bool pending;
  u32 at_ms;
};
QuitPress quit_press;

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

std::string shortcut_id(int shortcut) { return "cyc.shortcut." + std::to_string(shortcut); }

std::string shortcut_row_label(int shortcut) {
  const BindingPair& pair = settings.bindings.shortcuts[shortcut];
  const bool bound = pair.key != 0 || pair.pad != 0;
  return std::string(shortcut_label(shortcut)) + ": " + (bound ? binding_label(pair) : "unbound");
}

// The fields behind the plain setting rows.
int* int_setting(const std::string& id) {
  if (id == "display.fullscreen") return &settings.fullscreen;
  if (id == "display.window_scale") return &settings.window_scale;
  if (id == "audio.volume") return &settings.volume;
  return nullptr;
}

u8* flag_setting(const std::string& id) {
  if (id == "graphics.integer_scale") return &settings.integer_scale;
  if (id == "graphics.linear_filter") return &settings.linear_filter;
  if (id == "audio.enabled") return &settings.audio_enabled;
  if (id == "cyc.zapper.mouse") return &settings.zapper_mouse;
  if (id == "cyc.zapper.crosshair") return &settings.crosshair;
  return nullptr;
}

bool get_value(const std::string& id, int& value) {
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

bool set_value(const std::string& id, int value) {
  if (int* field = int_setting(id)) {
    const int max = id == "display.fullscreen" ? 2 : id == "display.window_scale" ? 8 : 100;
    *field = std::clamp(value, id == "display.window_scale" ? 1 : 0, max);
  } else if (u8* flag = flag_setting(id)) {
    *flag = value ? 1 : 0;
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

bool activate(const std::string& id) {
  if (id == "system.resume") {
    toggle_menu();
    return true;
  }
  if (id == "system.save_state") {
    const bool saved = host.save_state();
    menu_notice(saved ? "State saved" : "The state was not saved");
    return saved;
  }
  if (id == "system.load_state") {
    const bool loaded = host.load_state();
    menu_notice(loaded ? "State loaded" : "No state to load for this game");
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
  return false;
}

bool is_enabled(const std::string& id) {
  if (id.starts_with("cyc.shortcut.")) return false;
  if (id == "display.window_scale") return settings.fullscreen == 0;
  return true;
}

bool save_settings() { return host.save_settings(); }

void on_opened() {
  quit_press = {};
  for (int s = kFirstListedShortcut; s < kShortcutCount; ++s)
    if (MenuItem* item = find_menu_item(shortcut_id(s))) item->label = shortcut_row_label(s);
}

}  // namespace

MenuLayout runtime_menu_layout(const MenuHost& menu_host) {
  host = menu_host;
  quit_press = {};
  MenuLayout layout;
  layout.title = "NES";
  layout.select_hint = "Enter / A";
  layout.back_hint = "Backspace / B";
  MenuItem fullscreen = toggle("display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.");
  fullscreen.type = MenuItemType::choice;
  fullscreen.options = {"Windowed", "Borderless", "Exclusive"};
  layout.items = {
      fullscreen,
      range("display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", 1, 8, 1),
      toggle("graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples."),
      toggle("graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image."),
      toggle("audio.enabled", "Audio", "Audio", "Enable or mute game audio output."),
      range("audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", 0, 100, 5),
      action("system.resume", "System", "Resume game", "Close settings and return to the game."),
      action("system.save_state", "System", "Save state", "Save the current state."),
      action("system.load_state", "System", "Load state", "Load the current state slot."),
      action("system.rewind", "System", "Rewind 10 seconds",
             "Step back through the game's history; hold the rewind shortcut to go further."),
      action("system.write_input", "System", "Save input recording",
             "Write what was played as an input script in the saves folder."),
      action("cyc.reset", "System", "Reset", "Press the console's reset button."),
  };
  for (int s = kFirstListedShortcut; s < kShortcutCount; ++s)
    layout.items.push_back(action(shortcut_id(s).c_str(), "Controls", shortcut_row_label(s).c_str(), kShortcutHelp));
  if (menu_host.zapper_attached) {
    layout.items.push_back(toggle("cyc.zapper.mouse", "Zapper", "Mouse aiming",
                                "Aim with the mouse and fire with the left button."));
    layout.items.push_back(toggle("cyc.zapper.crosshair", "Zapper", "Crosshair", "Show the aiming marker."));
  }
  layout.items.push_back(action("cyc.quit", "System", "Quit", "Close the game (the disk save is written first)."));
  layout.callbacks = {get_value, set_value, activate, is_enabled, save_settings, on_opened};
  return layout;
}

}  // namespace tw
