// Public picture-unit test programs, run frame by frame until they report a result through
// work RAM at $6000 or as text in nametable RAM.
#include <gtest/gtest.h>

#include <string>

#include "base/hashes.h"
#include "ppu/ppu_state.h"
#include "run/frame_loop.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

class PpuTestRom : public ::testing::TestWithParam<const char*> {};

TEST_P(PpuTestRom, Passes) {
  const TestRomOutcome outcome = run_test_rom(shared_test_rom(GetParam()));
  EXPECT_TRUE(outcome.finished) << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

std::string rom_case_name(const ::testing::TestParamInfo<const char*>& param) {
  return test_rom_case_name(param.param);
}

INSTANTIATE_TEST_SUITE_P(
    VblankNmiAndOpenBus, PpuTestRom,
    ::testing::Values("ppu_vbl_nmi/rom_singles/01-vbl_basics.nes", "ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes",
                      "ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", "ppu_vbl_nmi/rom_singles/04-nmi_control.nes",
                      "ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", "ppu_vbl_nmi/rom_singles/06-suppression.nes",
                      "ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", "ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes",
                      "ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes",
                      "ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", "ppu_open_bus/ppu_open_bus.nes"),
    rom_case_name);

INSTANTIATE_TEST_SUITE_P(SpritesAndOam, PpuTestRom,
                         ::testing::Values("oam_read/oam_read.nes", "oam_stress/oam_stress.nes",
                                           "sprite_overflow_tests/1.Basics.nes", "sprite_overflow_tests/2.Details.nes",
                                           "sprite_overflow_tests/3.Timing.nes", "sprite_overflow_tests/4.Obscure.nes",
                                           "sprite_overflow_tests/5.Emulator.nes"),
                         rom_case_name);

// FNV-1a over the frame buffer's bytes (little-endian codes).
u32 frame_digest() { return fnv1a32(frame_pixels, sizeof frame_pixels); }

// Sixty-four bouncing 8x16 sprites over a text background, checked by eye when recorded.
TEST(PpuDemoFrame, SpritecansAfter300Frames) {
  ASSERT_TRUE(start_test_rom(shared_test_rom("demos/spritecans.nes")));
  for (int f = 0; f < 300; ++f) run_frame();
  EXPECT_EQ(frame_digest(), 0xA6D6B465u);
}

}  // namespace
}  // namespace tw::test
