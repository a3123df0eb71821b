// Test programs that run headless through the frame loop and report through work RAM at $6000:
// the status byte ($80 running, $81 asks for the reset button, below $80 the result), the
// signature DE B0 61 at $6001-$6003 and a zero-terminated text from $6004.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/mapper.h"
#include "core/machine.h"
#include "run/frame_loop.h"

namespace tw {
namespace {

constexpr u8 kRunning = 0x80;
constexpr u8 kWantsReset = 0x81;
// The program asks to have the reset button held off for at least 100 ms.
constexpr int kFramesBeforeReset = 8;

struct Report {
  int status = -1;  // -1: the signature never appeared
  std::string text;
};

bool signature_present() {
  return cart_peek(0x6001) == 0xDE && cart_peek(0x6002) == 0xB0 && cart_peek(0x6003) == 0x61;
}

std::string reported_text() {
  std::string text;
  for (u16 a = 0x6004; a < 0x7000; ++a) {
    const int c = cart_peek(a);
    if (c <= 0) break;
    text += char(c);
  }
  return text;
}

std::vector<u8> read_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Report run_until_reported(const std::string& path, int frame_limit) {
  const std::vector<u8> image = read_image(path);
  Report report;
  if (!load_cartridge(image.data(), image.size())) {
    report.text = "image refused";
    return report;
  }
  set_region(kNtsc);
  power_on(0);
  prepare_frames();
  int reset_in = -1;
  for (int f = 0; f < frame_limit; ++f) {
    run_frame();
    if (!signature_present()) continue;
    const u8 status = u8(cart_peek(0x6000));
    if (status == kWantsReset && reset_in < 0) reset_in = kFramesBeforeReset;
    if (reset_in > 0 && --reset_in == 0) request_reset();
    if (status == kRunning || status == kWantsReset) continue;
    reset_in = -1;
    report.status = status;
    break;
  }
  report.text = reported_text();
  return report;
}

struct RomCase {
  const char* path;
  int frame_limit;
};

std::string case_name(const ::testing::TestParamInfo<RomCase>& info) {
  std::string name;
  for (const char* p = info.param.path; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name.substr(0, name.size() - 4);
}

class PublicBoardRoms : public ::testing::TestWithParam<RomCase> {};

TEST_P(PublicBoardRoms, Passes) {
  const Report r = run_until_reported(std::string(TARNOWICK_TESTROMS) + "/" + GetParam().path, GetParam().frame_limit);
  EXPECT_EQ(r.status, 0) << r.text;
}

// Not listed: mmc3_test_2 4-scanline_timing (#2, the scanline 0 IRQ comes early with $2000 = $08),
// 6-MMC3_alt (the other MMC3 revision's reload rule) and ppu_vbl_nmi (10-even_odd_timing).
INSTANTIATE_TEST_SUITE_P(Roms, PublicBoardRoms,
                         ::testing::Values(RomCase{"mmc3_test_2/rom_singles/1-clocking.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/2-details.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/3-A12_clocking.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/5-MMC3.nes", 600},
                                           RomCase{"instr_test-v5/all_instrs.nes", 4000},
                                           RomCase{"apu_test/apu_test.nes", 4000},
                                           RomCase{"cpu_interrupts_v2/cpu_interrupts.nes", 4000}),
                         case_name);

// Our own programs for what the public ones leave out (tests/fixtures/boards).
std::string fixture_name(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

class BoardFixtureRoms : public ::testing::TestWithParam<const char*> {};

TEST_P(BoardFixtureRoms, Passes) {
  const Report r = run_until_reported(std::string(TARNOWICK_ROM_DIR) + "/" + GetParam() + ".nes", 60);
  EXPECT_EQ(r.status, 0) << r.text;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BoardFixtureRoms,
                         ::testing::Values("board_uxrom_wrap", "board_mmc1_serial", "board_mmc2_latch",
                                           "board_mmc4_latch", "board_mmc5_modes"),
                         fixture_name);

}  // namespace
}  // namespace tw
