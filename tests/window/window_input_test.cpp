// Input in real window runs, driven from this process: the virtual-pad script, controllers plugged in
// and out during a run, the shortcuts from their keys (synthetic SDL key events through the timed
// holds) and what reaches the console's controller ports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/window_run.h"
#include "frontend/input_holds.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/window.h"
#include "frontend/window_audio.h"
#include "frontend/window_state.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "run/headless.h"
#include "run/options.h"
#include "tests/test_support.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

constexpr u8 kA = 0x80, kB = 0x40, kStart = 0x10, kUp = 0x08, kDown = 0x04, kLeft = 0x02;

// Once per frame, after the vertical blank begins, reads both controller ports into RAM $10 and $11
// (the first bit read ends in bit 7).
const std::vector<u8> kPortReader = {
    0x2C, 0x02, 0x20, 0x10, 0xFB,  // wait for the vertical blank
    0xA9, 0x01, 0x8D, 0x16, 0x40,  // strobe
    0xA9, 0x00, 0x8D, 0x16, 0x40, 0xA2, 0x08, 0xAD, 0x16, 0x40, 0x4A,
    0x26, 0x10, 0xCA, 0xD0, 0xF7,                                      // 8 x: $4016 bit 0 into $10
    0xA2, 0x08, 0xAD, 0x17, 0x40, 0x4A, 0x26, 0x11, 0xCA, 0xD0, 0xF7,  // 8 x: $4017 bit 0 into $11
    0x4C, 0x00, 0xC0,
};

const std::string& port_reader_image() {
  static const std::string path = [] {
    const std::string p = temp_path("port-reader.nes");
    write_file(p, make_ines_image(0, 1, 1, kPortReader));
    return p;
  }();
  return path;
}

// Holds that a test places are always valid.
void press(int scancode, int passes) { EXPECT_TRUE(hold_key(scancode, passes)) << scancode; }
void press_action(int action, int passes) { EXPECT_TRUE(hold_action(action, passes)) << action; }

std::string write_text(const std::string& name, const std::string& text) {
  const std::string path = temp_path(name);
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  return path;
}

// What the loop saw before each frame: the pads the bindings gave, and the port bytes the program
// read in the frame before.
struct FrameSeen {
  u8 pads[2];
  u8 ram_ports[2];
};

// A window run of the port reader from power-on, hidden; `act` runs before each frame and may
// place holds or plug controllers. Returns the exit code; standard output lands in `out`.
class WindowInputRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(start_test_rom(port_reader_image())); }
  void TearDown() override {
    close_settings_file();
    reset_settings();
    act = nullptr;
  }

  int run(WindowOptions options) {
    options.title = "input test";
    options.image_path = port_reader_image();
    options.hidden = true;
    options.script_pads = see_frame;
    current = this;
    testing::internal::CaptureStdout();
    const int code = run_window(options);
    out = testing::internal::GetCapturedStdout();
    current = nullptr;
    return code;
  }

  static WindowOptions limited(long frames, bool uncapped = true) {
    WindowOptions options;
    options.exit_after = frames;
    options.uncapped = uncapped;
    return options;
  }

  std::function<void(i32 frame_number)> act;
  std::map<i32, FrameSeen> seen;
  std::vector<i32> frame_order;
  std::string out;

 private:
  static inline WindowInputRun* current = nullptr;

  static void see_frame(i32 frame_number, u8 pads[2]) {
    current->seen[frame_number] = {{pads[0], pads[1]}, {hw.ram[0x10], hw.ram[0x11]}};
    current->frame_order.push_back(frame_number);
    if (current->act) current->act(frame_number);
  }
};

TEST_F(WindowInputRun, VirtualPadScriptPressesTheButtonsTheProgramReads) {
  const std::string script = write_text("pad.txt",
                                        "# a, b (x) and the left stick pushed left\n"
                                        "5 a x leftx-\n"
                                        "  20\tstart+dpup\n"
                                        "\n"
                                        "25 - a\n"
                                        "28 dpdown\n");
  WindowOptions options = limited(32);
  options.virtual_pad = script;
  ASSERT_EQ(run(options), 0) << out;
  EXPECT_NE(out.find("[cyc input] virtual controller attached (4 steps)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[cyc input] controller 0: Tarnowick virtual controller ("), std::string::npos) << out;
  for (const char* step : {"f=5 virtual controller step 1", "f=20 virtual controller step 2",
                           "f=25 virtual controller step 3", "f=28 virtual controller step 4"})
    EXPECT_NE(out.find(std::string("[cyc input] ") + step + "\n"), std::string::npos) << step << "\n" << out;
  // A step is read in the pass that applies it; the program reads the port in the next frame.
  const std::pair<i32, u8> pads[] = {
      {4, 0},      {5, kA | kB | kLeft}, {19, kA | kB | kLeft}, {20, kStart | kUp}, {24, kStart | kUp}, {25, 0},
      {28, kDown}, {31, kDown}};
  for (const auto& [frame_number, pad] : pads) {
    EXPECT_EQ(seen[frame_number].pads[0], pad) << frame_number;
    EXPECT_EQ(seen[frame_number].pads[1], 0) << frame_number;
  }
  EXPECT_EQ(seen[10].ram_ports[0], kA | kB | kLeft);
  EXPECT_EQ(seen[24].ram_ports[0], kStart | kUp);
  EXPECT_EQ(hw.ram[0x10], kDown);
}

TEST_F(WindowInputRun, ScriptThatCannotBePlayedEndsTheRunBeforeTheWindowOpens) {
  const std::string bogus = write_text("bogus.txt", "5 a\n10 a+jump\n");
  const std::string backwards = write_text("backwards.txt", "10 a\n5 b\n");
  const std::string long_line = write_text("long.txt", "5 a" + std::string(300, ' ') + "\n6 bogus\n");
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {bogus, bogus + ": unknown controller input a+jump\n"},
      {backwards, backwards + ":2: frame 5 comes after frame 10\n"},
      {long_line,
       long_line + ":1: line longer than 255 characters, skipped\n" + long_line + ": unknown controller input bogus\n"},
      {temp_path("missing.txt"), "cannot read " + temp_path("missing.txt") + "\n"},
  };
  for (const Case& c : cases) {
    WindowOptions options = limited(5);
    options.virtual_pad = c.script;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(options), 2) << c.script;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(seen.empty());
  }
}

// SDL's virtual joysticks stand in for controllers plugged in and pulled out during the run.
struct PluggedController {
  SDL_Joystick* joystick = nullptr;

  void plug(const char* name, SDL_GameControllerButton held) {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = 6;
    description.nbuttons = 21;
    description.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&description);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joystick, held, SDL_PRESSED);
  }

  void pull() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
};

TEST_F(WindowInputRun, ControllersPluggedInAndOutMoveBetweenThePlayers) {
  PluggedController first, second;
  act = [&](i32 frame_number) {
    if (frame_number == 5) first.plug("first pad", SDL_CONTROLLER_BUTTON_A);
    if (frame_number == 15) second.plug("second pad", SDL_CONTROLLER_BUTTON_X);
    if (frame_number == 25) first.pull();
  };
  ASSERT_EQ(run(limited(40)), 0) << out;
  EXPECT_EQ(game_window.frame_number, 40);
  // Player 1 plays on the keyboard and the first controller, player 2 on the next one.
  const std::pair<i32, std::pair<u8, u8>> pads[] = {
      {4, {0, 0}}, {10, {kA, 0}}, {20, {kA, kB}}, {30, {kB, 0}}, {39, {kB, 0}}};
  for (const auto& [frame_number, pad] : pads) {
    EXPECT_EQ(seen[frame_number].pads[0], pad.first) << frame_number;
    EXPECT_EQ(seen[frame_number].pads[1], pad.second) << frame_number;
  }
  EXPECT_EQ(seen[22].ram_ports[1], kB);
  EXPECT_EQ(hw.ram[0x10], kB);
  EXPECT_EQ(hw.ram[0x11], 0);
  const size_t first_listed = out.find("[cyc input] controller 0: first pad (");
  const size_t both_listed = out.find("[cyc input] controller 1: second pad (");
  const size_t second_moved = out.find("[cyc input] controller 0: second pad (");
  EXPECT_NE(first_listed, std::string::npos) << out;
  EXPECT_NE(both_listed, std::string::npos) << out;
  EXPECT_NE(second_moved, std::string::npos) << out;
  EXPECT_LT(first_listed, both_listed);
  EXPECT_LT(both_listed, second_moved);
}

TEST_F(WindowInputRun, HeldKeysAndActionsReachThePads) {
  act = [&](i32 frame_number) {
    if (frame_number == 5) {
      press(SDL_SCANCODE_Z, 6);  // a
      press(SDL_SCANCODE_DOWN, 6);
    }
    if (frame_number == 15) press_action(8 + 3, 4);  // player 2's start
    if (frame_number == 20) {
      EXPECT_FALSE(hold_key(SDL_SCANCODE_Z, 0));
      EXPECT_FALSE(hold_key(SDL_SCANCODE_Z, kMaxHoldPasses + 1));
      EXPECT_FALSE(hold_key(512, 5));
      EXPECT_FALSE(hold_action(kHoldActions, 5));
      EXPECT_FALSE(hold_virtual_button(0, 5));  // no virtual controller in this run
    }
  };
  ASSERT_EQ(run(limited(25)), 0) << out;
  // A hold of N passes reads down in the N - 1 passes after the one that placed it.
  EXPECT_EQ(seen[5].pads[0], 0);
  EXPECT_EQ(seen[6].pads[0], kA | kDown);
  EXPECT_EQ(seen[10].pads[0], kA | kDown);
  EXPECT_EQ(seen[11].pads[0], 0);
  EXPECT_EQ(seen[9].ram_ports[0], kA | kDown);
  EXPECT_EQ(seen[16].pads[1], kStart);
  EXPECT_EQ(seen[18].pads[1], kStart);
  EXPECT_EQ(seen[19].pads[1], 0);
  EXPECT_EQ(seen[18].ram_ports[1], kStart);
}

// The test process works in a folder of its own while the screenshot shortcut writes there.
class ShortcutRun : public WindowInputRun {
 protected:
  void SetUp() override {
    WindowInputRun::SetUp();
    folder = temp_path(std::string("shortcuts-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    old_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    std::filesystem::current_path(old_folder);
    WindowInputRun::TearDown();
  }

  std::string folder;
  std::filesystem::path old_folder;
};

TEST_F(ShortcutRun, ScreenshotFromItsKeyItsActionOrTheKeyTheSettingsFileGives) {
  struct Case {
    const char* what;
    const char* config;  // nullptr: no settings file
    int key;             // -1: the action is held instead
    bool shot;
  };
  const Case cases[] = {
      {"default key", nullptr, SDL_SCANCODE_F12, true},
      {"action hold", nullptr, -1, true},
      {"rebound key", "[Keyboard.Shortcuts]\nscreenshot = F5\n", SDL_SCANCODE_F5, true},
      {"old key after rebinding", "[Keyboard.Shortcuts]\nscreenshot = F5\n", SDL_SCANCODE_F12, false},
      {"key taken from player 1", "[Keyboard.Shortcuts]\nscreenshot = Z\n", SDL_SCANCODE_Z, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(start_test_rom(port_reader_image()));  // each run from power-on
    std::filesystem::remove("cyc_shot_0000.png");
    if (c.config) {
      ASSERT_TRUE(open_settings_file(write_text("shot.ini", c.config)));
    }
    act = [&](i32 frame_number) {
      if (frame_number != 5) return;
      if (c.key >= 0) press(c.key, 5);
      if (c.key < 0) press_action(16 + 3, 5);
    };
    seen.clear();
    ASSERT_EQ(run(limited(12)), 0) << c.what << "\n" << out;
    EXPECT_EQ(out.find("saved cyc_shot_0000.png\n") != std::string::npos, c.shot) << c.what << "\n" << out;
    EXPECT_EQ(std::filesystem::exists("cyc_shot_0000.png"), c.shot) << c.what;
    EXPECT_FALSE(std::filesystem::exists("cyc_shot_0001.png")) << c.what;  // held for 4 passes, one picture
    EXPECT_EQ(seen[7].pads[0], 0) << c.what;
    close_settings_file();
  }
}

TEST_F(ShortcutRun, FullscreenTogglesAndIsSavedAtOnce) {
  const std::string config = write_text("full.ini", "# mine\n[Display]\nVSync = 0\n");
  ASSERT_TRUE(open_settings_file(config));
  Uint32 flags_while_full = 0;
  act = [&](i32 frame_number) {
    if (frame_number == 5 || frame_number == 15) press(SDL_SCANCODE_F11, 3);
    if (frame_number == 10) {
      flags_while_full = SDL_GetWindowFlags(game_window.window);
      EXPECT_NE(read_text_file(config).find("\nFullscreen = 1\n"), std::string::npos);
    }
  };
  ASSERT_EQ(run(limited(20)), 0) << out;
  EXPECT_EQ(flags_while_full & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(settings.fullscreen, 0);
  const std::string saved = read_text_file(config);
  EXPECT_EQ(saved.rfind("# mine\n[Display]\nVSync = 0\nWindowScale = 3\nFullscreen = 0\n", 0), 0u) << saved;
}

TEST_F(ShortcutRun, FastForwardDropsTheSoundWhileHeld) {
  std::map<i32, u64> queued, drained;
  bool sound = true;
  act = [&](i32 frame_number) {
    sound = sound && window_audio.device != 0;
    queued[frame_number] = window_audio.queued;
    drained[frame_number] = window_audio.drained;
    if (frame_number == 10) press(SDL_SCANCODE_TAB, 12);
  };
  ASSERT_EQ(run(limited(30, false)), 0) << out;
  ASSERT_TRUE(sound);
  EXPECT_GT(queued[10], queued[5]);
  EXPECT_EQ(queued[21], queued[11]);  // fast from the pass of frame 11 to that of frame 21
  EXPECT_GT(drained[21], drained[11]);
  EXPECT_GT(queued[29], queued[22]);
}

TEST_F(ShortcutRun, SaveAndLoadStateReturnToTheSavedFrame) {
  std::string slot;
  ASSERT_TRUE(default_save_path(port_reader_image(), "cycstate", slot));
  std::filesystem::remove(slot);
  act = [&](i32 frame_number) {
    if (frame_number == 3) press(SDL_SCANCODE_F9, 2);  // nothing saved yet
    if (frame_number == 10) press(SDL_SCANCODE_F8, 2);
    if (frame_number == 20 && frame_order.size() < 25) press(SDL_SCANCODE_F9, 2);  // once
  };
  ASSERT_EQ(run(limited(25)), 0) << out;
  EXPECT_NE(out.find("[cyc state] f=4 STATE NOT LOADED: Slot 1 is empty\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[cyc state] f=11 STATE SAVED: Slot 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[cyc state] f=21 STATE LOADED: Slot 1\n"), std::string::npos) << out;
  const auto loaded = std::find(frame_order.begin(), frame_order.end(), 20);
  ASSERT_NE(loaded, frame_order.end());
  EXPECT_EQ(*(loaded + 1), 11);  // the loaded state continues at the frame it was saved at
  EXPECT_EQ(frame_order.back(), 24);
  EXPECT_TRUE(std::filesystem::exists(slot));
  std::filesystem::remove(slot);
  std::string record;
  ASSERT_TRUE(default_save_path(port_reader_image(), "cycslot", record));
  EXPECT_TRUE(std::filesystem::exists(record));
  std::filesystem::remove(record);
}

// The --window-input script replaces what the bindings give, as --input does in a headless run.
TEST_F(ShortcutRun, WindowInputScriptSetsBothPorts) {
  Options options;
  options.image_path = port_reader_image();
  options.window_input = write_text("in.txt", "# both ports\n1 1:A+START\n1 2:b\n8 -\n");
  options.config = write_text("window-input.ini", "");
  options.hidden = options.uncapped = true;
  options.exit_after = 6;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_window_program(options, SavePaths{}), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("input: 3 steps, 0 disk events from " + options.window_input + "\n"), std::string::npos) << out;
  EXPECT_EQ(hw.ram[0x10], kA | kStart);
  EXPECT_EQ(hw.ram[0x11], kB);

  options.window_input = write_text("in-disk.txt", "3 DISK_EJECT\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_window_program(options, SavePaths{}), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), options.window_input + ": disk commands need a disk image\n");
}

}  // namespace
}  // namespace tw::test
