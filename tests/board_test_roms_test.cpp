// Test programs that run headless through the frame loop and report through work RAM at $6000:
// the status byte ($80 running, $81 asks for the reset button, below $80 the result), the
// signature DE B0 61 at $6001-$6003 and a zero-terminated text from $6004.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

struct RomCase {
  const char* path;
  int frame_limit;
};

std::string case_name(const ::testing::TestParamInfo<RomCase>& info) { return test_rom_case_name(info.param.path); }

class PublicBoardRoms : public ::testing::TestWithParam<RomCase> {};

TEST_P(PublicBoardRoms, Passes) {
  const TestRomOutcome r = run_test_rom(shared_test_rom(GetParam().path), 0, u32(GetParam().frame_limit));
  EXPECT_EQ(r.status, 0) << r.report;
}

// Not listed: 6-MMC3_alt, which tests the MMC3A's reload rule (below).
INSTANTIATE_TEST_SUITE_P(Roms, PublicBoardRoms,
                         ::testing::Values(RomCase{"mmc3_test_2/rom_singles/1-clocking.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/2-details.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/3-A12_clocking.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/4-scanline_timing.nes", 600},
                                           RomCase{"mmc3_test_2/rom_singles/5-MMC3.nes", 600},
                                           RomCase{"instr_test-v5/all_instrs.nes", 4000},
                                           RomCase{"apu_test/apu_test.nes", 4000},
                                           RomCase{"cpu_interrupts_v2/cpu_interrupts.nes", 4000},
                                           RomCase{"ppu_vbl_nmi/ppu_vbl_nmi.nes", 4000}),
                         case_name);

// A public MMC1 program on the 512 KiB wirings: a copy re-headered as NES 2.0 with its PRG ROM
// repeated up to 512 KiB, 8 KiB of CHR RAM and battery-backed work RAM of the given size (PRG
// NVRAM nibble n: 64 << n bytes).
struct WiringCase {
  const char* wiring;
  u8 prg_nvram_nibble;
};

std::string wiring_name(const ::testing::TestParamInfo<WiringCase>& info) { return info.param.wiring; }

class PublicRomOnMmc1Wirings : public ::testing::TestWithParam<WiringCase> {};

TEST_P(PublicRomOnMmc1Wirings, Passes) {
  const std::string source = test::read_text_file(shared_test_rom("apu_test/apu_test.nes"));
  ASSERT_GT(source.size(), 16u);
  const std::string prg = source.substr(16, size_t(u8(source[4])) * 16 * 1024);
  std::vector<u8> image = {'N',  'E', 'S', 0x1A, 32, 0, 0x12, 0x08, 0, 0, u8(GetParam().prg_nvram_nibble << 4),
                           0x07, 0,   0,   0,    0};
  while (image.size() < 16 + 512 * 1024) image.insert(image.end(), prg.begin(), prg.end());
  const std::string path = test::temp_path(std::string("apu_test-") + GetParam().wiring + ".nes");
  test::write_file(path, image);
  const TestRomOutcome r = run_test_rom(path, 0, 4000);
  EXPECT_EQ(r.status, 0) << r.report;
}

INSTANTIATE_TEST_SUITE_P(Roms, PublicRomOnMmc1Wirings,
                         ::testing::Values(WiringCase{"SUROM", 7}, WiringCase{"SXROM", 9}), wiring_name);

// The public program for the MMC3A's reload rule passes on that revision, chosen by an NES 2.0 header
// of submapper 4 or, for its own iNES 1.0 header, by --mmc3-revision a; by default the board is the
// MMC3C, where it fails.
TEST(PublicMmc3Revisions, TheRevisionAProgramPassesOnRevisionA) {
  const std::string alt = shared_test_rom("mmc3_test_2/rom_singles/6-MMC3_alt.nes");
  std::string image = test::read_text_file(alt);
  ASSERT_GT(image.size(), 16u);
  image[7] = char((image[7] & 0xF0) | 0x08);  // NES 2.0
  image[8] = char(0x40);                      // submapper 4
  image[10] = char(0x07);                     // 8 KiB PRG RAM for the report
  const std::string nes2 = test::temp_path("6-MMC3_alt-submapper4.nes");
  test::write_file(nes2, std::vector<u8>(image.begin(), image.end()));
  const TestRomOutcome on_submapper_4 = run_test_rom(nes2, 0, 600);
  EXPECT_EQ(on_submapper_4.status, 0) << on_submapper_4.report;
  EXPECT_NE(run_test_rom(alt, 0, 600).status, 0);

  const std::string report = test::temp_path("6-MMC3_alt.mem");
  const CliResult option =
      test::run_cli({alt, "--frames", "150", "--mmc3-revision", "a", "--mem-frame", "149", "--mem-out", report});
  ASSERT_EQ(option.code, 0) << option.err;
  EXPECT_NE(test::read_text_file(report).find("wram 0000: 00 DE B0 61"), std::string::npos);
  // An NES 2.0 header names its revision itself.
  const CliResult named = test::run_cli({nes2, "--frames", "1", "--mmc3-revision", "a"});
  EXPECT_EQ(named.code, 2);
  EXPECT_EQ(named.err, "--mmc3-revision: an NES 2.0 image names its revision by submapper (4: A)\n");
}

// Our own programs for what the public ones leave out (tests/fixtures/boards/*_cases.cmake): the
// build lists every assembled case with the address of its report.
struct FixtureCase {
  std::string name;
  u16 report;  // $6000: work RAM; else a CPU RAM address
};

std::vector<FixtureCase> board_fixture_cases() {
  std::vector<FixtureCase> cases;
  std::ifstream list(std::string(TARNOWICK_ROM_DIR) + "/board_fixtures.list");
  std::string name, report;
  while (list >> name >> report) cases.push_back({name, u16(std::stoul(report, nullptr, 16))});
  return cases;
}

std::string fixture_name(const ::testing::TestParamInfo<FixtureCase>& info) { return info.param.name; }

class BoardFixtureRoms : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(BoardFixtureRoms, Passes) {
  const std::string path = std::string(TARNOWICK_ROM_DIR) + "/" + GetParam().name + ".nes";
  const u16 report = GetParam().report;
  const TestRomOutcome r = report == 0x6000 ? run_test_rom(path, 0, 300) : run_cpu_ram_report_rom(path, report, 300);
  EXPECT_EQ(r.status, 0) << r.report;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BoardFixtureRoms, ::testing::ValuesIn(board_fixture_cases()), fixture_name);

// The list is written when the build is configured; losing it would silently run no fixture.
TEST(BoardFixtureList, NamesTheNintendoCases) {
  bool found = false;
  for (const FixtureCase& c : board_fixture_cases()) found = found || c.name == "board_mmc5_modes";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tw::test
