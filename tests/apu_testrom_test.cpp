// Public audio-unit and DMA test programs, run in-process frame by frame until they report through
// work RAM at $6000 or as text in nametable RAM. Two of them print only a checksum of what they
// read, for the reader to compare with the values the console gives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "core/machine.h"
#include "ppu/ppu.h"
#include "run/frame_loop.h"

namespace tw::test {
namespace {

std::vector<u8> read_rom(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool results_in_work_ram() {
  return cart.wram_size >= 4 && cart.wram[1] == 0xDE && cart.wram[2] == 0xB0 && cart.wram[3] == 0x61;
}

// Tiles are ASCII codes, 32 to a row.
std::string screen_text() {
  std::string text;
  for (u32 i = 0; i < 960; ++i) {
    const u8 tile = nametable_ram[i];
    text += tile >= 0x20 && tile < 0x7F ? char(tile) : ' ';
    if (i % 32 == 31) text += '\n';
  }
  return text;
}

struct Outcome {
  bool finished;
  bool passed;
  std::string report;
};

bool start_test_rom(const std::string& path, int alignment) {
  const std::vector<u8> image = read_rom(path);
  if (image.empty() || !load_cartridge(image.data(), image.size())) return false;
  std::memset(cart.wram, 0, cart.wram_size);
  set_region(kNtsc);
  power_on(alignment);
  prepare_frames();
  return true;
}

// Where the board has work RAM the $6000 report decides (a multi-test program shows "Passed" on
// screen after each of its parts); elsewhere the screen text does.
Outcome run_test_rom(const std::string& path, u32 max_frames) {
  if (!start_test_rom(path, 0)) return {false, false, "cannot load"};
  for (u32 f = 0; f < max_frames; ++f) {
    run_frame();
    if (cart.wram_size != 0) {
      if (results_in_work_ram() && cart.wram[0] < 0x80)
        return {true, cart.wram[0] == 0, reinterpret_cast<const char*>(&cart.wram[4])};
      continue;
    }
    const std::string text = screen_text();
    if (text.find("Passed") != std::string::npos) return {true, true, text};
    if (text.find("Failed") != std::string::npos) return {true, false, text};
  }
  return {false, false, screen_text()};
}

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
  const Outcome outcome = run_test_rom(std::string(TARNOWICK_TESTROMS) + "/" + GetParam(), 3000);
  EXPECT_TRUE(outcome.finished) << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

std::string rom_test_name(const ::testing::TestParamInfo<const char*>& param) {
  std::string name;
  for (const char* p = param.param; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name.substr(0, name.size() - 4);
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
    const std::string shown = checksum_after(std::string(TARNOWICK_TESTROMS) + "/" + GetParam().path, alignment);
    EXPECT_NE(std::string(GetParam().console_results).find(shown), std::string::npos)
        << "alignment " << alignment << ": " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    DmcDuringPpuReads, ApuChecksumTestRom,
    ::testing::Values(ChecksumCase{"dmc_dma_during_read4/dma_2007_read.nes", "159A7A8F 5E3DF9C4"},
                      ChecksumCase{"dmc_dma_during_read4/double_2007_read.nes", "F018C287 85CFD627"}),
    [](const ::testing::TestParamInfo<ChecksumCase>& param) {
      return std::string(param.param.path).find("double") != std::string::npos ? "double_2007_read"
                                                                               : "dma_2007_read";
    });

}  // namespace
}  // namespace tw::test
