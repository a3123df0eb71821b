/*
 * Decides one pass's pads and shortcuts from a snapshot and the bindings, in an order that
 * matters. Shortcuts are read first, recording in a Reserved set the keys, controller button bits
 * and axis codes they used. Controllers are then assigned to players, and each player's bound
 * inputs are read with the reserved inputs masked out. Reading the players first would let one
 * shared input both fire a shortcut and press a button. The result depends only on the arguments.
 */
#include "frontend/input_evaluation.h"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {

// Shortcut axes fire only past half travel (16383 of 32767), whatever any player's dead zone is.
constexpr int kShortcutAxisLimit = 16383;
constexpr int kNoAxis = -1;
constexpr int kNoController = -1;
constexpr int kLeftX = 0, kLeftY = 1;
constexpr u8 kUp = 0x08, kDown = 0x04, kLeft = 0x02, kRight = 0x01;

// What the shortcuts took, so that the players do not fire with them.
struct Reserved {
  bool keys[kKeyCodes];
  u32 buttons[kMaxControllers];
  i32 axis_code[kMaxControllers];  // one per controller: the last shortcut's
};

// A button code fires only when every button in its mask is held; for example, mask 0x3 needs
// buttons 0 and 1 both down. Those bits are then reserved on that controller. An axis fires
// strictly past the limit in its direction and reserves that exact code.
bool shortcut_pad_input_held(const ControllerSnapshot& controller, i32 code, int index, Reserved& reserved) {
  const PadInput input = decode_pad_code(code);
  if (input.kind == PadInputKind::buttons && (controller.buttons & input.button_mask) == input.button_mask) {
    reserved.buttons[index] |= input.button_mask;
    return true;
  }
  if (input.kind != PadInputKind::axis) return false;
  const int value = controller.axes[input.axis];
  if (input.positive ? value <= kShortcutAxisLimit : value >= -kShortcutAxisLimit) return false;
  reserved.axis_code[index] = code;
  return true;
}

void evaluate_shortcuts(const InputSnapshot& snapshot, const Bindings& bindings, Reserved& reserved,
                        InputResult& result) {
  for (int s = 0; s < kShortcutCount; ++s) {
    const BindingPair& binding = bindings.shortcuts[s];
    // The key is range-checked before indexing; every open controller can fire every shortcut.
    if (valid_key_code(binding.key) && snapshot.keys[binding.key]) {
      result.shortcuts[s] = true;
      reserved.keys[binding.key] = true;
    }
    for (int c = 0; c < snapshot.controller_count; ++c)
      if (shortcut_pad_input_held(snapshot.controllers[c], binding.pad, c, reserved)) result.shortcuts[s] = true;
  }
}

// With a guid, only an untaken controller with that GUID matches; with none, any untaken one does.
// The lowest index wins.
int first_free_controller(const InputSnapshot& snapshot, const bool taken[], const char* guid) {
  for (int c = 0; c < snapshot.controller_count; ++c)
    if (!taken[c] && (!guid || std::strcmp(snapshot.controllers[c].guid, guid) == 0)) return c;
  return kNoController;
}

void assign_controllers(const InputSnapshot& snapshot, const Bindings& bindings, int assigned[kPlayers]) {
  bool taken[kMaxControllers] = {};
  const auto take = [&](int player, const char* guid) {
    assigned[player] = first_free_controller(snapshot, taken, guid);
    if (assigned[player] != kNoController) taken[assigned[player]] = true;
  };
  // Players who want a named device claim it first, so the second loop, which hands out the
  // remaining controllers in player order, cannot give it away.
  for (int p = 0; p < kPlayers; ++p) {
    assigned[p] = kNoController;
    if (bindings.source[p] == kSourceController && bindings.device[p][0] != '\0') take(p, bindings.device[p]);
  }
  // Keyboard players also take the first free controller, in player order, so that with two keyboard players
  // the first controller plays player 1 and the next player 2.
  for (int p = 0; p < kPlayers; ++p)
    if (bindings.source[p] != kSourceNone && assigned[p] == kNoController) take(p, nullptr);
}

// A player's axis uses the dead-zone threshold and fires at it, not only past it. A reserved
// button bit blocks only the codes whose masks overlap it. A reserved axis blocks only the
// identical code, so the other direction of that axis still reads.
bool player_pad_input_held(const ControllerSnapshot& controller, i32 code, int index, int threshold,
                           const Reserved& reserved) {
  const PadInput input = decode_pad_code(code);
  if (input.kind == PadInputKind::buttons)
    return (controller.buttons & input.button_mask) == input.button_mask &&
           (reserved.buttons[index] & input.button_mask) == 0;
  if (input.kind != PadInputKind::axis || reserved.axis_code[index] == code) return false;
  const int value = controller.axes[input.axis];
  return input.positive ? value >= threshold : value <= -threshold;
}

u8 left_stick_directions(const ControllerSnapshot& controller, int threshold) {
  u8 pad = 0;
  if (controller.axes[kLeftY] <= -threshold) pad |= kUp;
  if (controller.axes[kLeftY] >= threshold) pad |= kDown;
  if (controller.axes[kLeftX] <= -threshold) pad |= kLeft;
  if (controller.axes[kLeftX] >= threshold) pad |= kRight;
  return pad;
}

u8 cancel_opposites(u8 pad) {
  if ((pad & (kUp | kDown)) == (kUp | kDown)) pad &= u8(~(kUp | kDown));
  if ((pad & (kLeft | kRight)) == (kLeft | kRight)) pad &= u8(~(kLeft | kRight));
  return pad;
}

u8 player_pad(const InputSnapshot& snapshot, const Bindings& bindings, int player, int controller,
              const Reserved& reserved) {
  const int source = bindings.source[player];
  if (source != kSourceKeyboard && source != kSourceController) return 0;
  // The dead-zone percent is clamped to 5..95, then scaled to axis units: 25 gives 25*32767/100 =
  // 8191.
  const int threshold = std::clamp(bindings.deadzone[player], 5, 95) * 32767 / 100;
  u8 pad = 0;
  for (int b = 0; b < kPadButtons; ++b) {
    const BindingPair& binding = bindings.buttons[player][b];
    // Keys count only for keyboard players and only when no shortcut took them; controller inputs
    // count for either source once a controller is assigned.
    const bool key_pressed = source == kSourceKeyboard && valid_key_code(binding.key) && snapshot.keys[binding.key] &&
                             !reserved.keys[binding.key];
    if (key_pressed ||
        (controller != kNoController &&
         player_pad_input_held(snapshot.controllers[controller], binding.pad, controller, threshold, reserved)))
      pad |= pad_button_bit(b);
  }
  // The left stick adds directions on top of any bound ones, with no reserve check.
  if (controller != kNoController) pad |= left_stick_directions(snapshot.controllers[controller], threshold);
  // For example, the stick pushed up while a bound key holds down gives kUp|kDown, and both bits
  // clear.
  return cancel_opposites(pad);
}

}  // namespace

InputResult evaluate_inputs(const InputSnapshot& snapshot, const Bindings& bindings) {
  InputResult result{};
  Reserved reserved{};
  // Value-initialisation left each entry at 0; kNoAxis marks that no shortcut has taken an axis on
  // that controller.
  std::fill(std::begin(reserved.axis_code), std::end(reserved.axis_code), kNoAxis);
  evaluate_shortcuts(snapshot, bindings, reserved, result);
  int assigned[kPlayers];
  assign_controllers(snapshot, bindings, assigned);
  for (int p = 0; p < kPlayers; ++p) result.pads[p] = player_pad(snapshot, bindings, p, assigned[p], reserved);
  return result;
}

}  // namespace tw
