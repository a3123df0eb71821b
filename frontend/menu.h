#pragma once
// The runtime menu: tabs of setting rows over the paused game, driven by a few navigation codes
// (keys, controller buttons, the debug server), with a notice line for confirmations and a toast
// area. This is the menu's behaviour alone; frontend/menu_draw.h draws it, frontend/menu_items.h
// supplies this program's rows and what they do.
#include <string>
#include <vector>

#include "base/types.h"

namespace tw {

enum class MenuItemType : u8 { toggle = 0, range = 1, choice = 2, action = 3 };

struct MenuItem {
  std::string id;     // the key the callbacks know the row by
  std::string group;  // its tab
  std::string label;
  std::string help;
  MenuItemType type = MenuItemType::action;
  int min = 0, max = 0, step = 1;    // ranges
  std::vector<std::string> options;  // choices
  std::vector<int> option_values;    // choices; empty: the value is the option index
  bool warning = false;              // the row shows a problem, drawn to stand out
};

// A small picture with its caption under it. A tab may show a row of them below its rows.
struct MenuTile {
  std::string caption;      // lines split by '\n'
  std::vector<u32> pixels;  // ARGB rows; empty: a dark box of the size
  int width = 0, height = 0;
  bool marked = false;  // framed in the accent colour
};

// Callbacks take the row's id. A refused get_value or set_value changes nothing.
struct MenuCallbacks {
  bool (*get_value)(const std::string& id, int& value);
  bool (*set_value)(const std::string& id, int value);
  // False when the action failed. An action, or a changed value, may show its own notice, which then
  // stays.
  bool (*activate)(const std::string& id);
  bool (*is_enabled)(const std::string& id);
  bool (*save_settings)();
  // Just after the menu opened: forget half-done confirmations, refresh texts that change.
  void (*on_opened)();
};

struct MenuLayout {
  std::string title;
  std::string select_hint, back_hint;  // key labels of the hint line
  std::vector<MenuItem> items;
  MenuCallbacks callbacks;
  std::string tiles_tab;  // the tab that shows the tiles
  std::vector<MenuTile> tiles;
};

enum MenuNav : int { kNavToggle = 0, kNavBack, kNavUp, kNavDown, kNavLeft, kNavRight, kNavAccept };

constexpr size_t kMaxMenuRows = 128;
constexpr size_t kNoticeSize = 48;       // up to 47 characters
constexpr size_t kMenuToastTitle = 96;   // up to 95 characters
constexpr size_t kMenuToastBody = 320;   // up to 319 characters
constexpr size_t kPromptSize = 160;      // up to 159 characters
constexpr double kNoticeLife = 180;      // sixtieths of a second
constexpr double kShortNoticeLife = 90;  // "Saved" and "Done"

// What the corner mark says the game is doing while the menu is closed.
enum class PlayMark : u8 { none, paused, fast_forward, rewinding };

struct MenuState {
  bool open;
  bool on_page;  // a tab's rows are shown, else the tab list
  int tab;
  int row;  // index into the rows of the tab
  char notice[kNoticeSize];
  double notice_life;  // sixtieths of a second left
  u32 notices_shown;   // counts every notice, so an action's own notice is not covered by "Done"
  char toast_title[kMenuToastTitle];
  char toast_body[kMenuToastBody];
  PlayMark play_mark;
  // While set, the menu waits for an input the window hands to a row (a new binding): navigation does
  // nothing, and closing the menu drops the wait.
  char prompt[kPromptSize];
  u32 tiles_set;  // counts set_menu_tiles calls: the drawing takes new pictures only then
};

// Installs the rows and callbacks; the menu starts closed.
void set_menu_layout(MenuLayout layout);
const MenuLayout& menu_layout();
MenuItem* find_menu_item(const std::string& id);
void set_menu_tiles(std::vector<MenuTile> tiles);
const MenuState& menu_state();

bool menu_is_open();
// Opens when closed, closes when open.
void toggle_menu();
// Codes of MenuNav; `repeat` for held-key repeats.
void menu_navigate(int code, bool repeat);
void menu_notice(const char* text);
// Empty ends the wait.
void menu_set_prompt(const char* text);
bool menu_is_waiting();
// Empty texts hide the toast.
void menu_set_toast(const char* title, const char* body);
void menu_set_play_mark(PlayMark mark);
// Lets notices run down while the menu is open.
void menu_tick(double seconds);

// The tabs in the order of their first row, and the rows of one tab (indices into the items).
std::vector<std::string> menu_tabs();
std::vector<int> menu_tab_rows(int tab);

}  // namespace tw
