// The game options a build compiles in: the disk system's word lists and the console kind.
#include <gtest/gtest.h>

#include <string>

#include "fds/hle_words.h"
#include "run/build_options.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Words apply left to right, so a later word overrides an earlier one: "on, no-fast-load" sets
// both axes to 1, then sets fast_load back to 0. An axis stays -1 when no word touches it. Parsing
// stops at the first unknown word, so "fast-load" after "turbo" is never applied.
TEST(HleWords, ListsSetTheAxesInOrder) {
  struct Case {
    const char* text;
    int auto_swap, fast_load;
    const char* rest;  // null when every word is known
  } cases[] = {
      {"", -1, -1, nullptr},
      {"auto-swap", 1, -1, nullptr},
      {"FAST_LOAD", -1, 1, nullptr},
      {"all", 1, 1, nullptr},
      {"on, no-fast-load", 1, 0, nullptr},
      {"none+auto-swap", 1, 0, nullptr},
      {"off(\tfast-load", 0, 1, nullptr},
      {"(off)", -1, -1, "off)"},
      {"auto-swap turbo fast-load", 1, -1, "turbo fast-load"},
      {"autoswap", -1, -1, "autoswap"},
  };
  for (const Case& c : cases) {
    HleAxes axes;
    // The result is null when every word is known; otherwise it points into the text at the first
    // unknown word, for example "off)" in "(off)".
    const char* rest = fds_hle_words(c.text, axes);
    EXPECT_EQ(axes.auto_swap, c.auto_swap) << c.text;
    EXPECT_EQ(axes.fast_load, c.fast_load) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

// Each bad option prints one line naming the game.toml key it came from, and the check passes
// exactly when nothing is printed.
TEST(BuildOptions, AreCheckedUnderTheKeyThatMadeThem) {
  BuildRecord record{};
  struct Case {
    u8 console_kind;
    const char* hle_words;
    std::string message;
  } cases[] = {
      {2, "auto-swap, fast-load", ""},
      {0, nullptr, ""},
      {1, "fast-load warp", "game.toml [fds] hle: unknown word at 'warp'\n"},
      {3, nullptr, "game.toml: the build's default console kind 3 is not 0, 1 or 2\n"},
  };
  for (const Case& c : cases) {
    record.default_console_kind = c.console_kind;
    record.fds_hle_words = c.hle_words;
    bool passed = false;
    EXPECT_EQ(capture_text([&](std::FILE* err) { passed = check_build_options(&record, err); }), c.message);
    EXPECT_EQ(passed, c.message.empty());
  }
  record.default_console_kind = kConsoleFamicom;
  EXPECT_EQ(build_console_kind(&record), kConsoleFamicom);
  // A missing record passes the check and gives the default console kind.
  EXPECT_EQ(build_console_kind(nullptr), kConsoleDefault);
  EXPECT_TRUE(check_build_options(nullptr, stderr));
}

}  // namespace
}  // namespace tw::test
