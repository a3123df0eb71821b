// config.ini: reading its lines into the settings record, the text written back (a fresh file, or the
// old file with its unknown lines kept), and when the file on disk is written at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/settings_file.h"
#include "tests/test_support.h"

namespace tw {
namespace {

using test::read_text_file;
using test::temp_path;

// The record after reading `text` over the defaults, and the warnings printed.
struct Read {
  // Starts as a default-constructed record, so every key the text leaves out or refuses keeps its
  // default value.
  Settings record;
  std::string warnings;
};

// Every warning that read_settings_text prints goes to the captured stream and is prefixed with
// "c.ini" and the line number, so the expected warnings below are exact strings.
Read read_text(const std::string& text) {
  Read read;
  read.warnings = test::capture_text([&](std::FILE* out) { read_settings_text(read.record, text, "c.ini", out); });
  return read;
}

// Copies the characters byte for byte into the vector, so CR, NUL and any other byte reach the
// file unchanged.
void write_text(const std::string& path, const std::string& text) {
  test::write_file(path, std::vector<u8>(text.begin(), text.end()));
}

// A number outside its range is clamped to the nearer bound with a warning. Text that is not a
// plain decimal number ("3x", "0x5", empty) is refused and the default stays. A value too big for
// an int, such as 99999999999999999999, still counts as outside the range and takes 8 rather than
// being refused. Section and key names ignore case and surrounding spaces. A key in the wrong
// section, a line before any section, a line starting with # or ;, and a line without "=" are all
// dropped without a warning. A repeated key takes its last value.
TEST(SettingsFile, ValuesAreClampedOrRefused) {
  struct Case {
    const char* text;
    // A pointer to a member lets one table check a different int field of the record in each case.
    int Settings::*field;
    int value;
    // An empty string means the read must print nothing at all.
    const char* warning;  // empty: none
  };
  // The cases that keep the default expect window_scale 3, which is the fresh-file default shown
  // in FreshFileHasTheStandardForm.
  const Case cases[] = {
      {"[Display]\nWindowScale = 0\n", &Settings::window_scale, 1,
       "c.ini:2: WindowScale = 0 is outside 1..8 (took 1)\n"},
      {"[Display]\nWindowScale = 12\n", &Settings::window_scale, 8,
       "c.ini:2: WindowScale = 12 is outside 1..8 (took 8)\n"},
      {"[Display]\nWindowScale = -4\n", &Settings::window_scale, 1,
       "c.ini:2: WindowScale = -4 is outside 1..8 (took 1)\n"},
      {"[Display]\nWindowScale = 3x\n", &Settings::window_scale, 3,
       "c.ini:2: cannot read WindowScale = 3x (kept the default)\n"},
      {"[Display]\nWindowScale = 0x5\n", &Settings::window_scale, 3,
       "c.ini:2: cannot read WindowScale = 0x5 (kept the default)\n"},
      {"[Display]\nWindowScale =\n", &Settings::window_scale, 3,
       "c.ini:2: cannot read WindowScale =  (kept the default)\n"},
      {"[Display]\nWindowScale = 99999999999999999999\n", &Settings::window_scale, 8,
       "c.ini:2: WindowScale = 99999999999999999999 is outside 1..8 (took 8)\n"},
      {"[Display]\nFullscreen = 7\n", &Settings::fullscreen, 2, "c.ini:2: Fullscreen = 7 is outside 0..2 (took 2)\n"},
      {"[Audio]\nVolume = 150\n", &Settings::volume, 100, "c.ini:2: Volume = 150 is outside 0..100 (took 100)\n"},
      {"[Audio]\nVolume = -5\n", &Settings::volume, 0, "c.ini:2: Volume = -5 is outside 0..100 (took 0)\n"},
      {"[Audio]\nVolume = \t 40  \n", &Settings::volume, 40, ""},
      {"[Game]\nViewMode = 4\n", &Settings::view_mode, 4, ""},  // fit
      {"[Game]\nViewMode = 5\n", &Settings::view_mode, 4, "c.ini:2: ViewMode = 5 is outside 0..4 (took 4)\n"},
      {"[display]\nwindowscale = 5\n", &Settings::window_scale, 5, ""},
      {"  [DISPLAY]  \n  WINDOWSCALE=6\n", &Settings::window_scale, 6, ""},
      {"[Audio]\nWindowScale = 5\n", &Settings::window_scale, 3, ""},   // not a key of [Audio]
      {"WindowScale = 5\n", &Settings::window_scale, 3, ""},            // before any section
      {"[Display\nWindowScale = 5\n", &Settings::window_scale, 5, ""},  // the name ends at the line end
      {"[Display]\n# WindowScale = 5\n; WindowScale = 6\nWindowScale 7\n", &Settings::window_scale, 3, ""},
      {"[Display]\nWindowScale = 5\nWindowScale = 2\n", &Settings::window_scale, 2, ""},
  };
  // Each case reads its text into a fresh record, so no case sees another's values.
  for (const Case& c : cases) {
    const Read read = read_text(c.text);
    EXPECT_EQ(read.record.*c.field, c.value) << c.text;
    EXPECT_EQ(read.warnings, c.warning) << c.text;
  }
}

// Switch values ignore case ("off", "ON"), and a nonzero number such as VSync = 5 is taken as 1
// without a warning. A disk choice left empty means default (-1). A path keeps its inner space.
TEST(SettingsFile, SwitchesDiskChoicesAndTexts) {
  Read read = read_text(
      "[Zapper]\nMouse = off\n[FDS]\nAutoSwap =\nFastLoad = ON\n[Display]\nIntegerScale = 0\nVSync = 5\n"
      "HdPackDir = /packs/a b\n[Launcher]\nSkipLauncher = 1\n");
  EXPECT_EQ(read.record.zapper_mouse, 0);
  EXPECT_EQ(read.record.crosshair, 1);
  // Only the Zapper key that was actually present sets its flag. Crosshair was not given, so it
  // keeps its default of 1 and leaves its flag clear.
  EXPECT_EQ(read.record.zapper_flags, kZapperMouseSet);
  EXPECT_EQ(read.record.auto_swap, -1);
  EXPECT_EQ(read.record.fast_load, 1);
  EXPECT_EQ(read.record.integer_scale, 0);
  EXPECT_EQ(read.record.vsync, 1);
  EXPECT_STREQ(read.record.hd_pack_dir, "/packs/a b");
  EXPECT_EQ(read.record.skip_launcher, 1);
  EXPECT_EQ(read.warnings, "");
  // The default choice (-1) is written back as the word "default", under its explanatory comment.
  EXPECT_NE(settings_text(read.record, "")
                .find("[FDS]\n# on, off, or default (the game's own setting)\n"
                      "AutoSwap = default\nFastLoad = on\n"),
            std::string::npos);

  // "maybe" is refused, so Mouse sets no flag. AutoSwap refuses a number such as 2 outright
  // instead of clamping it.
  read = read_text("[Zapper]\nCrosshair = TRUE\nMouse = maybe\n[FDS]\nAutoSwap = 2\n");
  EXPECT_EQ(read.record.crosshair, 1);
  EXPECT_EQ(read.record.zapper_flags, kZapperCrosshairSet);
  EXPECT_EQ(read.warnings,
            "c.ini:3: cannot read Mouse = maybe (kept the default)\n"
            "c.ini:5: cannot read AutoSwap = 2 (kept the default)\n");
}

// A text value is taken whole or not at all. Up to 63 characters are accepted. Anything longer, or
// any value holding a control character, keeps whatever the field held before.
TEST(SettingsFile, TextsWithControlCharactersOrTooLongAreRefusedWhole) {
  const std::string longest(63, 'n');
  Read read = read_text("[Netplay]\nPlayerName = " + longest + "\n");
  EXPECT_EQ(std::string(read.record.player_name), longest);
  EXPECT_EQ(read.warnings, "");

  // The 64-character value is refused, so the field keeps "Ann" from the line before. The warning
  // still says "kept the default".
  read = read_text("[Netplay]\nPlayerName = Ann\nPlayerName = " + longest + "n\n");
  EXPECT_STREQ(read.record.player_name, "Ann");
  EXPECT_EQ(read.warnings, "c.ini:3: cannot read PlayerName: longer than 63 characters (kept the default)\n");

  // The literal is split after \x7f because a hex escape would otherwise swallow the following
  // '0'. ESC and DEL both count as control characters here.
  read = read_text(
      "[Netplay]\nPlayerName = A\x1b[2Jnn\n[Input]\nPlayer1Device = 03\x7f"
      "0\n");
  EXPECT_STREQ(read.record.player_name, "");
  EXPECT_STREQ(read.record.bindings.device[0], "");
  EXPECT_EQ(read.warnings,
            "c.ini:2: cannot read PlayerName: control character in the value (kept the default)\n"
            "c.ini:4: cannot read Player1Device: control character in the value (kept the default)\n");
}

// A line past the limit is skipped whole; its tail is not read as a line of its own.
TEST(SettingsFile, OverLongLineIsSkippedWhole) {
  // The padding alone is kMaxSettingsLine characters, so any line that adds text to it is over the
  // limit.
  const std::string padding(kMaxSettingsLine, ' ');
  // The WindowScale line is 13 characters of "WindowScale =", then kMaxSettingsLine − 14 spaces,
  // then "5". That totals exactly kMaxSettingsLine, the longest line still accepted.
  const Read read = read_text("[Display]\nLinearFilter = 1" + padding + "\nWindowScale =" + padding.substr(14) + "5\n" +
                              "VSync = 1" + padding + "\n");
  EXPECT_EQ(read.record.linear_filter, 0);
  EXPECT_EQ(read.record.window_scale, 5);  // exactly 1023 characters
  EXPECT_EQ(read.record.vsync, 0);
  EXPECT_EQ(read.warnings,
            "c.ini:2: line longer than 1023 characters, skipped\n"
            "c.ini:4: line longer than 1023 characters, skipped\n");
}

// In binding section names, the "Keyboard."/"Gamepad." prefix and "Player" must match case
// exactly, while "Shortcuts" may be in any case. Button key names and key values ignore case. A
// player number other than 1 or 2 drops the section.
TEST(SettingsFile, BindingSectionsAndKeys) {
  const Read read = read_text(
      "[Keyboard.Player1]\na = esc\nB = Space\n"
      "[keyboard.player1]\nstart = Q\n"   // the prefix is case-sensitive: ignored
      "[Keyboard.player1]\nselect = Q\n"  // so is Player
      "[Keyboard.Player12]\nup = Q\n"
      "[Gamepad.Player2]\na = A+Start\nright = leftx+\nleft = paddle9\n"
      "[Keyboard.SHORTCUTS]\nscreenshot = F5\nmenu = none\n"
      "[Gamepad.shortcuts]\nfast_forward = lefttrigger+\n"
      "[Input]\nPlayer2Source = 1\nplayer1source = 0\nPlayer1DEADZONE = 12\nPlayer2Device = 0300abcd\n");
  const Bindings& b = read.record.bindings;
  EXPECT_EQ(b.buttons[0][0].key, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(b.buttons[0][1].key, SDL_SCANCODE_SPACE);
  // Start keeps Return because the "[keyboard.player1]" section was ignored. Likewise select keeps
  // backslash from the ignored "[Keyboard.player1]" section.
  EXPECT_EQ(b.buttons[0][3].key, SDL_SCANCODE_RETURN);
  EXPECT_EQ(b.buttons[0][2].key, SDL_SCANCODE_BACKSLASH);
  EXPECT_EQ(b.buttons[0][4].key, SDL_SCANCODE_UP);
  // A controller combination is stored and named in lower case, whatever case the file used.
  EXPECT_EQ(pad_name(b.buttons[1][0].pad), "a+start");
  EXPECT_EQ(pad_name(b.buttons[1][7].pad), "leftx+");
  EXPECT_EQ(pad_name(b.buttons[1][6].pad), "dpleft");
  EXPECT_EQ(b.shortcuts[kShortcutScreenshot].key, SDL_SCANCODE_F5);
  // "none" clears the binding to key 0.
  EXPECT_EQ(b.shortcuts[kShortcutMenu].key, 0);
  EXPECT_EQ(pad_name(b.shortcuts[kShortcutFastForward].pad), "lefttrigger+");
  // Player2Source = 1 is read, but "player1source" does not match because of the case of "Player".
  // Source[0] therefore stays at its default, which is also the keyboard.
  EXPECT_EQ(b.source[1], kSourceKeyboard);
  EXPECT_EQ(b.source[0], kSourceKeyboard);  // "Player" must be written as it is
  // Once "Player" matches exactly, the rest of the key ignores case, so "DEADZONE" is read.
  EXPECT_EQ(b.deadzone[0], 12);
  EXPECT_STREQ(b.device[1], "0300abcd");
  EXPECT_EQ(read.warnings, "c.ini:13: cannot read left = paddle9 (kept the default)\n");
}

// A record unlike the defaults in every field.
Settings changed_settings() {
  // Starts from the defaults and changes each field, so a round trip of this record checks every
  // key's writer and reader.
  Settings s;
  s.window_scale = 5;
  s.fullscreen = 2;
  s.integer_scale = 0;
  s.linear_filter = 1;
  s.vsync = 1;
  s.audio_enabled = 0;
  s.volume = 35;
  s.skip_launcher = 1;
  std::strcpy(s.player_name, "Player One");
  s.view_mode = 2;
  s.zapper_mouse = 0;
  s.crosshair = 0;
  s.hd_pack_enabled = 0;
  std::strcpy(s.hd_pack_dir, "/home/p/hd packs");
  s.auto_swap = 1;
  s.fast_load = 0;
  std::strcpy(s.bios, "/roms/disksys.rom");
  Bindings& b = s.bindings;
  b.source[0] = kSourceController;
  b.source[1] = kSourceNone;
  std::strcpy(b.device[0], "030000005e0400008e02000014010000");
  b.deadzone[0] = 0;
  b.deadzone[1] = 100;
  for (int p = 0; p < kPlayers; ++p)
    for (int i = 0; i < kPadButtons; ++i)
      b.buttons[p][i] = {SDL_SCANCODE_A + p * 8 + i, i % 2 ? 1001 + (1 << i) + (1 << 9) : 100 + i};
  // Each shortcut gets a distinct keypad key and pad code 1 + i.
  for (int i = 0; i < kShortcutCount; ++i) b.shortcuts[i] = {SDL_SCANCODE_KP_1 + i, 1 + i};
  s.rewind_enabled = 0;
  s.rewind_interval = 12;
  s.rewind_budget_mib = 256;
  s.run_ahead = 3;
  s.wide_compose = 0;
  return s;
}

// Both the default record and the fully changed one must survive writing then reading with no
// warnings and no field lost.
TEST(SettingsFile, WrittenFilesReadBackToTheSameRecord) {
  const Settings records[] = {Settings{}, changed_settings()};
  for (const Settings& record : records) {
    const std::string text = settings_text(record, "");
    const Read read = read_text(text);
    EXPECT_EQ(read.warnings, "");
    EXPECT_FALSE(settings_differ(read.record, record));
    // Writing what was read gives back the same text, so the written form is a fixed point.
    EXPECT_EQ(settings_text(read.record, ""), text);
    EXPECT_EQ(settings_text(read.record, text), text);  // rewriting a file of ours changes nothing
  }
  // The two records do differ, so the settings_differ checks above are not passing trivially.
  EXPECT_TRUE(settings_differ(Settings{}, changed_settings()));
}

TEST(SettingsFile, FreshFileHasTheStandardForm) {
  const std::string text = settings_text(Settings{}, "");
  // rfind with position 0 can only match at the start, so this is a prefix check. A fresh file
  // starts with the two header comment lines and then the sections in this order.
  EXPECT_EQ(text.rfind("# Tarnowick cycle-backend settings: the launcher, the in-game menu and the\n"
                       "# window write this file. Keys are SDL key and controller names.\n"
                       "[Display]\nWindowScale = 3\nFullscreen = 0\nIntegerScale = 1\nLinearFilter = 0\nVSync = 0\n"
                       "# the wide view modes show the game's world beside the picture where the game keeps it, "
                       "bars elsewhere\nWideCompose = 1\n"
                       "HdPackEnabled = 1\nHdPackDir = \n[Audio]\nEnabled = 1\nVolume = 100\n[Input]\n"
                       "Player1Source = 1\nPlayer1Device = \nPlayer1Deadzone = 30\n"
                       "Player2Source = 1\nPlayer2Device = \nPlayer2Deadzone = 30\n"
                       "[Launcher]\nSkipLauncher = 0\n[Netplay]\nPlayerName = \n[Zapper]\nMouse = 1\nCrosshair = 1\n"
                       "# the controller port a Zapper is plugged into in the window (2 for light-gun games), 0 none\n"
                       "Port = 0\n"
                       "[FDS]\n# on, off, or default (the game's own setting)\nAutoSwap = default\nFastLoad = default\n"
                       "# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it\n"
                       "Bios = \n[Keyboard.Player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\n"
                       "left = Left\nright = Right\n[Gamepad.Player1]\na = a\nb = x\nselect = back\nstart = start\n"
                       "up = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n[Keyboard.Player2]\na = G\nb = F\n"
                       "select = T\nstart = Y\nup = I\ndown = K\nleft = J\nright = L\n",
                       0),
            0u)
      << text;
  // The shortcut sections, [Game] and [Rewind] follow somewhere after the prefix checked above.
  EXPECT_NE(text.find("[Keyboard.Shortcuts]\ndisk = D\nmenu = Escape\nfast_forward = Tab\nscreenshot = F12\n"
                      "fullscreen = F11\nsave_state = F8\nload_state = F9\nrewind = R\npause = P\nframe_advance = N\n"
                      "slot_1 = 1\nslot_2 = 2\nslot_3 = 3\nslot_4 = 4\nslot_5 = 5\nslot_6 = 6\nslot_7 = 7\nslot_8 = 8\n"
                      "slot_9 = 9\nslot_10 = 0\n[Gamepad.Shortcuts]\n"
                      "disk = leftshoulder\nmenu = rightshoulder\nfast_forward = righttrigger+\nscreenshot = none\n"
                      "fullscreen = none\nsave_state = none\nload_state = none\nrewind = lefttrigger+\npause = none\n"
                      "frame_advance = none\nslot_1 = none\nslot_2 = none\nslot_3 = none\nslot_4 = none\n"
                      "slot_5 = none\nslot_6 = none\nslot_7 = none\nslot_8 = none\nslot_9 = none\n"
                      "slot_10 = none\n[Game]\n"
                      "ViewMode = 0\n[Rewind]\n# rewind (hold the rewind shortcut) and run-ahead (0..4 frames; hides "
                      "the game's input lag)\nEnabled = 1\nInterval = 4\nBudgetMiB = 64\nRunAhead = 0\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.back(), '\n');
}

// What another program put in the file stays where it was: comments, other sections, other keys.
TEST(SettingsFile, RewriteKeepsWhatThisSystemDoesNotKnow) {
  // The file mixes CRLF and LF lines, holds an unknown key with a trailing comment, and has an
  // unknown section. It also has a lowercase-prefixed binding section and a second [Display]
  // section.
  const std::string original =
      "; written by hand\r\n"
      "[display]\r\n"
      "windowscale=2\r\n"
      "Shader = crt   # launcher only\r\n"
      "\r\n"
      "# audio next\r\n"
      "[Audio]\n"
      "Volume = 80\n"
      "[Launcher.Recent]\n"
      "1 = /roms/a.nes\n"
      "WindowScale = 9\n"
      "[keyboard.player1]\n"
      "a = Q\n"
      "[Display]\n"
      "VSync = 1\n"
      "a line without equals sign\n";
  // The second [Display] section is read too, so vsync comes from it.
  Settings record = read_text(original).record;
  EXPECT_EQ(record.window_scale, 2);
  EXPECT_EQ(record.vsync, 1);
  record.window_scale = 4;
  record.volume = 10;
  const std::string text = settings_text(record, original);
  // On a rewrite the CRs are dropped and known keys keep their spelling but get " = " spacing.
  // Unknown lines stay verbatim. Keys missing from a section are added after its last key line,
  // ahead of the blank and comment lines before the next header. Sections the file lacks are added
  // after everything kept.
  EXPECT_EQ(text.rfind("; written by hand\n[display]\nwindowscale = 4\nShader = crt   # launcher only\n"
                       "Fullscreen = 0\nIntegerScale = 1\nLinearFilter = 0\n"
                       "# the wide view modes show the game's world beside the picture where the game keeps it, "
                       "bars elsewhere\nWideCompose = 1\nHdPackEnabled = 1\nHdPackDir = \n\n"
                       "# audio next\n[Audio]\nVolume = 10\nEnabled = 1\n[Launcher.Recent]\n1 = /roms/a.nes\n"
                       "WindowScale = 9\n[keyboard.player1]\na = Q\n[Display]\nVSync = 1\n"
                       "a line without equals sign\n[Input]\nPlayer1Source = 1\n",
                       0),
            0u)
      << text;
  // The ignored lowercase section stays as it was, and the real Player1 section is written as a
  // new one.
  EXPECT_NE(text.find("\n[Keyboard.Player1]\na = Z\n"), std::string::npos) << text;
  // Rewriting an existing file adds no fresh-file header.
  EXPECT_EQ(text.find("# Tarnowick"), std::string::npos);
  const Read read = read_text(text);
  EXPECT_FALSE(settings_differ(read.record, record));
  EXPECT_EQ(read.warnings, "");
}

// Saving twice writes what the first save wrote, whatever line ends the old file had: every carriage
// return before a line end goes with it, so the kept lines and what they mean settle at once.
TEST(SettingsFile, RewriteOfARewriteIsTheSame) {
  using namespace std::string_literals;
  // As in OverLongLineIsSkippedWhole, "WindowScale =" plus this padding plus "5" is exactly
  // kMaxSettingsLine characters. The CRs after it do not count toward the limit.
  const std::string padding(kMaxSettingsLine - 14, ' ');
  // A CR run with no newline still ends the line and becomes "\n". A CR inside a line is kept. A
  // NUL byte, kept through the s literal, survives as part of an unknown line.
  struct Case {
    std::string original;
    std::string kept;  // how the rewrite starts
    int window_scale;  // as the original reads
  } cases[] = {
      {"\r\r", "\n", 3},
      {"[Display]\r\r\nWindowScale=2\r\r\nShader = crt\r\r\n", "[Display]\nWindowScale = 2\nShader = crt\n", 2},
      {"[Display]\r\nShader\r= crt\r\r\r", "[Display]\nShader\r= crt\n", 3},
      {"[Display]\r\r\n\0Name = x\r\r\n"s, "[Display]\n\0Name = x\n"s, 3},
      {"[Display]\nWindowScale =" + padding + "5\r\r\n", "[Display]\nWindowScale = 5\n", 5},  // 1023 characters
  };
  // The check applies whatever line ends the original had. Once rewritten, both the text and the
  // record it reads back must be settled.
  for (const Case& c : cases) {
    const Settings record = read_text(c.original).record;
    EXPECT_EQ(record.window_scale, c.window_scale);
    const std::string once = settings_text(record, c.original);
    EXPECT_EQ(once.rfind(c.kept, 0), 0u) << once;
    const Read again = read_text(once);
    EXPECT_FALSE(settings_differ(again.record, record)) << once;
    EXPECT_EQ(settings_text(again.record, once), once);
  }
}

class SettingsFileOnDisk : public ::testing::Test {
 protected:
  // The file and the shared settings record are closed and reset after each test, so no test
  // starts with another's open file or changed values.
  void TearDown() override {
    close_settings_file();
    reset_settings();
  }

  // Each test gets its own folder, named after the test and created on demand, so files from
  // different tests never meet.
  std::string path(const std::string& name) {
    const std::string folder =
        temp_path("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
  }

  // The on-disk functions print their warnings to stderr rather than to a stream the caller
  // passes, so the test captures stderr instead.
  static std::string stderr_of(const std::function<void()>& act) {
    testing::internal::CaptureStderr();
    act();
    return testing::internal::GetCapturedStderr();
  }
};

// A missing file counts as known and is written at once, byte for byte the fresh text of the
// defaults.
TEST_F(SettingsFileOnDisk, MissingFileIsWrittenAtOnceWithTheDefaults) {
  const std::string config = path("config.ini");
  EXPECT_TRUE(open_settings_file(config));
  EXPECT_TRUE(settings_file_known());
  EXPECT_EQ(read_text_file(config), settings_text(Settings{}, ""));
}

TEST_F(SettingsFileOnDisk, FileIsRewrittenOnlyWhenASettingChangedAndKeepsItsMode) {
  const std::string config = path("config.ini");
  const std::string original = "# mine\n[Display]\nWindowScale = 3x\n[Mine]\nkey = value\n";
  write_text(config, original);
  // The mode is set before opening, so the check after the rewrite shows the rewrite kept it.
  chmod(config.c_str(), 0640);
  std::string warnings = stderr_of([&] { EXPECT_TRUE(open_settings_file(config)); });
  EXPECT_EQ(warnings, config + ":3: cannot read WindowScale = 3x (kept the default)\n");
  // The record equals what was read, so nothing is written and the "3x" line survives.
  EXPECT_TRUE(save_settings());
  EXPECT_EQ(read_text_file(config), original);  // nothing changed: the file stays as it was

  // Changing the shared record is what makes the next save write. The rewrite also replaces "3x"
  // with the record's 3.
  settings.fullscreen = 1;
  EXPECT_TRUE(save_settings());
  const std::string rewritten = read_text_file(config);
  EXPECT_EQ(rewritten.rfind("# mine\n[Display]\nWindowScale = 3\nFullscreen = 1\n", 0), 0u) << rewritten;
  EXPECT_NE(rewritten.find("[Mine]\nkey = value\n"), std::string::npos) << rewritten;
  struct stat info {};
  ASSERT_EQ(stat(config.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // The file is changed on disk, not in the record. A save compares the record with what it last
  // wrote, not with the disk, so the outside edit stays.
  write_text(config, "changed behind our back\n");
  EXPECT_TRUE(save_settings());  // nothing changed since the last write
  EXPECT_EQ(read_text_file(config), "changed behind our back\n");
}

// A file that is there but cannot be read is the player's; writing the defaults over it would lose it.
TEST_F(SettingsFileOnDisk, UnreadableFileIsNeverReplaced) {
  // A folder, a FIFO and an oversized file must each be refused. Open returns false and the
  // defaults stay in use.
  const std::string folder = path("a-folder");
  std::filesystem::create_directories(folder);
  const std::string fifo = path("a-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = path("large.ini");
  // 2u << 20 is 2097152 bytes of '#', after the 26-byte header "[Display]\nWindowScale = 2\n".
  // That makes a file of 2097178 bytes.
  write_text(large, "[Display]\nWindowScale = 2\n" + std::string(2u << 20, '#'));
  for (const std::string& config : {folder, fifo, large}) {
    const std::string warnings = stderr_of([&] { EXPECT_FALSE(open_settings_file(config)); });
    EXPECT_EQ(warnings.rfind("cannot read the settings file " + config + ": ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find(" (running with the defaults; the file is left as it is)\n"), std::string::npos);
    // Window_scale is still the default 3 for the large file too, so nothing of a refused file is
    // read.
    EXPECT_EQ(settings.window_scale, 3);
    // Even after a change, save reports success yet writes nothing over a refused file, as the
    // checks after the loop show.
    settings.fullscreen = 1;
    EXPECT_TRUE(save_settings());
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(std::filesystem::file_size(large), (2u << 20) + 26);
}

// keybinds.ini beside the program still gives the Zapper options that config.ini does not set.
TEST_F(SettingsFileOnDisk, ZapperOptionsFallBackToKeybindsBesideTheProgram) {
  // /proc/self/exe gives the running program's own path, whose folder holds the default
  // config.ini.
  const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(default_config_path(), folder + "/config.ini");
  const std::string keybinds = folder + "/keybinds.ini";
  // The test writes keybinds.ini beside the program, so it stops if one already exists rather than
  // overwrite it.
  ASSERT_FALSE(std::filesystem::exists(keybinds));
  write_text(keybinds, "[Zapper]\nMouse = off\nCrosshair = off\n[Display]\nWindowScale = 7\n");
  const std::string config = path("config.ini");
  write_text(config, "[Zapper]\nCrosshair = on\n");
  EXPECT_TRUE(open_settings_file(config));
  // The file is removed straight after opening, so the values below were taken during open.
  std::filesystem::remove(keybinds);
  // Mouse comes from keybinds.ini because config.ini does not set it. Crosshair comes from
  // config.ini, which wins, and WindowScale from keybinds.ini is ignored.
  EXPECT_EQ(settings.zapper_mouse, 0);
  EXPECT_EQ(settings.crosshair, 1);
  EXPECT_EQ(settings.window_scale, 3);
  // Values taken over from keybinds.ini do not count as a change, so this save writes nothing.
  EXPECT_TRUE(save_settings());
  EXPECT_EQ(read_text_file(config), "[Zapper]\nCrosshair = on\n");  // taken over, not a change
}

// A missing folder makes the first write fail. Open still returns true, since the file was missing
// rather than unreadable.
TEST_F(SettingsFileOnDisk, WriteThatFailsSaysSoAndKeepsGoing) {
  const std::string config = path("no-such-folder") + "/config.ini";
  const std::string warnings = stderr_of([&] { EXPECT_TRUE(open_settings_file(config)); });
  EXPECT_EQ(warnings, "cannot write the settings file " + config + "\n");
  // No setting changed, yet save tries the write again and reports the failure. A file that was
  // never written stays due for a write.
  const std::string again = stderr_of([&] { EXPECT_FALSE(save_settings()); });
  EXPECT_EQ(again, "cannot write the settings file " + config + "\n");
}

}  // namespace
}  // namespace tw
