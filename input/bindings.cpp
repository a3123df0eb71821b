/*
 * Converts bindings between the names in the settings and integer codes, and builds the default
 * bindings. Key codes are SDL scancodes from 1 to below kKeyCodes. A pad code is one of three
 * things: a single controller button, stored as the button number plus 1; an axis direction, from
 * kFirstAxisCode to 899; or a chord of several buttons, stored as 1000 plus the button mask. Code
 * 0, written as empty or "none", is unbound. decode_pad_code turns any code back into a button
 * mask or an axis and direction, and pad_name and binding_label build their text from it.
 */
#include "input/bindings.h"

#include <SDL.h>
#include <strings.h>

#include <bit>
#include <cctype>
#include <cstring>

namespace tw {

namespace {

// Axis codes take two per axis, negative then positive, from kFirstAxisCode up to this.
constexpr i32 kLastAxisCode = 899;
// A chord code is this plus the mask of two or more buttons; a single button never uses it.
constexpr i32 kChordBase = 1000;

struct PadButton {
  const char* name;
  u8 bit;
};

// Indexed by pad button, in the order A, B, Select, Start, Up, Down, Left, Right; each bit is that
// button's place in the pad byte.
constexpr PadButton kPadButtonTable[kPadButtons] = {
    {"a", 0x80},  {"b", 0x40},    {"select", 0x20}, {"start", 0x10},
    {"up", 0x08}, {"down", 0x04}, {"left", 0x02},   {"right", 0x01},
};

struct KeyAlias {
  const char* name;
  i32 code;
};

// Tried only when SDL does not know the name itself.
constexpr KeyAlias kKeyAliases[] = {
    {"enter", SDL_SCANCODE_RETURN},  {"esc", SDL_SCANCODE_ESCAPE},  {"lshift", SDL_SCANCODE_LSHIFT},
    {"rshift", SDL_SCANCODE_RSHIFT}, {"lctrl", SDL_SCANCODE_LCTRL}, {"rctrl", SDL_SCANCODE_RCTRL},
};

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Empty or "none" in any case stands for unbound, code 0.
bool means_nothing(const std::string& name) { return name.empty() || strcasecmp(name.c_str(), "none") == 0; }

// The controller-name rule's clean-up: leading blanks skipped, cut at the first comma, trailing
// blanks removed, lower case.
std::string clean_pad_text(const char* text) {
  std::string name = skip_blanks(text);
  // find returns npos when there is no comma, and min then keeps the whole string.
  name.resize(std::min(name.size(), name.find(',')));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  // Example: "  LeftShoulder+A , x" becomes "leftshoulder+a".
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool axis_from_name(const std::string& name, i32& code) {
  // Called only on a non-empty name ending in + or -. The sign is dropped before the lookup, so
  // "lefttrigger+" asks SDL for "lefttrigger".
  const bool positive = name.back() == '+';
  const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.substr(0, name.size() - 1).c_str());
  // Axes SDL knows but at or beyond kControllerAxes are refused, since the code range holds only
  // that many.
  if (axis == SDL_CONTROLLER_AXIS_INVALID || axis >= kControllerAxes) return false;
  code = axis_code(axis, positive);
  return true;
}

bool buttons_from_name(const std::string& name, i32& code) {
  u32 mask = 0;
  // Each part up to the next + or the end is one button name; a name without + is one part.
  for (size_t start = 0; start <= name.size();) {
    const size_t plus = std::min(name.size(), name.find('+', start));
    const SDL_GameControllerButton button =
        SDL_GameControllerGetButtonFromString(name.substr(start, plus - start).c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID || button >= kControllerButtons) return false;
    // A button named twice sets the same bit, so "a+a" becomes the single button A.
    mask |= 1u << button;
    start = plus + 1;
  }
  // Example: "a" alone is button 0, code 1; "a+b" is mask 0b11, code 1003.
  code = std::popcount(mask) == 1 ? std::countr_zero(mask) + 1 : kChordBase + i32(mask);
  return true;
}

}  // namespace

Bindings default_bindings() {
  Bindings b{};
  b.source[0] = kSourceKeyboard;
  b.source[1] = kSourceKeyboard;
  b.deadzone[0] = b.deadzone[1] = 30;
  constexpr i32 kPlayerOneKeys[kPadButtons] = {
      SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_RETURN,
      SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,      SDL_SCANCODE_RIGHT,
  };
  constexpr i32 kControllerButtonsOfPad[kPadButtons] = {
      button_code(SDL_CONTROLLER_BUTTON_A),         button_code(SDL_CONTROLLER_BUTTON_X),
      button_code(SDL_CONTROLLER_BUTTON_BACK),      button_code(SDL_CONTROLLER_BUTTON_START),
      button_code(SDL_CONTROLLER_BUTTON_DPAD_UP),   button_code(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
      button_code(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button_code(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
  };
  // Player 2's block clashes with neither player 1 nor a shortcut: the d-pad on I J K L, the buttons under the
  // left hand.
  constexpr i32 kPlayerTwoKeys[kPadButtons] = {
      SDL_SCANCODE_G, SDL_SCANCODE_F, SDL_SCANCODE_T, SDL_SCANCODE_Y,
      SDL_SCANCODE_I, SDL_SCANCODE_K, SDL_SCANCODE_J, SDL_SCANCODE_L,
  };
  for (int button = 0; button < kPadButtons; ++button) {
    // Both players get the same controller buttons; only their keys differ.
    b.buttons[0][button] = {kPlayerOneKeys[button], kControllerButtonsOfPad[button]};
    b.buttons[1][button] = {kPlayerTwoKeys[button], kControllerButtonsOfPad[button]};
  }
  b.shortcuts[kShortcutDisk] = {SDL_SCANCODE_D, button_code(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)};
  b.shortcuts[kShortcutMenu] = {SDL_SCANCODE_ESCAPE, button_code(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
  b.shortcuts[kShortcutFastForward] = {SDL_SCANCODE_TAB, axis_code(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true)};
  b.shortcuts[kShortcutScreenshot] = {SDL_SCANCODE_F12, 0};
  b.shortcuts[kShortcutFullscreen] = {SDL_SCANCODE_F11, 0};
  b.shortcuts[kShortcutSaveState] = {SDL_SCANCODE_F8, 0};
  b.shortcuts[kShortcutLoadState] = {SDL_SCANCODE_F9, 0};
  b.shortcuts[kShortcutRewind] = {SDL_SCANCODE_R, axis_code(SDL_CONTROLLER_AXIS_TRIGGERLEFT, true)};
  b.shortcuts[kShortcutPause] = {SDL_SCANCODE_P, 0};
  b.shortcuts[kShortcutFrameAdvance] = {SDL_SCANCODE_N, 0};
  // The number row picks the slot: 1 .. 9, then 0 for slot 10.
  for (int slot = 0; slot < 9; ++slot) b.shortcuts[kShortcutSlot1 + slot] = {SDL_SCANCODE_1 + slot, 0};
  b.shortcuts[kShortcutSlot10] = {SDL_SCANCODE_0, 0};
  return b;
}

// No range check: button must be 0 .. kPadButtons - 1.
const char* pad_button_name(int button) { return kPadButtonTable[button].name; }
u8 pad_button_bit(int button) { return kPadButtonTable[button].bit; }

bool valid_key_code(i32 code) { return code >= 1 && code < kKeyCodes; }

PadInput decode_pad_code(i32 code) {
  // Code n from 1 is the single button n - 1.
  if (code >= 1 && code <= kControllerButtons) return {PadInputKind::buttons, 1u << (code - 1), 0, false};
  if (code >= kFirstAxisCode && code <= kLastAxisCode) {
    const int axis = (code - kFirstAxisCode) / 2;
    // Example: kFirstAxisCode + 5 is axis 2, positive, as odd offsets are positive. An axis past
    // kControllerAxes falls through and, being under 1000, decodes as none.
    if (axis < kControllerAxes) return {PadInputKind::axis, 0, axis, (code - kFirstAxisCode) % 2 == 1};
  }
  // A mask with a bit at or above kControllerButtons is refused, and so is code 1000 itself, the
  // empty mask.
  if (code > kChordBase && code - kChordBase < (1 << kControllerButtons))
    return {PadInputKind::buttons, u32(code - kChordBase), 0, false};
  return {PadInputKind::none, 0, 0, false};
}

bool key_code_from_name(const char* text, i32& code) {
  const char* name = skip_blanks(text);
  if (means_nothing(name)) {
    code = 0;
    return true;
  }
  const SDL_Scancode scancode = SDL_GetScancodeFromName(name);
  // A scancode outside the stored range is not taken; the aliases are tried next.
  if (scancode != SDL_SCANCODE_UNKNOWN && valid_key_code(scancode)) {
    code = scancode;
    return true;
  }
  for (const KeyAlias& alias : kKeyAliases) {
    if (strcasecmp(name, alias.name) != 0) continue;
    code = alias.code;
    return true;
  }
  return false;
}

bool pad_code_from_name(const char* text, i32& code) {
  const std::string name = clean_pad_text(text);
  if (means_nothing(name)) {
    code = 0;
    return true;
  }
  // A trailing + or - marks an axis direction, so "a+" is read as an axis and refused.
  if (name.back() == '+' || name.back() == '-') return axis_from_name(name, code);
  return buttons_from_name(name, code);
}

std::string key_name(i32 code) {
  const char* name = valid_key_code(code) ? SDL_GetScancodeName(SDL_Scancode(code)) : "";
  // A code SDL has no name for gives an empty string, shown as "None".
  return *name ? name : "None";
}

std::string pad_name(i32 code) {
  const PadInput input = decode_pad_code(code);
  if (input.kind == PadInputKind::axis)
    return std::string(SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(input.axis))) +
           (input.positive ? "+" : "-");
  // Unrecognised codes give "none", which pad_code_from_name reads back as unbound.
  if (input.kind == PadInputKind::none) return "none";
  std::string name;
  for (int button = 0; button < kControllerButtons; ++button) {
    if (!(input.button_mask & (1u << button))) continue;
    // Chord names are joined with +, as buttons_from_name splits them: mask 0b11 gives "a+b".
    if (!name.empty()) name += '+';
    name += SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
  }
  return name;
}

std::string binding_label(const BindingPair& pair) {
  static const std::pair<const char*, const char*> kShortNames[] = {
      {"leftshoulder", "LB"}, {"rightshoulder", "RB"}, {"leftstick", "L3"},
      {"rightstick", "R3"},   {"back", "BACK"},        {"start", "START"},
      {"guide", "GUIDE"},     {"lefttrigger+", "LT"},  {"righttrigger+", "RT"},
  };
  // An unbound pad adds no text rather than "none".
  std::string pad = decode_pad_code(pair.pad).kind == PadInputKind::none ? "" : pad_name(pair.pad);
  // Only a whole-name match is shortened, so a chord containing "leftshoulder" keeps the long
  // form.
  for (const auto& [name, short_name] : kShortNames)
    if (pad == name) pad = short_name;
  std::string label = valid_key_code(pair.key) ? key_name(pair.key) : "";
  if (!label.empty() && !pad.empty()) label += " / ";
  label += pad;
  if (label.empty()) label = "DISK";
  // Upper case throughout: "Z / a" becomes "Z / A".
  for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
  return label;
}

}  // namespace tw
