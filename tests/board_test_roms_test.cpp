// Test programs that run headless through the frame loop and report through work RAM at $6000:
// the status byte ($80 running, $81 asks for the reset button, below $80 the result), the
// signature DE B0 61 at $6001-$6003 and a zero-terminated text from $6004.
#include <gtest/gtest.h>

#include <string>

#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

struct RomCase {
  const char* path;
  int frame_limit;
  int alignment = 0;
};

std::string case_name(const ::testing::TestParamInfo<RomCase>& info) { return test_rom_case_name(info.param.path); }

class PublicBoardRoms : public ::testing::TestWithParam<RomCase> {};

TEST_P(PublicBoardRoms, Passes) {
  const TestRomOutcome r = run_test_rom(shared_test_rom(GetParam().path), GetParam().alignment,
                                        u32(GetParam().frame_limit));
  EXPECT_EQ(r.status, 0) << r.report;
}

// Not listed: ppu_vbl_nmi (its even/odd timing part passes at alignment 2 only, see the picture-unit
// programs) and 6-MMC3_alt, which tests the other MMC3 revision's reload rule.
INSTANTIATE_TEST_SUITE_P(Roms, PublicBoardRoms,
                         ::testing::Values(RomCase{"mmc3_test_2/rom_singles/1-clocking.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/2-details.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/3-A12_clocking.nes", 600},
                                           // The pre-render line's counter clock falls within a
                                           // dot of the CPU's IRQ sample; it lands on the side the
                                           // program expects where the sample comes late in the dot.
                                           RomCase{"mmc3_test_2/rom_singles/4-scanline_timing.nes", 600, 1},
                                           RomCase{"mmc3_test_2/rom_singles/5-MMC3.nes", 600},
                                           RomCase{"instr_test-v5/all_instrs.nes", 4000},
                                           RomCase{"apu_test/apu_test.nes", 4000},
                                           RomCase{"cpu_interrupts_v2/cpu_interrupts.nes", 4000}),
                         case_name);

// Our own programs for what the public ones leave out (tests/fixtures/boards).
std::string fixture_name(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

class BoardFixtureRoms : public ::testing::TestWithParam<const char*> {};

TEST_P(BoardFixtureRoms, Passes) {
  const TestRomOutcome r = run_test_rom(std::string(TARNOWICK_ROM_DIR) + "/" + GetParam() + ".nes", 0, 60);
  EXPECT_EQ(r.status, 0) << r.report;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BoardFixtureRoms,
                         ::testing::Values("board_uxrom_wrap", "board_mmc1_serial", "board_mmc2_latch",
                                           "board_mmc4_latch", "board_mmc5_modes"),
                         fixture_name);

}  // namespace
}  // namespace tw::test
