// The window loop's decisions that need no display: pacing, dropped presentations, the audio queue
// limit and volume, and the window title.
#include <gtest/gtest.h>

#include "frontend/display_fit.h"
#include "frontend/window.h"
#include "frontend/window_audio.h"
#include "frontend/window_pacing.h"

namespace tw {
namespace {

// A counter of 1000 ticks per second and a frame of 16 ticks make the cases easy to read.
constexpr Pacing kPacing{1000, 16, 100, 90};

TEST(DisplayFit, TheLargestScaleUpToTheWantedOneThatFits) {
  struct Case {
    int wanted, width, height, area_width, area_height, fitted;
  };
  const Case cases[] = {
      {8, 256, 240, 1280, 1024, 4},  // the height decides
      {8, 426, 240, 1280, 1024, 3},  // a wide picture: the width decides
      {3, 256, 240, 1920, 1080, 3},  // fits as wanted
      {2, 256, 240, 200, 200, 1},    // never below 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(scale_that_fits(c.wanted, c.width, c.height, {c.area_width, c.area_height}), c.fitted) << c.wanted;
}

TEST(WindowPacing, FramePeriodIsTheRegionsPeriodInCounterTicks) {
  const Pacing pacing = start_pacing(0.016639267339780495, 1000000000, 5);
  EXPECT_EQ(pacing.period, 16639267u);
  EXPECT_EQ(pacing.deadline, 5u);
  EXPECT_EQ(pacing.last_present, 0u);
}

TEST(WindowPacing, PresentationIsDroppedOnlyToCatchUpWithVerticalSync) {
  struct Case {
    const char* what;
    PassTiming timing;
    u64 now;
    u64 last_present;
    bool skipped;
  };
  const Case cases[] = {
      {"a period behind under vsync", {false, false, false, true}, 116, 90, true},
      {"less than a period behind", {false, false, false, true}, 115, 90, false},
      {"six periods since the last picture", {false, false, false, true}, 116, 20, false},
      {"without vsync never", {false, false, false, false}, 200, 190, false},
      {"a waiting window still presents", {true, false, false, true}, 200, 190, false},
      {"fast-forward under vsync that cannot be switched off", {false, true, false, true}, 50, 40, true},
      {"uncapped under vsync that cannot be switched off", {false, false, true, true}, 50, 40, true},
      {"fast-forward without vsync", {false, true, false, false}, 50, 40, false},
  };
  for (const Case& c : cases) {
    Pacing pacing = kPacing;
    pacing.last_present = c.last_present;
    EXPECT_EQ(skip_presentation(pacing, c.timing, c.now), c.skipped) << c.what;
  }
}

TEST(WindowPacing, DeadlineAdvancesByAPeriodAndRestartsAfterAStall) {
  struct Case {
    const char* what;
    u64 now;
    bool free_running;
    u64 period;
    bool restart;
    bool waits;
    u64 deadline;
  };
  const Case cases[] = {
      {"on time: wait for the next deadline", 105, false, 16, false, true, 116},
      {"a period the sound made longer", 105, false, 17, false, true, 117},
      {"late: run the next pass at once, keep the schedule", 130, false, 16, false, false, 116},
      {"the sound device started: restart from now", 130, false, 16, true, false, 130},
      {"the sound device started on time: start now all the same", 105, false, 16, true, false, 105},
      {"a quarter second late: keep the schedule", 366, false, 16, false, false, 116},
      {"more than a quarter second late: restart from now", 367, false, 16, false, false, 367},
      {"free running: every pass starts now", 105, true, 16, false, false, 105},
  };
  for (const Case& c : cases) {
    Pacing pacing = kPacing;
    EXPECT_EQ(advance_deadline(pacing, c.now, c.free_running, c.period, c.restart), c.waits) << c.what;
    EXPECT_EQ(pacing.deadline, c.deadline) << c.what;
  }
}

// The sound device's queue steers the period: a second of excess is worked off in two, and the pace
// never changes by more than 1 %.
TEST(WindowPacing, PeriodFollowsTheSoundDevicesQueue) {
  const Pacing pacing = start_pacing(0.016639267339780495, 1000000000, 0);
  const std::pair<double, u64> cases[] = {
      {0.0, 16639267}, {0.01, 16722463}, {-0.01, 16556071}, {0.02, 16805660}, {0.5, 16805660}, {-0.5, 16472874},
  };
  for (const auto& [excess, period] : cases) EXPECT_EQ(paced_period(pacing, excess), period) << excess;
}

TEST(WindowAudio, QueueHoldsAtMostATenthOfASecond) {
  EXPECT_TRUE(queue_has_room(9599, 48000));
  EXPECT_FALSE(queue_has_room(9600, 48000));
  EXPECT_TRUE(queue_has_room(8819, 44100));
  EXPECT_FALSE(queue_has_room(8820, 44100));
}

// The device starts on a cushion of 50 ms and stops only when its queue ran dry, to start on a
// cushion again: never on an empty queue that the frames' batches would reach late.
TEST(WindowAudio, DevicePlaysFromACushionUntilItsQueueRunsDry) {
  struct Case {
    const char* what;
    bool playing;
    u32 before, after;
    int rate;
    bool plays;
  };
  const Case cases[] = {
      {"waiting, short of the cushion", false, 1600, 2399, 48000, false},
      {"waiting, the cushion reached", false, 1600, 2400, 48000, true},
      {"waiting, at 44.1 kHz", false, 1600, 2205, 44100, true},
      {"playing, a low queue", true, 1, 801, 48000, true},
      {"playing, run dry before this pass's batch", true, 0, 800, 48000, false},
      {"playing, nothing queued any more (the menu)", true, 0, 0, 48000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(device_should_play(c.playing, c.before, c.after, c.rate), c.plays) << c.what;
}

TEST(WindowAudio, VolumeScalesTowardZero) {
  i16 samples[] = {1000, -1000, 32767, -32768, 3, -3};
  scale_volume(samples, 6, 50);
  const i16 halved[] = {500, -500, 16383, -16384, 1, -1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(samples[i], halved[i]) << i;
  scale_volume(samples, 6, 100);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(samples[i], halved[i]) << i;
  scale_volume(samples, 6, 0);
  for (const i16 sample : samples) EXPECT_EQ(sample, 0);
}

TEST(WindowTitle, NameWithoutFolderAndWithoutExtensionWhenAFolderWasGiven) {
  const std::pair<std::string, std::string> cases[] = {
      {"game.nes", "game.nes"},    {"roms/game.nes", "game"}, {"C:\\roms\\game.v1.nes", "game.v1"},
      {"roms/.hidden", ".hidden"}, {"roms/noext", "noext"},   {"", ""},
  };
  for (const auto& [title, shown] : cases) EXPECT_EQ(window_title(title), shown) << title;
  EXPECT_EQ(window_title(std::string(300, 'a')).size(), 255u);
}

}  // namespace
}  // namespace tw
