// The interpreter miss log: ROM counters per page, window and address, the RAM section, and the
// forms of old lines that a merge accepts.
#include <gtest/gtest.h>

#include <string>

#include "cart/cart_image.h"
#include "machine/machine.h"
#include "native/miss_log.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

const char* const kHeader =
    "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
    "# Written by cyc_interp --miss-log (merged across runs).\n";

class MissLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<u8> image = make_ines_image(0, 2, 1);  // 32 KiB: eight 4 KiB pages
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    set_region(kNtsc);
    power_on(0);
    start_miss_log();
  }

  static std::string write_log(const std::string& path, std::string& summary) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(write_miss_log(path.c_str()));
    summary = testing::internal::GetCapturedStdout();
    return read_text_file(path);
  }
};

TEST_F(MissLogTest, CountsRomStartsByPageAndRamStartsByOpcodes) {
  note_miss(0x8000, true, false);
  note_miss(0x8000, true, false);
  note_miss(0xC123, true, false);
  hw.ram[0x300] = 0xA9;
  note_miss(0x0300, false, true);
  note_miss(0x0300, false, true);
  hw.ram[0x400] = 0xA9;
  note_miss(0x0400, false, true);
  hw.ram[0x400] = 0xE8;
  note_miss(0x0400, false, true);
  note_miss(0x2002, false, false);  // neither ROM nor RAM code
  const std::string path = temp_path("miss-counts.log");
  std::string summary;
  EXPECT_EQ(write_log(path, summary),
            std::string(kHeader) +
                "4k:00:8000 2\n"
                "4k:04:C123 1\n"
                "#\n# 2 RAM addresses also started an instruction this run (not seedable).\n"
                "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                "# there; 1 means only operands change at that address.\n# address count opcodes\n"
                "# 0300 2 1\n# 0400 2 2\n# 1 addresses with one opcode, 1 with several\n");
  EXPECT_EQ(summary, "miss-log: 2 ROM addresses started an instruction on the interpreter this run -> " + path + "\n");
}

TEST_F(MissLogTest, MergeAcceptsPagesBanksAndAddressesWithinTheImage) {
  const std::string path = temp_path("miss-merge.log");
  const std::string old = std::string(kHeader) +
                          "# 8000 9\n"  // a comment
                          "4k:01:9000 5\n"
                          "4k:01:9000 2\n"
                          "4k:08:8000 7\n"  // page 8: past the 32 KiB image
                          "2:A000 3\n"      // 8 KiB bank 2 at $A000: page 4
                          "3:B000\n"        // bank 3, upper half: page 7; no count counts 1
                          "4:8000 1\n"      // bank 4: past the image
                          "C123 0\n"        // the page mapped at $C123 now; a zero count counts 1
                          "7FFF 3\n"        // not ROM
                          "4k:00:8000 4294967295\n"
                          "4k:02:8000 99999999999\n"  // saturates
                          "hello 2\n"                 // not a record: kept as it was
                          "4k:zz:8000 1\n";
  write_file(path, std::vector<u8>(old.begin(), old.end()));
  note_miss(0x8000, true, false);  // saturates with the merged count
  std::string summary;
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_log(path, summary), std::string(kHeader) +
                                          "4k:00:8000 4294967295\n"
                                          "4k:01:9000 7\n"
                                          "4k:02:8000 4294967295\n"
                                          "4k:04:A000 3\n"
                                          "4k:04:C123 1\n"
                                          "4k:07:B000 1\n"
                                          "# 2 lines of earlier runs that cannot be read, kept as they were:\n"
                                          "hello 2\n"
                                          "4k:zz:8000 1\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " line 14 cannot be read, kept as it is: hello 2\n" + path +
                                                        " line 15 cannot be read, kept as it is: 4k:zz:8000 1\n");
  EXPECT_EQ(summary, "miss-log: 1 ROM addresses started an instruction on the interpreter this run -> " + path + "\n");
}

}  // namespace
}  // namespace tw::test
