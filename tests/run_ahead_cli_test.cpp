// --run-ahead through the real program: the real timeline is untouched, and what is presented leads
// it by the frames asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/numbered_path.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Capture files are compared byte for byte, so the text read is turned back into bytes.
std::vector<u8> file_bytes(const std::string& path) {
  const std::string text = read_text_file(path);
  return {text.begin(), text.end()};
}

struct AheadCase {
  std::string image;
  int frames_ahead;
  std::vector<long> still_input;  // frames t whose input stays the same up to t + frames_ahead
};

TEST(RunAheadCli, HashLinesStayAndCapturesLead) {
  const std::string script = temp_path("ahead.input");
  // The script is "0 -", "30 RIGHT", "90 A+LEFT", "120 -", so the input changes only on frames 0,
  // 30, 90 and 120; every still_input frame t, plus its frames_ahead, stays clear of these.
  write_file(script, {'0', ' ', '-', '\n', '3', '0', ' ', 'R',  'I', 'G', 'H', 'T', '\n', '9', '0',
                      ' ', 'A', '+', 'L',  'E', 'F', 'T', '\n', '1', '2', '0', ' ', '-',  '\n'});
  const AheadCase cases[] = {
      {std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes", 2, {40, 100, 140}},
      {std::string(TARNOWICK_TESTROMS) + "/demos/spritecans.nes", 4, {20, 77, 140}},
  };
  for (const AheadCase& c : cases) {
    SCOPED_TRACE(c.image);
    std::string hashes[2], captures[2];
    // Run 0 passes --run-ahead 0 as the baseline; run 1 passes the case's frame count.
    for (int ahead : {0, 1}) {
      const std::string tag = std::to_string(c.frames_ahead) + "_" + std::to_string(ahead);
      hashes[ahead] = temp_path("ahead_hash_" + tag + ".txt");
      captures[ahead] = temp_path("ahead_" + tag + ".png");
      const CliResult run = run_cli({c.image, "--frames", "150", "--input", script, "--hash-out", hashes[ahead],
                                     "--present-out", captures[ahead], "--present-every", "1", "--run-ahead",
                                     ahead ? std::to_string(c.frames_ahead) : "0"});
      ASSERT_EQ(run.code, 0) << run.err;
      // The "run-ahead: " line is printed only when frames ahead are asked for.
      EXPECT_EQ(run.out.find("run-ahead: ") != std::string::npos, ahead == 1) << run.out;
    }
    // Identical hash files show that the real timeline is the same with and without run-ahead.
    EXPECT_EQ(read_text_file(hashes[1]), read_text_file(hashes[0]));
    for (const long t : c.still_input) {
      const std::vector<u8> shown = file_bytes(numbered_path(captures[1], t));
      // The picture shown at t under run-ahead must be the baseline's picture from frames_ahead
      // frames later, which holds because the input does not change in between.
      EXPECT_EQ(shown, file_bytes(numbered_path(captures[0], t + c.frames_ahead))) << t;
      // It must also differ from the baseline's own frame t, or the check above would pass without
      // any lead.
      EXPECT_NE(shown, file_bytes(numbered_path(captures[0], t))) << t << ": the picture does not move there";
    }
  }
}

TEST(RunAheadCli, WhatCannotRunAheadIsRefused) {
  const std::string demo = std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes";
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{demo, "--frames", "5", "--run-ahead", "5"}, "--run-ahead: expected a whole number from 0 to 4\n"},
      {{demo, "--frames", "5", "--run-ahead", "2"},
       "--run-ahead needs --present-out in a headless run: only the presented pictures run ahead\n"},
  };
  for (const auto& c : cases) {
    const CliResult run = run_cli(c.args);
    // Both refusals exit with code 2 and write exactly the message given.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
}  // namespace tw::test
