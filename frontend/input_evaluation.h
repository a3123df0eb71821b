#pragma once
// One pass's input decision: from a snapshot of the keyboard and the open game controllers, and the
// bindings, the two pad bytes and the seven shortcut states. It reads nothing else, so every rule
// can be checked without a device.
#include "base/types.h"
#include "input/bindings.h"

namespace tw {

constexpr int kMaxControllers = 8;

struct ControllerSnapshot {
  u32 buttons;                // bit b: SDL controller button b is held
  i16 axes[kControllerAxes];  // SDL controller axes
  char guid[kDeviceSize];
};

struct InputSnapshot {
  bool keys[kKeyCodes];  // by scancode
  int controller_count;
  ControllerSnapshot controllers[kMaxControllers];
};

struct InputResult {
  u8 pads[kPlayers];  // the bytes for controller ports 1 and 2
  bool shortcuts[kShortcutCount];
};

// Shortcuts first: a key or controller input that fires a shortcut is taken from the players. Then
// controllers go to players (a wanted device first, then player 1 on the keyboard, then any other
// controller player), and each player's buttons are read from its source, with the left stick as a
// second D-pad. Opposite directions held together cancel.
InputResult evaluate_inputs(const InputSnapshot& snapshot, const Bindings& bindings);

}  // namespace tw
