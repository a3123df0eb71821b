// Public audio-unit and DMA test programs, run in-process frame by frame until they report through
// work RAM at $6000 or as text in nametable RAM. Two of them print only a checksum of what they
// read, for the reader to compare with the values the console gives.
#include <gtest/gtest.h>

#include <string>

#include "run/frame_loop.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

// The first word of the first line that begins with eight hexadecimal digits.
std::string shown_checksum(const std::string& text) {
  for (size_t line = 0; line + 32 <= text.size(); line += 33) {
    const std::string row = text.substr(line, 32);
    const size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string word = row.substr(first, row.find(' ', first) - first);
    if (word.size() == 8 && word.find_first_not_of("0123456789ABCDEF") == std::string::npos) return word;
  }
  return "";
}

std::string checksum_after(const std::string& path, int alignment) {
  if (!start_test_rom(path, alignment)) return "cannot load";
  for (u32 f = 0; f < 300; ++f) {
    run_frame();
    const std::string shown = shown_checksum(screen_text());
    if (!shown.empty()) return shown;
  }
  return "none";
}

class ApuTestRom : public ::testing::TestWithParam<const char*> {};

TEST_P(ApuTestRom, Passes) {
  const TestRomOutcome outcome = run_test_rom(shared_test_rom(GetParam()));
  EXPECT_TRUE(outcome.finished) << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

std::string rom_test_name(const ::testing::TestParamInfo<const char*>& param) {
  return test_rom_case_name(param.param);
}

INSTANTIATE_TEST_SUITE_P(
    AudioUnitAndDma, ApuTestRom,
    ::testing::Values("apu_test/rom_singles/1-len_ctr.nes", "apu_test/rom_singles/2-len_table.nes",
                      "apu_test/rom_singles/3-irq_flag.nes", "apu_test/rom_singles/4-jitter.nes",
                      "apu_test/rom_singles/5-len_timing.nes", "apu_test/rom_singles/6-irq_flag_timing.nes",
                      "apu_test/rom_singles/7-dmc_basics.nes", "apu_test/rom_singles/8-dmc_rates.nes",
                      "apu_test/apu_test.nes", "dmc_dma_during_read4/dma_2007_write.nes",
                      "dmc_dma_during_read4/dma_4016_read.nes", "dmc_dma_during_read4/read_write_2007.nes",
                      "sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes", "sprdma_and_dmc_dma/sprdma_and_dmc_dma_512.nes",
                      "cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes"),
    rom_test_name);

struct ChecksumCase {
  const char* path;
  const char* console_results;  // the two checksums the console shows, by CPU/PPU alignment
};

class ApuChecksumTestRom : public ::testing::TestWithParam<ChecksumCase> {};

// A DMC fetch while the CPU reads $2007 repeats the PPU read; the checksum tells how often.
TEST_P(ApuChecksumTestRom, ShowsAConsoleResultAtEveryAlignment) {
  for (int alignment = 0; alignment < 4; ++alignment) {
    const std::string shown = checksum_after(shared_test_rom(GetParam().path), alignment);
    EXPECT_NE(std::string(GetParam().console_results).find(shown), std::string::npos)
        << "alignment " << alignment << ": " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(DmcDuringPpuReads, ApuChecksumTestRom,
                         ::testing::Values(ChecksumCase{"dmc_dma_during_read4/dma_2007_read.nes", "159A7A8F 5E3DF9C4"},
                                           ChecksumCase{"dmc_dma_during_read4/double_2007_read.nes",
                                                        "F018C287 85CFD627"}),
                         [](const ::testing::TestParamInfo<ChecksumCase>& param) {
                           return std::string(param.param.path).find("double") != std::string::npos ? "double_2007_read"
                                                                                                    : "dma_2007_read";
                         });

}  // namespace
}  // namespace tw::test
