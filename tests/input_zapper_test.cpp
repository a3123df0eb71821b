// The Zapper schedule's form and its application, and the light rule that turns drawn pixels into
// light at the photodiode.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "ppu/colour_table.h"
#include "ppu/zapper_light.h"
#include "run/zapper_schedule.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

bool load_schedule(const std::string& text, ZapperSchedule& schedule, std::string* err = nullptr) {
  const std::string path = temp_path("zapper.txt");
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  testing::internal::CaptureStderr();
  const bool ok = load_zapper_script(path.c_str(), schedule);
  const std::string printed = testing::internal::GetCapturedStderr();
  if (err) *err = printed;
  return ok;
}

// The Zapper record is process-wide: every case leaves it detached.
class Zapper : public ::testing::Test {
 protected:
  void TearDown() override { set_zapper_port(0); }
};

TEST_F(Zapper, ScheduleAppliesAimAndTriggerByFrame) {
  ASSERT_TRUE(set_zapper_port(2));
  ZapperSchedule schedule;
  ASSERT_TRUE(
      load_schedule("# aim, then pull\n\n10 100 50 0\n12 101 51 1  # pulled\n12 300 10 1\n20 10 240 0\n", schedule));
  zapper_for_frame(schedule, 9);
  EXPECT_EQ(zapper.x, -1);
  zapper_for_frame(schedule, 10);
  EXPECT_EQ(zapper.x, 100);
  EXPECT_EQ(zapper.y, 50);
  EXPECT_EQ(zapper.trigger, 0);
  zapper_for_frame(schedule, 12);  // both frame-12 lines, the later one last: off screen, pulled
  EXPECT_EQ(zapper.x, -1);
  EXPECT_EQ(zapper.y, -1);
  EXPECT_EQ(zapper.trigger, 1);
  zapper_for_frame(schedule, 25);
  EXPECT_EQ(zapper.x, -1);
  EXPECT_EQ(zapper.trigger, 0);
}

TEST(ZapperSchedule, LinesThatBreakTheFormFailTheLoad) {
  const std::string message = temp_path("zapper.txt") + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n";
  for (const std::string text : {"10 1 2 1 9\n", "10 1 2\n", "20 1 2 0\n10 1 2 0\n", "-1 1 2 0\n", "10 1 2 2\n",
                                 "ten 1 2 0\n", "10 1 2 -7\n", "2147483648 1 2 0\n"}) {
    ZapperSchedule schedule;
    std::string err;
    EXPECT_FALSE(load_schedule(text, schedule, &err)) << text;
    EXPECT_EQ(err, message) << text;
  }
}

// Cut at its limit, the rest of a long line would have been read as a line of its own.
TEST(ZapperSchedule, OverlongLineIsRefusedWhole) {
  ZapperSchedule schedule;
  std::string err;
  EXPECT_FALSE(load_schedule("5 1 2 0\n10 1 2 0" + std::string(250, ' ') + "\n20 1 2 1\n", schedule, &err));
  EXPECT_EQ(err, temp_path("zapper.txt") + ":2: line longer than 255 characters\n");
}

TEST(ZapperSchedule, UnreadableFileFailsTheLoad) {
  ZapperSchedule schedule;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load_zapper_script("/nonexistent/zapper.txt", schedule));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read Zapper input /nonexistent/zapper.txt\n");
}

struct LightCase {
  i16 aim_x, aim_y;
  u32 x, y;
  u16 code;
  bool lit;
};

TEST_F(Zapper, BrightPixelsNearTheAimLightThePhotodiode) {
  colour_table_build();
  const LightCase cases[] = {
      {100, 50, 100, 50, 0x30, true},   // white
      {100, 50, 104, 46, 0x30, true},   // corner of the reach
      {100, 50, 105, 50, 0x30, false},  // one dot too far
      {100, 50, 100, 55, 0x30, false},  // one line too far
      {100, 50, 100, 50, 0x0F, false},  // black
      {100, 50, 100, 50, 0x11, false},  // dark blue
      {-1, -1, 0, 0, 0x30, false},      // aim off screen
      {2, 2, 0, 0, 0x30, true},
  };
  for (const LightCase& c : cases) {
    ASSERT_TRUE(set_zapper_port(1));
    zapper.x = c.aim_x;
    zapper.y = c.aim_y;
    zapper.dot_clock = 1000;
    zapper_see_pixel(c.x, c.y, c.code);
    EXPECT_EQ(zapper.light_until, c.lit ? 1000u + 6820u : 0u) << c.x << "," << c.y << " code " << c.code;
  }
}

}  // namespace
}  // namespace tw::test
