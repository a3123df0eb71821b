// Input bindings without a device: the text form of key and controller codes, which codes bind
// anything, and one pass's evaluation of a keyboard and controller snapshot into pads and shortcuts.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frontend/input_evaluation.h"
#include "input/bindings.h"

namespace tw {
namespace {

// Pad codes from kChord up hold a button mask. A+Start is 1000 + (1 << 0 | 1 << 6) = 1065. A
// single button is its SDL index plus one, so A is 1. Axis codes are 100 + 2 × axis, plus 1 for
// "+", so righttrigger+ is 100 + 10 + 1 = 111.
constexpr i32 kChord = 1000;
constexpr u32 bit(SDL_GameControllerButton button) { return 1u << button; }

struct NameCase {
  const char* text;
  std::optional<i32> code;  // none: the name is refused
  const char* written;      // the name the code is written back as
};

// Names are trimmed and matched in any case. Aliases such as esc, enter and lshift map to SDL's
// keys and are written back in SDL's spelling. An empty name and "none" give 0, written as "None".
TEST(BindingText, KeyNamesReadAndWriteBack) {
  const NameCase cases[] = {
      {"Z", SDL_SCANCODE_Z, "Z"},
      {"  \tReturn", SDL_SCANCODE_RETURN, "Return"},
      {"left shift", SDL_SCANCODE_LSHIFT, "Left Shift"},
      {"esc", SDL_SCANCODE_ESCAPE, "Escape"},
      {"ENTER", SDL_SCANCODE_RETURN, "Return"},
      {"lshift", SDL_SCANCODE_LSHIFT, "Left Shift"},
      {"rshift", SDL_SCANCODE_RSHIFT, "Right Shift"},
      {"LCtrl", SDL_SCANCODE_LCTRL, "Left Ctrl"},
      {"rctrl", SDL_SCANCODE_RCTRL, "Right Ctrl"},
      {"\\", SDL_SCANCODE_BACKSLASH, "\\"},
      {"none", 0, "None"},
      {"NONE", 0, "None"},
      {"", 0, "None"},
      {"F12", SDL_SCANCODE_F12, "F12"},
      {"no such key", std::nullopt, nullptr},
  };
  // A refused name must leave the output untouched (still -7). Every accepted name must round-trip
  // through key_name back to the same code.
  for (const NameCase& c : cases) {
    i32 code = -7;
    ASSERT_EQ(key_code_from_name(c.text, code), c.code.has_value()) << c.text;
    if (!c.code) {
      EXPECT_EQ(code, -7) << c.text;
      continue;
    }
    EXPECT_EQ(code, *c.code) << c.text;
    EXPECT_EQ(key_name(code), c.written) << c.text;
    i32 again = -7;
    ASSERT_TRUE(key_code_from_name(key_name(code).c_str(), again)) << c.text;
    EXPECT_EQ(again, code) << c.text;
  }
}

// Chords match in any order and drop repeated buttons; they are written in SDL button order, so
// back comes before leftshoulder. Text after a comma is ignored. A "+" or "-" suffix is accepted
// only on an axis name.
TEST(BindingText, ControllerNamesReadAndWriteBack) {
  const NameCase cases[] = {
      {"a", 1, "a"},
      {"dpright", 15, "dpright"},
      {"  Start ", 7, "start"},
      {"A+Start", kChord + i32(bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_START)), "a+start"},
      {"start+a", kChord + i32(bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_START)), "a+start"},
      {"a+a", 1, "a"},  // one distinct button is no chord
      {"leftshoulder+rightshoulder+back",
       kChord + i32(bit(SDL_CONTROLLER_BUTTON_BACK) | bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) |
                    bit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)),
       "back+leftshoulder+rightshoulder"},
      {"righttrigger+", 111, "righttrigger+"},
      {"leftx-", 100, "leftx-"},
      {"LeftY+", 103, "lefty+"},
      {"dpup, the old second binding", 12, "dpup"},
      {"touchpad", 21, "touchpad"},
      {"none", 0, "none"},
      {"\t", 0, "none"},
      {"bogus", std::nullopt, nullptr},
      {"a+bogus", std::nullopt, nullptr},
      {"a++b", std::nullopt, nullptr},
      {"a+", std::nullopt, nullptr},  // an axis named a
      {"-", std::nullopt, nullptr},
  };
  for (const NameCase& c : cases) {
    i32 code = -7;
    ASSERT_EQ(pad_code_from_name(c.text, code), c.code.has_value()) << c.text;
    if (!c.code) continue;
    EXPECT_EQ(code, *c.code) << c.text;
    EXPECT_EQ(pad_name(code), c.written) << c.text;
    i32 again = -7;
    ASSERT_TRUE(pad_code_from_name(pad_name(code).c_str(), again)) << c.text;
    // The round trip compares written names, because any name that parses must be written back the
    // same way.
    EXPECT_EQ(pad_name(again), c.written) << c.text;
  }
}

// Codes may come from places other than names (older files, the launcher): those naming a button or
// axis SDL does not have bind nothing instead of reaching past a table.
TEST(BindingText, CodesOutsideWhatSdlHasBindNothing) {
  // Touchpad is SDL button 20 and code 21, so 22 and any chord bit from 21 up name nothing. So do
  // codes between the ranges and an empty chord mask. Key codes run from 1 to 511.
  for (i32 code : {-5, 0, 22, 99, 112, 899, 900, 999, kChord, kChord + (1 << 21), kChord + (1 << 25)}) {
    EXPECT_EQ(decode_pad_code(code).kind, PadInputKind::none) << code;
    EXPECT_EQ(pad_name(code), "none") << code;
  }
  for (i32 code : {-1, 0, 512, 100000}) {
    EXPECT_FALSE(valid_key_code(code)) << code;
    EXPECT_EQ(key_name(code), "None") << code;
  }
  EXPECT_EQ(decode_pad_code(kChord + (1 << 20)).button_mask, 1u << 20);
}

// A snapshot with nothing held and the default bindings, which the cases change.
struct Pass {
  InputSnapshot snapshot{};
  Bindings bindings = default_bindings();

  // Raises controller_count to cover index. It copies at most kDeviceSize - 1 bytes of the guid,
  // leaving the next byte as the zeroed snapshot had it.
  ControllerSnapshot& controller(int index, const char* guid = "guid") {
    snapshot.controller_count = std::max(snapshot.controller_count, index + 1);
    std::strncpy(snapshot.controllers[index].guid, guid, kDeviceSize - 1);
    return snapshot.controllers[index];
  }
  InputResult run() const { return evaluate_inputs(snapshot, bindings); }
};

// These are the bits of a pad byte in InputResult, from A in the top bit down to Right in bit 0.
constexpr u8 kA = 0x80, kB = 0x40, kStart = 0x10, kUp = 0x08, kDown = 0x04, kLeft = 0x02, kRight = 0x01;

// With the default bindings, Z, Return and Right press A, Start and Right for player 1. Tab fires
// only fast-forward.
TEST(InputEvaluation, DefaultKeysPressPlayerOneAndTheShortcuts) {
  Pass pass;
  for (SDL_Scancode key : {SDL_SCANCODE_Z, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_TAB})
    pass.snapshot.keys[key] = true;
  const InputResult result = pass.run();
  EXPECT_EQ(result.pads[0], kA | kStart | kRight);
  EXPECT_EQ(result.pads[1], 0);
  for (int s = 0; s < kShortcutCount; ++s) EXPECT_EQ(result.shortcuts[s], s == kShortcutFastForward) << s;
}

// Player 2's default block, player 1's keys and the shortcuts never share a key: a shared one would fire only
// the shortcut.
TEST(InputEvaluation, DefaultKeysAreAllDifferent) {
  const Bindings b = default_bindings();
  std::vector<i32> keys;
  for (int p = 0; p < kPlayers; ++p)
    for (const BindingPair& pair : b.buttons[p]) keys.push_back(pair.key);
  for (const BindingPair& pair : b.shortcuts) keys.push_back(pair.key);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(valid_key_code(keys[i])) << i;
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << key_name(keys[i]);
  }
  Pass pass;
  for (SDL_Scancode key : {SDL_SCANCODE_G, SDL_SCANCODE_Y, SDL_SCANCODE_I}) pass.snapshot.keys[key] = true;
  const InputResult result = pass.run();
  EXPECT_EQ(result.pads[0], 0);
  EXPECT_EQ(result.pads[1], kA | kStart | kUp);
}

TEST(InputEvaluation, ShortcutsTakeTheirInputsFromThePlayers) {
  {
    // The shortcut is checked before the pads, and a key it uses is withheld from the buttons.
    Pass pass;  // a key bound to a shortcut and a button fires only the shortcut
    pass.bindings.shortcuts[kShortcutScreenshot].key = SDL_SCANCODE_Z;
    pass.snapshot.keys[SDL_SCANCODE_Z] = true;
    const InputResult result = pass.run();
    EXPECT_TRUE(result.shortcuts[kShortcutScreenshot]);
    EXPECT_EQ(result.pads[0], 0);
  }
  {
    // Only controller 0 holds the whole chord, so only its A is withheld. Controller 1's A still
    // reaches player 2.
    Pass pass;  // a chord of shortcut buttons on any controller, reserved on that controller only
    pass.bindings.shortcuts[kShortcutMenu].pad =
        kChord + i32(bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_BACK));
    pass.controller(0).buttons = bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_BACK);
    pass.controller(1).buttons = bit(SDL_CONTROLLER_BUTTON_A);
    const InputResult result = pass.run();
    EXPECT_TRUE(result.shortcuts[kShortcutMenu]);
    EXPECT_EQ(result.pads[0], 0);
    EXPECT_EQ(result.pads[1], kA);
  }
  {
    // The fast-forward trigger fires at 16384 and not at 16383, so the shortcut threshold lies
    // between them.
    Pass pass;                              // a shortcut on an axis reserves that axis direction
    pass.bindings.buttons[0][1].pad = 111;  // b on righttrigger+, as fast-forward is
    pass.controller(0).axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16384;
    const InputResult result = pass.run();
    EXPECT_TRUE(result.shortcuts[kShortcutFastForward]);
    EXPECT_EQ(result.pads[0], 0);
  }
  {
    Pass pass;  // at 16383 the trigger fires no shortcut and presses the button it is bound to
    pass.bindings.buttons[0][1].pad = 111;
    pass.controller(0).axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16383;
    const InputResult result = pass.run();
    EXPECT_FALSE(result.shortcuts[kShortcutFastForward]);
    EXPECT_EQ(result.pads[0], kB);
  }
}

// Source 1 is the keyboard and 2 a controller, as the case names show. A wanted device is matched
// by guid first, and the rest take free controllers in player order. Source 0 takes none, so
// controller 0 passes to player 2.
TEST(InputEvaluation, ControllersGoToPlayersInTheirOrder) {
  struct Case {
    const char* what;
    int sources[kPlayers];
    const char* devices[kPlayers];
    int controllers;
    u8 pads[kPlayers];  // controller c holds button A (c = 0) or B (c = 1)
  };
  const Case cases[] = {
      {"keyboard player 1 takes controller 0, player 2 the next", {1, 2}, {"", ""}, 2, {kA, kB}},
      {"one controller: player 1 on the keyboard has it", {1, 2}, {"", ""}, 1, {kA, 0}},
      {"a wanted device comes first", {1, 2}, {"", "second"}, 2, {kA, kB}},
      {"player 2 wants controller 0", {1, 2}, {"", "first"}, 2, {kB, kA}},
      {"both on controllers", {2, 2}, {"", ""}, 2, {kA, kB}},
      {"a wanted device that is missing: any free one", {2, 2}, {"missing", ""}, 2, {kA, kB}},
      {"player 2 on the keyboard takes the next controller", {2, 1}, {"", ""}, 2, {kA, kB}},
      {"both on the keyboard: controllers in player order", {1, 1}, {"", ""}, 2, {kA, kB}},
      {"both on the keyboard, one controller: player 1 has it", {1, 1}, {"", ""}, 1, {kA, 0}},
      {"source none presses nothing", {0, 2}, {"", ""}, 2, {0, kA}},
  };
  for (const Case& c : cases) {
    Pass pass;
    for (int p = 0; p < kPlayers; ++p) {
      pass.bindings.source[p] = c.sources[p];
      std::strcpy(pass.bindings.device[p], c.devices[p]);
    }
    if (c.controllers > 0) pass.controller(0, "first").buttons = bit(SDL_CONTROLLER_BUTTON_A);
    if (c.controllers > 1) pass.controller(1, "second").buttons = bit(SDL_CONTROLLER_BUTTON_X);  // b
    const InputResult result = pass.run();
    EXPECT_EQ(result.pads[0], c.pads[0]) << c.what;
    EXPECT_EQ(result.pads[1], c.pads[1]) << c.what;
  }
}

// A player whose source is a controller gets nothing from the default Z key.
TEST(InputEvaluation, ControllerPlayersIgnoreTheKeyboard) {
  Pass pass;
  pass.bindings.source[0] = kSourceController;
  pass.snapshot.keys[SDL_SCANCODE_Z] = true;
  pass.controller(0).buttons = bit(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(pass.run().pads[0], kStart);
}

// The percentage is clamped to 5–95 and scaled by 32767. 95 × 32767 / 100 = 31128.65 and 5 × 32767
// / 100 = 1638.35, both truncated. So 250 acts as 95 and -3 as 5.
TEST(InputEvaluation, DeadzoneIsClampedToFiveAndNinetyFivePercent) {
  struct Case {
    int deadzone;
    i16 value;
    bool pressed;
  };
  // Thresholds: 5% is 1638, 30% is 9830, 95% is 31128.
  const Case cases[] = {{0, 1638, true},    {0, 1637, false},    {30, 9830, true},   {30, 9829, false},
                        {100, 31128, true}, {100, 31127, false}, {250, 31128, true}, {-3, 1638, true}};
  for (const Case& c : cases) {
    for (bool stick : {false, true}) {
      Pass pass;
      pass.bindings.deadzone[0] = c.deadzone;
      pass.bindings.buttons[0][0].pad = 102;  // a on lefty-
      ControllerSnapshot& controller = pass.controller(0);
      if (stick)
        controller.axes[SDL_CONTROLLER_AXIS_LEFTX] = c.value;  // the left stick is a second D-pad
      else
        controller.axes[SDL_CONTROLLER_AXIS_LEFTY] = i16(-c.value);
      // A on lefty- also presses Up, because the stick drives the D-pad as well. A value on leftx
      // presses Right.
      const u8 expected = c.pressed ? (stick ? kRight : u8(kA | kUp)) : 0;
      EXPECT_EQ(pass.run().pads[0], expected) << c.deadzone << " " << c.value << " stick " << stick;
    }
  }
}

// The stick's Up against the D-pad's Down, and the Left key against the Right key, leave no
// direction. Only X's B remains.
TEST(InputEvaluation, OppositeDirectionsCancel) {
  Pass pass;
  ControllerSnapshot& controller = pass.controller(0);
  controller.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768;        // stick up
  controller.buttons = bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // D-pad down
  pass.snapshot.keys[SDL_SCANCODE_LEFT] = pass.snapshot.keys[SDL_SCANCODE_RIGHT] = true;
  pass.snapshot.keys[SDL_SCANCODE_X] = true;
  EXPECT_EQ(pass.run().pads[0], kB);
}

// Every button is held and every axis is at 32767, yet codes outside the valid ranges, including
// chord bit 24 and key 1 << 20, press nothing and fire no shortcut.
TEST(InputEvaluation, CodesThatBindNothingPressNothing) {
  Pass pass;
  pass.bindings.buttons[0][0] = {600, 95};
  pass.bindings.buttons[0][1] = {-1, 150};
  pass.bindings.shortcuts[kShortcutDisk] = {1 << 20, kChord + (1 << 24)};
  pass.controller(0).buttons = (1u << kControllerButtons) - 1;
  for (i16& axis : pass.snapshot.controllers[0].axes) axis = 32767;
  const InputResult result = pass.run();
  EXPECT_EQ(result.pads[0] & (kA | kB), 0);
  EXPECT_FALSE(result.shortcuts[kShortcutDisk]);
}

}  // namespace
}  // namespace tw
