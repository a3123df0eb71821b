#pragma once
// The rows of the Controls pages, the runtime menu's tab and the launcher's page alike: every NES
// button of both players, then every shortcut; what a row shows; which rows share an input; waiting
// for a key or controller input and binding it to a row, which takes it away from the rows that had
// it; and the default bindings back.
#include <SDL.h>

#include <string>
#include <vector>

#include "input/bindings.h"

namespace tw {

struct BindingRow {
  int player;  // 0 or 1 for a NES button; kShortcutRow for a shortcut
  int index;   // the pad button (0..7), or the Shortcut
};

constexpr int kShortcutRow = -1;

// Player 1's eight buttons, player 2's, then the shortcuts; the disk shortcut only for disk images.
std::vector<BindingRow> binding_rows(bool disk_system);
// "Player 1 A", "Player 2 Select", or the shortcut's label.
std::string binding_row_name(const BindingRow& row);
BindingPair& row_binding(Bindings& bindings, const BindingRow& row);
const BindingPair& row_binding(const Bindings& bindings, const BindingRow& row);
// The key and the controller input ("Z / A"), or "unbound".
std::string binding_row_value(const Bindings& bindings, const BindingRow& row);

// The other rows that share the row's key, or its controller input where both can read the same
// controller: a player's own buttons, and any shortcut, which every controller serves. The two players'
// buttons may share controller inputs, since each player reads a controller of their own.
std::vector<BindingRow> binding_conflicts(const Bindings& bindings, const std::vector<BindingRow>& rows,
                                          const BindingRow& row);
// "Player 2 A, Menu", or empty when the row shares nothing.
std::string conflict_names(const Bindings& bindings, const std::vector<BindingRow>& rows, const BindingRow& row);

struct CapturedInput {
  bool pad;  // a controller input (a controller code), else a key (a key code)
  i32 code;
};

// A key press (not a repeat), a controller button press, or a controller axis pushed past half way;
// false for every other event.
bool captured_input_from_event(const SDL_Event& event, CapturedInput& input);

enum class CaptureEnd : u8 { cancelled, bound };

struct CaptureOutcome {
  CaptureEnd end;
  std::vector<BindingRow> lost;  // the rows the input was taken from
  std::string message;           // "Player 1 A: Q", then who lost it
};

// Escape cancels, changing nothing; any other input replaces the row's key or controller input, and
// every conflicting row loses it.
CaptureOutcome finish_capture(Bindings& bindings, const std::vector<BindingRow>& rows, const BindingRow& row,
                              const CapturedInput& input);
// "Press a key or controller button for Player 1 A (Escape cancels)".
std::string capture_prompt(const BindingRow& row);

// Every button and shortcut as the defaults have them; the players' sources, controllers and dead zones
// are kept.
void restore_default_bindings(Bindings& bindings);

}  // namespace tw
