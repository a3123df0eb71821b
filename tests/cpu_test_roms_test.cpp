// Public CPU test programs run from reset on the interpreter and the bus engine. They print their
// verdict with tile numbers that are ASCII codes, so it can be read back from nametable RAM.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "ppu/ppu.h"

namespace tw {
namespace {

std::string screen_text() {
  std::string text;
  for (int i = 0; i < 960; ++i) {
    const u8 c = nametable_ram[i];
    text += c >= 0x20 && c < 0x7F ? char(c) : ' ';
    if (i % 32 == 31) text += '\n';
  }
  return text;
}

bool verdict_shown(const std::string& text) {
  return text.find("Passed") != std::string::npos || text.find("Failed") != std::string::npos;
}

void run_reset_sequence() {
  cpu.reset_due = 0;
  begin_cycle(0x0000, kCycleNone);
  end_cycle(false);
  interrupt_sequence(false);
}

void run_one_frame() {
  frame.stop = frame.frame_end = 0;
  while (!frame.stop) execute_instruction();
}

class CpuTestRoms : public ::testing::TestWithParam<const char*> {};

TEST_P(CpuTestRoms, Pass) {
  std::ifstream in(std::string(TARNOWICK_TESTROMS) + "/" + GetParam(), std::ios::binary);
  const std::vector<u8> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(load_cartridge(image.data(), image.size()));
  set_region(kNtsc);
  power_on(0);
  request_reset();
  run_reset_sequence();
  std::string text;
  for (int f = 0; f < 1200 && !verdict_shown(text); ++f) {
    run_one_frame();
    if (f % 10 == 9) text = screen_text();
  }
  EXPECT_NE(text.find("Passed"), std::string::npos) << text;
}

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
    [](const ::testing::TestParamInfo<const char*>& param) {
      std::string name;
      for (const char* p = param.param; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name.substr(0, name.size() - 4);
    });

}  // namespace
}  // namespace tw
