/*
 * Builds the rows of a bindings screen, first each player's pad buttons, then the shortcuts, and
 * maps each row to its BindingPair. A conflict is the same key on any other row, or the same pad
 * input on a row that may read the same controller. Capture turns a key press, controller button
 * or strong axis push into a CapturedInput; finish_capture stores it, clears that input from rows
 * that held it and names them.
 */
#include "frontend/binding_rows.h"

#include <cctype>
#include <cstdlib>

namespace tw {

namespace {

// Only pushes past about half of the axis range capture, so a stick near rest is ignored.
constexpr int kCaptureAxisLimit = 16383;

bool is_shortcut(const BindingRow& row) { return row.player == kShortcutRow; }

bool same_row(const BindingRow& a, const BindingRow& b) { return a.player == b.player && a.index == b.index; }

// A shortcut reads every controller; two players' buttons read controllers of their own.
bool may_share_controller(const BindingRow& a, const BindingRow& b) {
  // Buttons of two different players read separate controllers, so a shared pad code between them
  // is not a conflict.
  return is_shortcut(a) || is_shortcut(b) || a.player == b.player;
}

// An invalid key code is never shared, so unbound rows do not clash with each other.
bool shares_key(const BindingPair& a, const BindingPair& b) { return valid_key_code(a.key) && a.key == b.key; }

bool shares_pad(const BindingPair& a, const BindingPair& b) {
  return decode_pad_code(a.pad).kind != PadInputKind::none && a.pad == b.pad;
}

std::string capitalised(const char* name) {
  std::string text = name;
  if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string input_name(const CapturedInput& input) {
  BindingPair pair{input.pad ? 0 : input.code, input.pad ? input.code : 0};
  return binding_label(pair);
}

std::string names_of(const std::vector<BindingRow>& rows) {
  std::string names;
  for (const BindingRow& row : rows) names += (names.empty() ? "" : ", ") + binding_row_name(row);
  return names;
}

}  // namespace

std::vector<BindingRow> binding_rows(bool disk_system) {
  std::vector<BindingRow> rows;
  for (int player = 0; player < kPlayers; ++player)
    for (int button = 0; button < kPadButtons; ++button) rows.push_back({player, button});
  // The disk shortcut is listed only for a disk system; the rest from the next index on are always
  // listed.
  for (int s = disk_system ? kShortcutDisk : kShortcutDisk + 1; s < kShortcutCount; ++s)
    rows.push_back({kShortcutRow, s});
  return rows;
}

std::string binding_row_name(const BindingRow& row) {
  if (is_shortcut(row)) return shortcut_label(row.index);
  // Players are shown from 1: player 0 reads "Player 1 …".
  return "Player " + std::to_string(row.player + 1) + " " + capitalised(pad_button_name(row.index));
}

BindingPair& row_binding(Bindings& bindings, const BindingRow& row) {
  return is_shortcut(row) ? bindings.shortcuts[row.index] : bindings.buttons[row.player][row.index];
}

const BindingPair& row_binding(const Bindings& bindings, const BindingRow& row) {
  return is_shortcut(row) ? bindings.shortcuts[row.index] : bindings.buttons[row.player][row.index];
}

std::string binding_row_value(const Bindings& bindings, const BindingRow& row) {
  const BindingPair& pair = row_binding(bindings, row);
  const bool bound = valid_key_code(pair.key) || decode_pad_code(pair.pad).kind != PadInputKind::none;
  return bound ? binding_label(pair) : "unbound";
}

std::vector<BindingRow> binding_conflicts(const Bindings& bindings, const std::vector<BindingRow>& rows,
                                          const BindingRow& row) {
  const BindingPair& mine = row_binding(bindings, row);
  std::vector<BindingRow> conflicts;
  for (const BindingRow& other : rows) {
    if (same_row(other, row)) continue;
    const BindingPair& theirs = row_binding(bindings, other);
    // Keys clash across any rows; pad inputs only where the controller may be shared.
    if (shares_key(mine, theirs) || (may_share_controller(row, other) && shares_pad(mine, theirs)))
      conflicts.push_back(other);
  }
  return conflicts;
}

std::string conflict_names(const Bindings& bindings, const std::vector<BindingRow>& rows, const BindingRow& row) {
  return names_of(binding_conflicts(bindings, rows, row));
}

bool captured_input_from_event(const SDL_Event& event, CapturedInput& input) {
  // Key repeats are ignored, so holding a key captures it once.
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && valid_key_code(event.key.keysym.scancode)) {
    input = {false, i32(event.key.keysym.scancode)};
    return true;
  }
  if (event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button < kControllerButtons) {
    input = {true, button_code(event.cbutton.button)};
    return true;
  }
  if (event.type == SDL_CONTROLLERAXISMOTION && event.caxis.axis < kControllerAxes &&
      std::abs(int(event.caxis.value)) > kCaptureAxisLimit) {
    input = {true, axis_code(event.caxis.axis, event.caxis.value > 0)};
    return true;
  }
  return false;
}

CaptureOutcome finish_capture(Bindings& bindings, const std::vector<BindingRow>& rows, const BindingRow& row,
                              const CapturedInput& input) {
  // Escape on the keyboard cancels and therefore can never be bound.
  if (!input.pad && input.code == SDL_SCANCODE_ESCAPE) return {CaptureEnd::cancelled, {}, "Cancelled"};
  BindingPair& pair = row_binding(bindings, row);
  (input.pad ? pair.pad : pair.key) = input.code;
  CaptureOutcome outcome{CaptureEnd::bound, {}, binding_row_name(row) + ": " + input_name(input)};
  // Conflicts are found after storing, and a row is cleared only when it holds the very input just
  // bound; clashes of the other kind remain.
  for (const BindingRow& other : binding_conflicts(bindings, rows, row)) {
    BindingPair& theirs = row_binding(bindings, other);
    const bool loses = input.pad ? theirs.pad == input.code : theirs.key == input.code;
    if (!loses) continue;
    (input.pad ? theirs.pad : theirs.key) = 0;
    outcome.lost.push_back(other);
  }
  // Message then reads "<row>: <input>, taken from <rows>".
  if (!outcome.lost.empty()) outcome.message += ", taken from " + names_of(outcome.lost);
  return outcome;
}

std::string capture_prompt(const BindingRow& row) {
  return "Press a key or controller button for " + binding_row_name(row) + " (Escape cancels)";
}

// Restores player buttons and shortcuts alike, even shortcuts that binding_rows does not list.
void restore_default_bindings(Bindings& bindings) {
  const Bindings defaults = default_bindings();
  for (int player = 0; player < kPlayers; ++player)
    for (int button = 0; button < kPadButtons; ++button)
      bindings.buttons[player][button] = defaults.buttons[player][button];
  for (int s = 0; s < kShortcutCount; ++s) bindings.shortcuts[s] = defaults.shortcuts[s];
}

}  // namespace tw
