#pragma once
// Input bindings: which key and which game-controller input stand for each NES button of the two
// players and for each window shortcut, with their codes, defaults and text form.
//
// Key codes are SDL scancodes 1..511 (0 unbound). Controller codes: 0 unbound; 1..99 one SDL
// controller button (button + 1); 100..899 an axis direction (100 + 2 * axis, + 1 for the positive
// direction); 1000 + a mask of SDL buttons, all of which must be held (a chord; 1000 itself binds
// nothing). Codes outside what SDL has (button 21 and up, axis 6 and up) bind nothing.
#include <string>

#include "base/types.h"
#include "input/shortcut_keys.h"

namespace tw {

constexpr int kPlayers = 2;
constexpr int kPadButtons = 8;          // a, b, select, start, up, down, left, right
constexpr int kKeyCodes = 512;          // SDL scancodes
constexpr int kControllerButtons = 21;  // SDL controller buttons 0..20
constexpr int kControllerAxes = 6;      // SDL controller axes 0..5
constexpr size_t kDeviceSize = 40;      // a controller GUID string and its terminator
constexpr i32 kFirstAxisCode = 100;

// The controller codes of one SDL controller button and of one direction of an SDL controller axis.
constexpr i32 button_code(int button) { return button + 1; }
constexpr i32 axis_code(int axis, bool positive) { return kFirstAxisCode + 2 * axis + (positive ? 1 : 0); }

enum InputSource : int { kSourceNone = 0, kSourceKeyboard = 1, kSourceController = 2 };

struct BindingPair {
  i32 key;
  i32 pad;
  friend bool operator==(const BindingPair&, const BindingPair&) = default;
};

struct Bindings {
  int source[kPlayers];                // InputSource
  char device[kPlayers][kDeviceSize];  // GUID of the wanted controller; empty for any
  int deadzone[kPlayers];              // percent, 0..100
  BindingPair buttons[kPlayers][kPadButtons];
  BindingPair shortcuts[kShortcutCount];
};

enum class PadInputKind : u8 { none, buttons, axis };

// What a controller code asks for, once checked against what SDL has.
struct PadInput {
  PadInputKind kind;
  u32 button_mask;  // buttons: all of these held
  int axis;         // axis: which one
  bool positive;    // axis: the direction
};

Bindings default_bindings();

// "a", "b", "select", "start", "up", "down", "left", "right" and their bits in the pad byte.
const char* pad_button_name(int button);
u8 pad_button_bit(int button);

bool valid_key_code(i32 code);  // 1..511
PadInput decode_pad_code(i32 code);

// Text to code; false for an unknown name. Leading spaces and tabs are skipped; empty or "none"
// (any case) is 0. Keys take SDL's scancode names and the aliases enter, esc, lshift, rshift,
// lctrl and rctrl; controller inputs take SDL's button names joined by '+' (a chord) or an axis
// name followed by '+' or '-', in any case, ignoring anything from a comma on.
bool key_code_from_name(const char* text, i32& code);
bool pad_code_from_name(const char* text, i32& code);
// Code to the text the settings file holds: SDL's names, "None" for no key, "none" for no input.
std::string key_name(i32 code);
std::string pad_name(i32 code);
// The upper-case label of a binding pair for toasts and reports: the key's name, " / " and the
// controller input (LB, RB, LT, RT, L3, R3, BACK, START, GUIDE for the usual ones), whichever are
// bound; "DISK" when neither is.
std::string binding_label(const BindingPair& pair);

}  // namespace tw
