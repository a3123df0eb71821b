// Public CPU test programs, run from reset on the interpreter and the bus engine.
#include <gtest/gtest.h>

#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

// Each parameter is a ROM path relative to the test-ROM set, resolved through shared_test_rom.
class CpuTestRoms : public ::testing::TestWithParam<const char*> {};

TEST_P(CpuTestRoms, Pass) {
  // The outcome's report is streamed with each failed expectation, so the runner's account of the
  // run appears in the test log.
  const TestRomOutcome outcome = run_test_rom(shared_test_rom(GetParam()), 0, 1200);
  // finished and passed are checked apart. This tells a ROM that never reached its verdict from
  // one that reported a failure.
  EXPECT_TRUE(outcome.finished) << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

// Twenty ROMs, each its own test case, named from its path by test_rom_case_name.
INSTANTIATE_TEST_SUITE_P(
    Roms, CpuTestRoms,
    ::testing::Values("instr_test-v5/rom_singles/01-basics.nes", "instr_test-v5/rom_singles/02-implied.nes",
                      "instr_test-v5/rom_singles/03-immediate.nes", "instr_test-v5/rom_singles/04-zero_page.nes",
                      "instr_test-v5/rom_singles/05-zp_xy.nes", "instr_test-v5/rom_singles/06-absolute.nes",
                      "instr_test-v5/rom_singles/07-abs_xy.nes", "instr_test-v5/rom_singles/08-ind_x.nes",
                      "instr_test-v5/rom_singles/09-ind_y.nes", "instr_test-v5/rom_singles/10-branches.nes",
                      "instr_test-v5/rom_singles/11-stack.nes", "instr_test-v5/rom_singles/12-jmp_jsr.nes",
                      "instr_test-v5/rom_singles/13-rts.nes", "instr_test-v5/rom_singles/14-rti.nes",
                      "instr_test-v5/rom_singles/15-brk.nes", "instr_test-v5/rom_singles/16-special.nes",
                      "instr_misc/rom_singles/01-abs_x_wrap.nes", "instr_misc/rom_singles/02-branch_wrap.nes",
                      "instr_misc/rom_singles/03-dummy_reads.nes", "cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes"),
    [](const ::testing::TestParamInfo<const char*>& param) { return test_rom_case_name(param.param); });

}  // namespace
}  // namespace tw::test
