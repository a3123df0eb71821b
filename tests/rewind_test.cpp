// Rewinding through the kept history: a rewound and replayed run is the run that never rewound, the
// history keeps to its budget, and the recorded input reads back as the input script it is written as.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/audio_output.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "run/input_recording.h"
#include "run/input_script.h"
#include "run/memory_hash.h"
#include "run/reset_schedule.h"
#include "run/rewind.h"
#include "run/state_history.h"
#include "run/state_host.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

constexpr long kRunFrames = 160;
constexpr size_t kErrorSize = 160;

std::vector<u8> read_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Once per frame after the vertical blank begins, both controller ports into RAM $10 and $11: a
// replay that gave other buttons shows in the memory hash.
const std::vector<u8> kPortReader = {
    0x2C, 0x02, 0x20, 0x10, 0xFB,                                // C000 wait for the vertical blank
    0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40,  // strobe
    0xA2, 0x08, 0xAD, 0x16, 0x40, 0x4A, 0x26, 0x10, 0xCA, 0xD0, 0xF7, 0xA2, 0x08,
    0xAD, 0x17, 0x40, 0x4A, 0x26, 0x11, 0xCA, 0xD0, 0xF7, 0x4C, 0x00, 0xC0,
};

// Buttons that change every few frames, the same in every run.
u8 pads_of_frame(long t) {
  u32 x = u32(t / 7) * 2654435761u + 12345u;
  x ^= x >> 13;
  return u8(x * 0x9E37u >> 8);
}

class Rewind : public ::testing::Test {
 protected:
  StateHistory history;
  InputRecording recording;
  std::vector<std::string> lines;  // the hash line after each frame

  void TearDown() override {
    set_trace_switch(false);
    set_output_rate(0);
    unregister_state_host();
  }

  void start(const std::string& path) { start_image(read_image(path)); }

  void start_image(const std::vector<u8>& image) {
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    power_on(0);
    prepare_frames();
    register_run_state_host();
    set_trace_switch(true);
    set_output_rate(48000);  // the sound units clock as in a window run
    start_history(history, kDefaultHistoryInterval, kDefaultHistoryBudget);
    start_recording(recording, 0);
    lines.assign(kRunFrames, "");
  }

  // Plays frames up to `end` as the window does: the pads, the recording, the frame, the history.
  void play_to(long end) {
    char error[kErrorSize];
    for (long t = long(frame.frames); t < end; ++t) {
      apu.buttons[0] = pads_of_frame(t);
      apu.buttons[1] = pads_of_frame(t + 1000);
      record_frame_input(recording, t);
      run_frame();
      ASSERT_TRUE(keep_history_state(history, long(frame.frames), error)) << error;
      lines[size_t(t)] = capture_text([&](std::FILE* out) { write_hash_line(out, t); });
    }
  }
};

// The frames a run plays again after rewinding give the hash lines they gave the first time.
TEST_F(Rewind, ARewoundRunReplaysTheSameHashLines) {
  const std::string testroms = TARNOWICK_TESTROMS, roms = TARNOWICK_ROM_DIR;
  const std::vector<u8> programs[] = {
      make_ines_image(0, 1, 1, kPortReader),  // reads both controllers every frame
      read_image(roms + "/tarnowick_demo.nes"),
      read_image(testroms + "/demos/spritecans.nes"),             // sprites moving every frame
      read_image(testroms + "/instr_test-v5/official_only.nes"),  // MMC1 with CHR RAM
      read_image(roms + "/board_vrc6a_24.nes"),                   // expansion sound
      read_image(roms + "/board_tengen64_rambo1.nes"),            // a board with a scanline IRQ counter
  };
  const long steps_back[] = {1, 4, 7, 61};  // onto a kept state, between two, across many
  for (size_t p = 0; p < std::size(programs); ++p) {
    SCOPED_TRACE(p);
    start_image(programs[p]);
    play_to(kRunFrames);
    const std::vector<std::string> first_run = lines;
    for (const long k : steps_back) {
      SCOPED_TRACE(k);
      char error[kErrorSize];
      ASSERT_TRUE(rewind_to(history, recording, kRunFrames - k, error)) << error;
      EXPECT_EQ(long(frame.frames), kRunFrames - k);
      EXPECT_EQ(lines[size_t(kRunFrames - k - 1)], first_run[size_t(kRunFrames - k - 1)]);
      play_to(kRunFrames);
      EXPECT_EQ(lines, first_run);
    }
  }
}

TEST_F(Rewind, AFrameBeyondTheHistoryOrAheadIsRefusedAndNothingChanges) {
  start(std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes");
  play_to(40);
  history.budget = 1;  // keeps only the newest state from now on
  play_to(48);
  EXPECT_EQ(oldest_history_frame(history), 48);
  std::vector<u8> before, after;
  char error[kErrorSize];
  ASSERT_TRUE(save_state_to_memory(before, error));
  for (const long target : {47L, 49L, -1L}) {
    EXPECT_FALSE(rewind_to(history, recording, target, error)) << target;
    ASSERT_TRUE(save_state_to_memory(after, error));
    EXPECT_EQ(after, before) << target;
  }
  EXPECT_FALSE(rewind_to(history, recording, 47, error));
  EXPECT_STREQ(error, "no history that far back");
}

// Unchanged pages are shared, so a still program costs a small part of what its states would.
TEST_F(Rewind, TheHistoryKeepsToItsBudget) {
  start(std::string(TARNOWICK_TESTROMS) + "/demos/spritecans.nes");
  play_to(kRunFrames);
  const size_t kept = history.states.size();
  EXPECT_EQ(kept, size_t(kRunFrames / kDefaultHistoryInterval + 1));
  EXPECT_LT(history.bytes, kept * 330000 / 10);
  const size_t budget = history.bytes / 2;
  history.budget = budget;
  char error[kErrorSize];
  lines.resize(kRunFrames + 8);
  play_to(kRunFrames + 4);
  EXPECT_LE(history.bytes, budget);
  EXPECT_GT(oldest_history_frame(history), 0);
  EXPECT_TRUE(rewind_to(history, recording, oldest_history_frame(history), error)) << error;
}

// What is written reads back as an input script giving the same bytes on the same frames.
TEST_F(Rewind, TheRecordingIsAnInputScript) {
  start(std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes");
  play_to(60);
  press_reset_button();  // pressed between frames 60 and 61, as the menu does
  lines.resize(80);
  play_to(80);
  const std::string path = temp_path("recorded.input");
  char error[kErrorSize];
  ASSERT_TRUE(write_recording(recording, path.c_str(), error)) << error;
  EXPECT_NE(read_text_file(path).find("\n60 RESET\n"), std::string::npos);
  InputScript script;
  reset_schedule.clear();
  ASSERT_TRUE(load_input_script(path.c_str(), script));
  EXPECT_EQ(reset_schedule, std::vector<long>{60});
  reset_schedule.clear();
  for (long t = 0; t < 80; ++t) {
    input_for_frame(script, t);
    EXPECT_EQ(script.pads[0], pads_of_frame(t)) << t;
    EXPECT_EQ(script.pads[1], pads_of_frame(t + 1000)) << t;
  }
}

}  // namespace
}  // namespace tw::test
