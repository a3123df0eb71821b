// --save-state and --load-state through the real program: a run that saves and a second process that
// loads go on exactly as one uninterrupted run, and every refusal ends the run with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tw::test {
namespace {

std::string testrom(const std::string& name) { return std::string(TARNOWICK_TESTROMS) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(TARNOWICK_ROM_DIR) + "/" + name; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct ResumeCase {
  std::string image;
  long save_after;  // K
  long frames;      // N
  std::vector<std::string> options;
};

// The run of N frames saves after frame K; the second process loads the state and runs to N. Its hash
// lines, frames K+1..N-1, must be the first run's.
TEST(SaveStateCli, ALoadedRunGoesOnAsTheRunThatSaved) {
  const std::string script = temp_path("held.input");
  // RIGHT is held across the save: the loaded run must start with it pressed.
  const std::string presses = "20 DOWN\n30 -\n40 RIGHT\n";
  write_file(script, std::vector<u8>(presses.begin(), presses.end()));
  const ResumeCase cases[] = {
      {testrom("demos/spritecans.nes"), 100, 140, {}},
      {testrom("demos/spritecans.nes"), 50, 90, {"--region", "pal", "--align", "4"}},
      {testrom("demos/spritecans.nes"), 40, 70, {"--zapper-port", "2"}},
      {testrom("mmc3_test_2/rom_singles/4-scanline_timing.nes"), 40, 70, {"--align", "1", "--extra-scanlines", "20"}},
      {testrom("instr_test-v5/official_only.nes"), 60, 90, {"--align", "2"}},
      {testrom("sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes"), 30, 60, {"--align", "3"}},
      {testrom("accuracycoin/AccuracyCoin.nes"), 60, 90, {"--input", script}},
      {testrom("accuracycoin/AccuracyCoin.nes"), 45, 70, {"--region", "pal", "--align", "1"}},
      {fixture("board_mmc5_modes.nes"), 10, 30, {}},
      {fixture("persist_battery_counter.nes"), 10, 30, {}},
  };
  int serial = 0;
  for (const ResumeCase& c : cases) {
    const std::string id = std::to_string(serial++);
    const std::string state = temp_path("resume-" + id + ".state");
    const std::string straight = temp_path("straight-" + id + ".hash");
    const std::string resumed = temp_path("resumed-" + id + ".hash");
    const std::string what = c.image + " " + std::to_string(c.save_after);
    const CliResult first = run_cli(with({c.image, "--frames", std::to_string(c.frames), "--hash-out", straight,
                                          "--save-state", std::to_string(c.save_after) + ":" + state},
                                         c.options));
    ASSERT_EQ(first.code, 0) << what << first.err;
    EXPECT_NE(first.out.find("state: saved " + state + " after frame " + std::to_string(c.save_after) + "\n"),
              std::string::npos)
        << first.out;
    const CliResult second = run_cli(
        with({c.image, "--frames", std::to_string(c.frames), "--hash-out", resumed, "--load-state", state}, c.options));
    ASSERT_EQ(second.code, 0) << what << second.err;
    EXPECT_NE(
        second.out.find("state: loaded " + state + ", continuing at frame " + std::to_string(c.save_after + 1) + "\n"),
        std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("mode=native frames=" + std::to_string(c.frames) + " "), std::string::npos);
    const std::vector<std::string> all = lines_of(read_text_file(straight));
    ASSERT_EQ(all.size(), size_t(c.frames)) << what;
    const std::vector<std::string> expected(all.begin() + c.save_after + 1, all.end());
    EXPECT_EQ(lines_of(read_text_file(resumed)), expected) << what;
  }
}

TEST(SaveStateCli, SavesOfOneFrameAreWrittenInCommandLineOrder) {
  const std::string a = temp_path("order-a.state");
  const std::string b = temp_path("order-b.state");
  const CliResult result = run_cli({testrom("demos/spritecans.nes"), "--frames", "12", "--save-state", "10:" + a,
                                    "--save-state", "10:" + b, "--save-state", "3:" + a + ".early"});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string lines = "state: saved " + a + ".early after frame 3\nstate: saved " + a +
                            " after frame 10\nstate: saved " + b + " after frame 10\n";
  EXPECT_NE(result.out.find(lines), std::string::npos) << result.out;
  EXPECT_EQ(read_text_file(a), read_text_file(b));
}

TEST(SaveStateCli, RefusedStatesEndTheRunWithTheirReason) {
  const std::string spritecans = testrom("demos/spritecans.nes");
  const std::string ntsc = temp_path("refused-ntsc.state");
  ASSERT_EQ(run_cli({spritecans, "--frames", "3", "--save-state", "2:" + ntsc}).code, 0);
  const std::string short_file = temp_path("short.state");
  write_file(short_file, std::vector<u8>(31, 'C'));
  const std::string empty = temp_path("empty.state");
  write_file(empty, {});
  const struct {
    std::vector<std::string> args;
    std::string path;
    std::string reason;
  } cases[] = {
      {{spritecans}, temp_path("absent.state"), "no save state there"},
      {{spritecans}, temp_path(""), "no save state there"},
      {{spritecans}, empty, "cannot read the save state file"},
      {{spritecans}, short_file, "not a save state"},
      {{testrom("nestest/nestest.nes")}, ntsc, "save state of another program"},
      {{spritecans, "--region", "pal"}, ntsc, "save state has incompatible region or invalid clock phase"},
  };
  for (const auto& c : cases) {
    const CliResult result = run_cli(with(c.args, {"--frames", "5", "--load-state", c.path}));
    EXPECT_EQ(result.code, 2) << c.path;
    EXPECT_EQ(result.err, "--load-state " + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(result.out.find("state: loaded"), std::string::npos);
    EXPECT_EQ(result.out.find("mode="), std::string::npos);
  }
}

TEST(SaveStateCli, AFailedSaveEndsTheRunAtThatFrame) {
  const std::string path = temp_path("no-such-folder/x.state");
  const CliResult result = run_cli({testrom("demos/spritecans.nes"), "--frames", "20", "--save-state", "4:" + path});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "--save-state " + path + ": cannot write the save state file\n");
  EXPECT_EQ(result.out.find("mode="), std::string::npos);
}

TEST(SaveStateCli, ARunContinuesAtTheFrameOfItsState) {
  const std::string state = temp_path("frame120.state");
  const std::string hashes = temp_path("frame120.hash");
  ASSERT_EQ(run_cli({testrom("demos/spritecans.nes"), "--frames", "120", "--save-state", "119:" + state}).code, 0);
  const CliResult result =
      run_cli({testrom("demos/spritecans.nes"), "--frames", "180", "--load-state", state, "--hash-out", hashes});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("mode=native frames=180 "), std::string::npos) << result.out;
  const std::vector<std::string> lines = lines_of(read_text_file(hashes));
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines.front().rfind("120 ", 0), 0u);
  EXPECT_EQ(lines.back().rfind("179 ", 0), 0u);

  // A run whose state starts past its last frame, or past a frame it was asked to act on, would play
  // nothing of what was asked: refused before any output is opened.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--frames", "100"},
       "--load-state " + state + ": the state continues at frame 120, past the last frame of --frames 100\n"},
      {{"--frames", "180", "--state-frame", "30", "--state-out", temp_path("early.txt")},
       "--state-frame 30 is outside the frames this run plays (120..179)\n"},
  };
  for (const auto& c : refused) {
    std::filesystem::remove(hashes);
    std::vector<std::string> args = {testrom("demos/spritecans.nes"), "--load-state", state, "--hash-out", hashes};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult late = run_cli(args);
    EXPECT_EQ(late.code, 2);
    EXPECT_EQ(late.err, c.message);
    EXPECT_EQ(late.out.find("mode="), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(hashes));
  }
}

}  // namespace
}  // namespace tw::test
