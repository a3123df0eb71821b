/*
 * Keeps per-key, per-virtual-button and per-action countdowns in one file-wide record, where a
 * non-zero count means held. Starting a hold sets the count and, for a key or a virtual button,
 * presses it. count_down_holds runs once per pass and ends each hold with a key-up event or a
 * release. key_held and merge_action_holds let the input snapshot and result see what is held.
 */
#include "frontend/input_holds.h"

#include <SDL.h>

#include "frontend/controllers.h"
#include "frontend/window_state.h"

namespace tw {

namespace {

struct Holds {
  u16 keys[kKeyCodes];
  u16 virtual_buttons[kControllerButtons];
  u16 actions[kHoldActions];
};

Holds holds;

bool valid_passes(int passes) { return passes >= 1 && passes <= kMaxHoldPasses; }

void push_key_event(int scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = game_window.window ? SDL_GetWindowID(game_window.window) : 0;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = SDL_Scancode(scancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
  SDL_PushEvent(&event);
}

}  // namespace

bool hold_key(int scancode, int passes) {
  if (!valid_key_code(scancode) || !valid_passes(passes)) return false;
  // Renewing a key that is already held only resets its count, so the window gets one key-down per
  // hold.
  if (holds.keys[scancode] == 0) push_key_event(scancode, true);
  holds.keys[scancode] = u16(passes);
  return true;
}

bool hold_virtual_button(int button, int passes) {
  if (button < 0 || button >= kControllerButtons || !valid_passes(passes) || !set_virtual_button(button, true))
    return false;
  holds.virtual_buttons[button] = u16(passes);
  return true;
}

bool hold_action(int action, int passes) {
  if (action < 0 || action >= kHoldActions || !valid_passes(passes)) return false;
  holds.actions[action] = u16(passes);
  return true;
}

void count_down_holds() {
  for (int k = 0; k < kKeyCodes; ++k)
    if (holds.keys[k] > 0 && --holds.keys[k] == 0) push_key_event(k, false);
  for (int b = 0; b < kControllerButtons; ++b)
    if (holds.virtual_buttons[b] > 0 && --holds.virtual_buttons[b] == 0) set_virtual_button(b, false);
  for (u16& action : holds.actions)
    if (action > 0) --action;
}

// Drops every count without pushing key-up events or releasing virtual buttons.
void clear_holds() { holds = {}; }

bool key_held(int scancode) { return valid_key_code(scancode) && holds.keys[scancode] > 0; }

void merge_action_holds(InputResult& result) {
  for (int p = 0; p < kPlayers; ++p)
    for (int b = 0; b < kPadButtons; ++b)
      if (holds.actions[p * kPadButtons + b] > 0) result.pads[p] |= pad_button_bit(b);
  for (int s = 0; s < kShortcutCount; ++s)
    if (holds.actions[kPlayers * kPadButtons + s] > 0) result.shortcuts[s] = true;
}

}  // namespace tw
