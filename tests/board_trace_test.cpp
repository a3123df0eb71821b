// The boards' trace switches, through the real program: each is read from the environment once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// Sets the switch to "1" for one run only and clears it afterward, so it never carries over into a
// later test in the same process.
CliResult run_with_environment(const char* variable, const std::string& image, const char* frames) {
  setenv(variable, "1", 1);
  const CliResult r = run_cli({image, "--frames", frames});
  unsetenv(variable);
  return r;
}

TEST(BoardTraces, Mmc3CounterClocks) {
  const CliResult r = run_with_environment(
      "CYC_MMC3_TRACE", std::string(TARNOWICK_TESTROMS) + "/mmc3_test_2/rom_singles/1-clocking.nes", "30");
  EXPECT_EQ(r.code, 0) << r.err;
  // The clock line must start the output or follow a newline: decimal counts, then a two-digit hex
  // counter, a 0 or 1 output and a four-digit hex bus address. On failure, only the first 400
  // characters of the error stream are shown.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("(^|\n)MMC3 clk tc=[0-9]+ sl=[0-9]+ dot=[0-9]+ ctr=[0-9A-F]{2} out=[01] vbus=[0-9A-F]{4}\n")))
      << r.err.substr(0, 400);
}

TEST(BoardTraces, Mmc5Fetches) {
  const CliResult r =
      run_with_environment("CYC_MMC5_TRACE", std::string(TARNOWICK_ROM_DIR) + "/board_mmc5_modes.nes", "10");
  EXPECT_EQ(r.code, 0) << r.err;
  // The fill-mode check reads nametable $2000 through $2007.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("(^|\n)M5 2000 fetch=[0-9]+ line=0 frame=0 repeats=1 split=0 y=[0-9]+ nt=1\n")))
      << r.err.substr(0, 400);
  // Without the switch, the same run writes nothing to the error stream.
  EXPECT_EQ(run_cli({std::string(TARNOWICK_ROM_DIR) + "/board_mmc5_modes.nes", "--frames", "10"}).err, "");
}

}  // namespace
}  // namespace tw::test
