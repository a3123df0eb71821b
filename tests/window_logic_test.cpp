// The window loop's decisions that need no display: pacing, dropped presentations, the audio queue
// limit and volume, and the window title.
#include <gtest/gtest.h>

#include "frontend/window.h"
#include "frontend/window_audio.h"
#include "frontend/window_pacing.h"

namespace tw {
namespace {

// A counter of 1000 ticks per second and a frame of 16 ticks make the cases easy to read.
constexpr Pacing kPacing{1000, 16, 100, 90};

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
    bool waits;
    u64 deadline;
  };
  const Case cases[] = {
      {"on time: wait for the next deadline", 105, false, true, 116},
      {"late: run the next pass at once, keep the schedule", 130, false, false, 116},
      {"a quarter second late: keep the schedule", 366, false, false, 116},
      {"more than a quarter second late: restart from now", 367, false, false, 367},
      {"free running: every pass starts now", 105, true, false, 105},
  };
  for (const Case& c : cases) {
    Pacing pacing = kPacing;
    EXPECT_EQ(advance_deadline(pacing, c.now, c.free_running), c.waits) << c.what;
    EXPECT_EQ(pacing.deadline, c.deadline) << c.what;
  }
}

TEST(WindowAudio, QueueHoldsAtMostATenthOfASecond) {
  EXPECT_TRUE(queue_has_room(9599, 48000));
  EXPECT_FALSE(queue_has_room(9600, 48000));
  EXPECT_TRUE(queue_has_room(8819, 44100));
  EXPECT_FALSE(queue_has_room(8820, 44100));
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
