/*
 * Keeps the one menu layout and menu state as file-level globals, which the drawing code reads
 * back through menu_layout() and menu_state(). Navigation codes enter through menu_navigate, which
 * moves between tabs, enters a tab or changes the selected row; row changes go through the
 * layout's callbacks and save after each accepted value. Tabs are not stored but worked out from
 * the items' groups on each call, so a tab index stays valid only while the items stay the same.
 * set_menu_layout resets the state, so it comes before any navigation.
 */
#include "frontend/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tw {

namespace {

MenuLayout layout;
MenuState state;

// A row with an empty group falls into the "Settings" tab.
std::string tab_of(const MenuItem& item) { return item.group.empty() ? "Settings" : item.group; }

// Without an is_enabled callback every row counts as enabled.
bool enabled(int item) {
  const MenuCallbacks& c = layout.callbacks;
  return !c.is_enabled || c.is_enabled(layout.items[size_t(item)].id);
}

// snprintf cuts the text to 47 characters; the counter lets run_action and change_row tell whether
// a callback showed its own notice.
void set_notice(const char* text, double life) {
  std::snprintf(state.notice, sizeof state.notice, "%s", text);
  state.notice_life = life;
  ++state.notices_shown;
}

void close_menu() {
  state.open = false;
  // Clearing the prompt drops any wait for a binding input.
  state.prompt[0] = '\0';
}

void open_menu() {
  state.open = true;
  state.prompt[0] = '\0';
  // Opening always starts on the tab list at the first tab.
  state.on_page = false;
  state.tab = 0;
  state.row = 0;
  if (layout.callbacks.on_opened) layout.callbacks.on_opened();
}

// The first enabled row of the tab from `start` on in steps of `direction`, with wrap-around; the
// start itself when no row is enabled.
int next_enabled_row(const std::vector<int>& rows, int start, int direction) {
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    // The double modulo keeps the index in range for negative steps: count 4, start -1, i 0 gives
    // ((-1 % 4) + 4) % 4 = 3.
    const int row = ((start + direction * i) % count + count) % count;
    if (enabled(rows[size_t(row)])) return row;
  }
  return start;
}

void move(int direction) {
  if (!state.on_page) {
    // On the tab list, up and down cycle the tabs with wrap-around instead of the rows.
    const int tabs = int(menu_tabs().size());
    if (tabs > 0) state.tab = ((state.tab + direction) % tabs + tabs) % tabs;
    return;
  }
  const std::vector<int> rows = menu_tab_rows(state.tab);
  // The search starts one past the current row, so disabled rows are skipped: with 4 rows, row 3
  // moving down starts at 4 and wraps to 0.
  if (!rows.empty()) state.row = next_enabled_row(rows, state.row + direction, direction);
}

void enter_tab() {
  const std::vector<int> rows = menu_tab_rows(state.tab);
  if (rows.empty()) return;
  state.on_page = true;
  state.row = next_enabled_row(rows, 0, +1);
}

// The value a choice row moves to: the next or previous option, wrapping.
int next_choice(const MenuItem& item, int value, int direction) {
  const int count = int(item.options.size());
  // A choice without options keeps its value.
  if (count == 0) return value;
  int position = value;
  if (!item.option_values.empty()) {
    const auto found = std::find(item.option_values.begin(), item.option_values.end(), value);
    // A value not among option_values counts as position 0: values {10, 20, 30}, value 15,
    // direction +1 gives position 1 and so 20.
    position = found == item.option_values.end() ? 0 : int(found - item.option_values.begin());
  }
  position = ((position + direction) % count + count) % count;
  return item.option_values.empty() ? position : item.option_values[size_t(position)];
}

void run_action(const MenuItem& item) {
  if (!layout.callbacks.activate) return;
  const u32 notices_before = state.notices_shown;
  const bool done = layout.callbacks.activate(item.id);
  // "Done" shows only when the action reports success and showed no notice of its own.
  if (done && state.notices_shown == notices_before) set_notice("Done", kShortNoticeLife);
}

void change_row(int direction, bool accept, bool repeat) {
  const std::vector<int> rows = menu_tab_rows(state.tab);
  // Covers a tab with no rows or a row index left over from another tab.
  if (state.row < 0 || state.row >= int(rows.size())) return;
  const int index = rows[size_t(state.row)];
  if (!enabled(index)) return;
  const MenuItem& item = layout.items[size_t(index)];
  if (item.type == MenuItemType::action) {
    // Actions run only on accept, never on left or right, and not on held-key repeats.
    if (accept && !repeat) run_action(item);
    return;
  }
  const MenuCallbacks& c = layout.callbacks;
  int value = 0;
  if (!c.get_value || !c.get_value(item.id, value)) return;
  int wanted = value;
  if (item.type == MenuItemType::toggle) {
    // Toggles ignore repeats so a held key does not flip the value back and forth; left, right and
    // accept all flip it.
    if (repeat) return;
    wanted = value ? 0 : 1;
  } else if (item.type == MenuItemType::range) {
    const long long step = item.step <= 0 ? 1 : item.step;
    // Done in long long so the step cannot overflow int; a step of 0 or less counts as 1. Min 0,
    // max 10, step 3, value 9 moving up gives 12, clamped to 10.
    wanted = int(std::clamp<long long>(value + direction * step, item.min, item.max));
  } else {
    wanted = next_choice(item, value, direction);
  }
  const u32 notices_before = state.notices_shown;
  // An unchanged value or a refused set_value shows no notice and saves nothing.
  if (wanted == value || !c.set_value || !c.set_value(item.id, wanted)) return;
  if (state.notices_shown == notices_before) set_notice("Saved", kShortNoticeLife);
  if (c.save_settings) c.save_settings();
}

}  // namespace

void set_menu_layout(MenuLayout new_layout) {
  layout = std::move(new_layout);
  // Rows past kMaxMenuRows are dropped.
  if (layout.items.size() > kMaxMenuRows) layout.items.resize(kMaxMenuRows);
  // Value-initialises every field: closed, no notice, no prompt, counters at zero.
  state = {};
}

const MenuLayout& menu_layout() { return layout; }

MenuItem* find_menu_item(const std::string& id) {
  for (MenuItem& item : layout.items)
    if (item.id == id) return &item;
  return nullptr;
}

void set_menu_tiles(std::vector<MenuTile> tiles) {
  layout.tiles = std::move(tiles);
  // The bump tells the drawing to upload the new pictures.
  ++state.tiles_set;
}

const MenuState& menu_state() { return state; }

bool menu_is_open() { return state.open; }

void toggle_menu() {
  if (state.open)
    close_menu();
  else
    open_menu();
}

void menu_navigate(int code, bool repeat) {
  // A closed menu reacts only to a fresh toggle.
  if (!state.open) {
    if (code == kNavToggle && !repeat) open_menu();
    return;
  }
  // While a prompt waits, every navigation code is ignored, including toggle and back.
  if (state.prompt[0]) return;
  switch (code) {
    case kNavToggle:
      if (!repeat) close_menu();
      break;
    case kNavBack:
      if (repeat) break;
      // Back first leaves a tab's rows for the tab list, and only closes from the tab list.
      if (state.on_page)
        state.on_page = false;
      else
        close_menu();
      break;
    case kNavUp:
    case kNavDown: move(code == kNavUp ? -1 : +1); break;
    case kNavAccept:
      if (!state.on_page) {
        if (!repeat) enter_tab();
      } else {
        // Accept on a row acts as a step to the right, and also runs actions.
        change_row(+1, true, repeat);
      }
      break;
    case kNavLeft:
    case kNavRight:
      // Left and right do nothing on the tab list.
      if (state.on_page) change_row(code == kNavLeft ? -1 : +1, false, repeat);
      break;
    default: break;
  }
}

void menu_notice(const char* text) { set_notice(text, kNoticeLife); }

void menu_set_prompt(const char* text) { std::snprintf(state.prompt, sizeof state.prompt, "%s", text ? text : ""); }

bool menu_is_waiting() { return state.open && state.prompt[0] != '\0'; }

void menu_set_toast(const char* title, const char* body) {
  std::snprintf(state.toast_title, sizeof state.toast_title, "%s", title ? title : "");
  std::snprintf(state.toast_body, sizeof state.toast_body, "%s", body ? body : "");
}

void menu_set_play_mark(PlayMark mark) { state.play_mark = mark; }

void menu_tick(double seconds) {
  if (!state.open || state.notice_life <= 0) return;
  // Converts seconds into sixtieths: a 1/60 s frame takes 1 off, so kNoticeLife of 180 lasts three
  // seconds of open menu.
  state.notice_life -= seconds * 60.0;
  if (state.notice_life <= 0) {
    state.notice_life = 0;
    state.notice[0] = '\0';
  }
}

std::vector<std::string> menu_tabs() {
  std::vector<std::string> tabs;
  for (const MenuItem& item : layout.items)
    if (std::find(tabs.begin(), tabs.end(), tab_of(item)) == tabs.end()) tabs.push_back(tab_of(item));
  return tabs;
}

std::vector<int> menu_tab_rows(int tab) {
  const std::vector<std::string> tabs = menu_tabs();
  std::vector<int> rows;
  if (tab < 0 || tab >= int(tabs.size())) return rows;
  for (size_t i = 0; i < layout.items.size(); ++i)
    if (tab_of(layout.items[i]) == tabs[size_t(tab)]) rows.push_back(int(i));
  return rows;
}

}  // namespace tw
