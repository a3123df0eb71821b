// Presented widths of the view modes, and the wide picture built around the console picture.
#include <gtest/gtest.h>

#include "base/event_ring.h"
#include "present/presentation.h"

namespace tw {
namespace {

// Presentation settings are global, so each test sets the view mode it needs and restores stock at
// its end. The expected Fit widths show that a drawable that is square, narrower than the console
// picture, or of zero size keeps the stock 256.
TEST(Presentation, FitWidthFollowsTheDrawableAspect) {
  struct Case {
    int width, height, presented;
  };
  const Case cases[] = {{1920, 1080, 426}, {2560, 1080, 568}, {3840, 1080, 854},
                        {640, 480, 320},   {800, 800, 256},   {0, 0, 256}};
  set_view_mode(kViewFit);
  for (const Case& c : cases) {
    set_drawable_size(c.width, c.height);
    EXPECT_EQ(presented_width(), c.presented) << c.width << "x" << c.height;
  }
  set_view_mode(kViewStock);
  EXPECT_EQ(presented_width(), 256);
}

TEST(Presentation, WideModesCentreTheConsolePicture) {
  ring_clear();
  set_view_mode(kView16x9);
  EXPECT_EQ(presented_width(), 426);
  // The 256-wide console picture sits centred in the 426-wide one: (426 - 256) / 2 = 85.
  EXPECT_EQ(native_x0(), 85);
  // The ring was just cleared, so this single video event comes from the mode change alone.
  EXPECT_EQ(ring_total(kRingVideo), 1u);
  set_view_mode(kView16x9);  // no change, no event
  EXPECT_EQ(ring_total(kRingVideo), 1u);
  // 7 is not a view mode, so the current mode stays in place.
  set_view_mode(7);  // ignored
  EXPECT_EQ(view_mode(), kView16x9);

  // Composing or not, a machine whose lines were never noted shows bars beside the picture.
  for (const bool compose : {true, false}) {
    set_wide_compose(compose);
    // This marks a new frame, so the first picture() call below composes it and the second reuses
    // it.
    presentation_frame_ended();
    const PresentationCounters before = presentation_counters();
    const Picture first = picture();
    picture();  // the same frame is not composed twice
    // Exactly one counter moves per frame: composed when wide composing is on, pillarboxed when it
    // is off.
    EXPECT_EQ(presentation_counters().composed, before.composed + (compose ? 1 : 0));
    EXPECT_EQ(presentation_counters().pillarboxed, before.pillarboxed + (compose ? 0 : 1));
    ASSERT_EQ(first.width, 426);
    EXPECT_EQ(first.pixels[0], 0xFF000000u);
    EXPECT_EQ(first.pixels[425], 0xFF000000u);
  }
  // Composing is switched back on so later tests start from that setting.
  set_wide_compose(true);
  set_view_mode(kViewStock);
  EXPECT_STREQ(view_mode_name(kView21x9), "21:9");
  EXPECT_STREQ(view_mode_name(9), "?");
}

TEST(Presentation, ModeNamesInAnyCaseAndSpelling) {
  const std::pair<const char*, int> accepted[] = {
      {"stock", kViewStock}, {"4:3", kViewStock},    {"OFF", kViewStock}, {"0", kViewStock},
      {"16:9", kView16x9},   {"16x9", kView16x9},    {"21-9", kView21x9}, {"32_9", kView32x9},
      {"Fit", kViewFit},     {"adaptive", kViewFit}, {"AUTO", kViewFit},
  };
  for (const auto& [text, mode] : accepted) {
    int parsed = -1;
    EXPECT_TRUE(parse_view_mode(text, parsed)) << text;
    EXPECT_EQ(parsed, mode) << text;
  }
  // A rejected text must leave the output untouched, so parsed still holds its -1 sentinel.
  for (const char* text : {"", "16:10", "wide", "stock ", "1"}) {
    int parsed = -1;
    EXPECT_FALSE(parse_view_mode(text, parsed)) << text;
    EXPECT_EQ(parsed, -1) << text;
  }
}

TEST(Presentation, OnceTheWindowIsReadyAWidthChangeWaitsForTheNextPresentation) {
  set_view_mode(kViewStock);
  // With the window ready, a width change is held until apply_pending_width runs, so no video
  // event is sent yet.
  set_window_ready(true);
  ring_clear();
  set_view_mode(kView21x9);
  EXPECT_EQ(view_mode(), kView21x9);
  EXPECT_EQ(presented_width(), 256);
  EXPECT_EQ(ring_total(kRingVideo), 0u);
  apply_pending_width();
  EXPECT_EQ(presented_width(), 560);
  EXPECT_EQ(ring_total(kRingVideo), 1u);
  apply_pending_width();  // nothing pending any more
  EXPECT_EQ(ring_total(kRingVideo), 1u);
  set_view_mode(kViewStock);
  set_window_ready(false);  // a pending change takes effect when the window goes
  EXPECT_EQ(presented_width(), 256);
}

}  // namespace
}  // namespace tw
