#pragma once
// Timed holds: a key, a virtual-controller button or a bound action kept pressed for a number of passes
// of the window loop, as remote commands ask. Holds run down once per pass by themselves.
#include "frontend/input_evaluation.h"

namespace tw {

constexpr int kMaxHoldPasses = 36000;
// Actions: the 8 buttons of player 1, the 8 of player 2, then the 7 shortcuts.
constexpr int kHoldActions = kPlayers * kPadButtons + kShortcutCount;

// Each returns false, placing nothing, for an index or a count (1..36000) out of range. A new key
// hold pushes a key-down event to the game window unless the key is held already; a held key reads
// down in the input snapshot. A virtual-button hold needs the virtual controller.
bool hold_key(int scancode, int passes);
bool hold_virtual_button(int button, int passes);
bool hold_action(int action, int passes);

// Once per pass: every hold goes down by one; a key whose hold ends gets a key-up event, a virtual
// button whose hold ends is released.
void count_down_holds();
void clear_holds();

bool key_held(int scancode);
// A held player button sets its bit in the pad byte; a held shortcut is active.
void merge_action_holds(InputResult& result);

}  // namespace tw
