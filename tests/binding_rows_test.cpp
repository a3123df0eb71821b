// The Controls pages' rows: what they list and show, which rows share an input, binding a captured
// input with its conflicts resolved, Escape, and the defaults.
#include "frontend/binding_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::test {
namespace {

// By the names test, row {0, 0} is "Player 1 A". kMenu takes its row from the shortcut list rather
// than from a player.
constexpr BindingRow kP1A{0, 0}, kP1B{0, 1}, kP2A{1, 0}, kMenu{kShortcutRow, kShortcutMenu};
// Controller codes are the SDL button plus one, so a pad of 0 means no controller input. That is
// why {0, 0} shows as "unbound".
constexpr i32 kPadA = SDL_CONTROLLER_BUTTON_A + 1, kPadX = SDL_CONTROLLER_BUTTON_X + 1;

// Turns rows into their display names so lists of rows can be compared with expected strings.
std::vector<std::string> names(const std::vector<BindingRow>& rows) {
  std::vector<std::string> out;
  for (const BindingRow& row : rows) out.push_back(binding_row_name(row));
  return out;
}

// A nonzero repeat marks a key's auto-repeat, which capture refuses.
SDL_Event key_down(SDL_Scancode scancode, int repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.repeat = Uint8(repeat);
  return event;
}

SDL_Event axis_motion(int axis, int value) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERAXISMOTION;
  event.caxis.axis = Uint8(axis);
  event.caxis.value = Sint16(value);
  return event;
}

TEST(BindingRows, ListBothPlayersThenTheShortcutsTheDiskOneForDisksOnly) {
  const std::vector<BindingRow> cartridge = binding_rows(false);
  const std::vector<BindingRow> disk = binding_rows(true);
  // The disk row goes in at index 2 × kPadButtons, right after both players' buttons and ahead of
  // Menu.
  EXPECT_EQ(disk.size(), cartridge.size() + 1);
  EXPECT_EQ(binding_row_name(cartridge[0]), "Player 1 A");
  EXPECT_EQ(binding_row_name(cartridge[kPadButtons + 2]), "Player 2 Select");
  EXPECT_EQ(binding_row_name(cartridge[2 * kPadButtons]), "Menu");
  EXPECT_EQ(binding_row_name(disk[2 * kPadButtons]), "Disk (show / swap side)");
  EXPECT_EQ(binding_row_name(cartridge.back()), "State slot 10");
}

TEST(BindingRows, ValuesShowKeyAndControllerOrUnbound) {
  Bindings b = default_bindings();
  EXPECT_EQ(binding_row_value(b, kP1A), "Z / A");
  EXPECT_EQ(binding_row_value(b, kMenu), "ESCAPE / RB");
  b.shortcuts[kShortcutMenu] = {0, 0};
  EXPECT_EQ(binding_row_value(b, kMenu), "unbound");
}

// Keys clash anywhere; controller inputs only where one controller serves both rows.
TEST(BindingRows, Conflicts) {
  const std::vector<BindingRow> rows = binding_rows(false);
  struct Case {
    const char* name;
    BindingRow other;
    BindingPair other_binding;
    bool conflict;
  };
  // By the values test, Player 1 A defaults to Z and controller A. Each case puts one of those on
  // one other row.
  const Case cases[] = {
      {"another player's button on the same key", kP2A, {SDL_SCANCODE_Z, 0}, true},
      {"a shortcut on the same key", kMenu, {SDL_SCANCODE_Z, 0}, true},
      {"the same player's button on the same controller input", kP1B, {0, kPadA}, true},
      {"a shortcut on the same controller input", kMenu, {0, kPadA}, true},
      {"the other player's button on the same controller input", kP2A, {SDL_SCANCODE_G, kPadA}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bindings b = default_bindings();
    row_binding(b, c.other) = c.other_binding;
    const std::vector<std::string> expected =
        c.conflict ? std::vector{binding_row_name(c.other)} : std::vector<std::string>{};
    EXPECT_EQ(names(binding_conflicts(b, rows, kP1A)), expected);
  }
  // conflict_names gives an empty string when no row shares an input.
  EXPECT_EQ(conflict_names(default_bindings(), rows, kP1A), "") << "the defaults share nothing";
}

TEST(BindingRows, BindingTakesTheInputFromTheRowsThatHadIt) {
  const std::vector<BindingRow> rows = binding_rows(false);
  Bindings b = default_bindings();
  b.buttons[1][0].key = SDL_SCANCODE_Q;  // player 2 A and the menu already share Q: both lose it
  b.shortcuts[kShortcutMenu].key = SDL_SCANCODE_Q;
  // The key lands on Player 1 A. Every row that held Q loses only its key, and the message lists
  // those rows in row order.
  const CaptureOutcome key = finish_capture(b, rows, kP1A, {false, SDL_SCANCODE_Q});
  EXPECT_EQ(key.end, CaptureEnd::bound);
  EXPECT_EQ(b.buttons[0][0].key, SDL_SCANCODE_Q);
  EXPECT_EQ(b.buttons[0][0].pad, kPadA) << "a key leaves the controller input alone";
  EXPECT_EQ(b.buttons[1][0].key, 0);
  EXPECT_EQ(b.buttons[1][0].pad, kPadA);
  EXPECT_EQ(b.shortcuts[kShortcutMenu].key, 0);
  EXPECT_EQ(key.message, "Player 1 A: Q, taken from Player 2 A, Menu");
  EXPECT_EQ(conflict_names(b, rows, kP1A), "");

  // Player 1 B's X moves to A; player 2's X stays, on a controller of its own.
  const CaptureOutcome pad = finish_capture(b, rows, kP1A, {true, kPadX});
  EXPECT_EQ(b.buttons[0][0], (BindingPair{SDL_SCANCODE_Q, kPadX}));
  EXPECT_EQ(b.buttons[0][1].pad, 0);
  EXPECT_EQ(b.buttons[1][1].pad, kPadX);
  EXPECT_EQ(names(pad.lost), std::vector<std::string>{"Player 1 B"});
}

// Escape ends the capture as cancelled instead of binding the Escape key.
TEST(BindingRows, EscapeCancelsAndChangesNothing) {
  Bindings b = default_bindings();
  const CaptureOutcome outcome = finish_capture(b, binding_rows(false), kMenu, {false, SDL_SCANCODE_ESCAPE});
  EXPECT_EQ(outcome.end, CaptureEnd::cancelled);
  EXPECT_EQ(b.shortcuts[kShortcutMenu], default_bindings().shortcuts[kShortcutMenu]);
  EXPECT_EQ(capture_prompt(kMenu), "Press a key or controller button for Menu (Escape cancels)");
}

TEST(BindingRows, RestoringDefaultsKeepsThePlayersDevices) {
  Bindings b = default_bindings();
  b.buttons[1][7] = {0, 0};
  b.shortcuts[kShortcutSlot10] = {SDL_SCANCODE_Q, 0};
  b.source[1] = kSourceController;
  b.deadzone[0] = 55;
  // Only the buttons and shortcuts go back to their defaults. The input source and the deadzone
  // stay as they were.
  restore_default_bindings(b);
  EXPECT_EQ(b.buttons[1][7], default_bindings().buttons[1][7]);
  EXPECT_EQ(b.shortcuts[kShortcutSlot10], default_bindings().shortcuts[kShortcutSlot10]);
  EXPECT_EQ(b.source[1], kSourceController);
  EXPECT_EQ(b.deadzone[0], 55);
}

TEST(BindingRows, CapturedInputsFromEvents) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool taken;
    CapturedInput input;
  };
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_X;
  SDL_Event key_up = key_down(SDL_SCANCODE_Q, 0);
  key_up.type = SDL_KEYUP;
  // The expected axis codes fit 100 + 2 × axis, plus 1 for the positive direction: left trigger
  // (axis 4) pulled gives 109, and left X pushed negative gives 100. A push of 9000 is too small
  // to count.
  const Case cases[] = {
      {"a key press", key_down(SDL_SCANCODE_Q, 0), true, {false, SDL_SCANCODE_Q}},
      {"a held key's repeat", key_down(SDL_SCANCODE_Q, 1), false, {}},
      {"a key let go", key_up, false, {}},
      {"a controller button", button, true, {true, kPadX}},
      {"a trigger pulled", axis_motion(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000), true, {true, 100 + 2 * 4 + 1}},
      {"a stick pushed left", axis_motion(SDL_CONTROLLER_AXIS_LEFTX, -30000), true, {true, 100}},
      {"a stick barely moved", axis_motion(SDL_CONTROLLER_AXIS_LEFTX, 9000), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedInput input{};
    EXPECT_EQ(captured_input_from_event(c.event, input), c.taken);
    // A refused event leaves input unspecified, so only taken events have their fields checked.
    if (!c.taken) continue;
    EXPECT_EQ(input.pad, c.input.pad);
    EXPECT_EQ(input.code, c.input.code);
  }
}

}  // namespace
}  // namespace tw::test
