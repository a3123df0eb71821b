// nestest in its automation mode: started at $C000 it runs every official and unofficial opcode, and
// its golden log gives the registers and the cycle count before each of its 8991 instructions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "machine/cpu.h"
#include "machine/machine.h"

namespace tw {
namespace {

const std::string kNestestDir = std::string(TARNOWICK_TESTROMS) + "/nestest/";

struct LogState {
  unsigned pc, a, x, y, p, s;
  unsigned long long cycles;
};

bool parse_log_line(const std::string& line, LogState& out) {
  const size_t regs = line.find("A:");
  const size_t cyc = line.find("CYC:");
  if (regs == std::string::npos || cyc == std::string::npos) return false;
  return std::sscanf(line.c_str(), "%4x", &out.pc) == 1 &&
         std::sscanf(line.c_str() + regs, "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &out.a, &out.x, &out.y, &out.p, &out.s) ==
             5 &&
         std::sscanf(line.c_str() + cyc, "CYC:%llu", &out.cycles) == 1;
}

LogState machine_state() {
  return {cpu.pc, cpu.a, cpu.x, cpu.y, packed_status(0), cpu.s, static_cast<unsigned long long>(hw.cycles)};
}

std::string describe(const LogState& s) {
  char text[96];
  std::snprintf(text, sizeof text, "PC=%04X A=%02X X=%02X Y=%02X P=%02X SP=%02X CYC=%llu", s.pc, s.a, s.x, s.y, s.p,
                s.s, s.cycles);
  return text;
}

TEST(CpuNestest, EveryInstructionMatchesTheGoldenLog) {
  std::ifstream rom(kNestestDir + "nestest.nes", std::ios::binary);
  const std::vector<u8> image{std::istreambuf_iterator<char>(rom), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(load_cartridge(image.data(), image.size()));
  set_region(kNtsc);
  power_on(0);
  // The program reports errors by writing codes into RAM it expects to start cleared.
  std::memset(hw.ram, 0, sizeof hw.ram);
  request_reset();
  cpu.reset_pending = cpu.reset_due = 0;
  cpu.pc = 0xC000;
  cpu.s = 0xFD;
  unpack_status(0x24);
  hw.cycles = 7;

  std::ifstream log(kNestestDir + "nestest.log");
  std::string line;
  int line_number = 0;
  while (std::getline(log, line)) {
    ++line_number;
    LogState expected;
    ASSERT_TRUE(parse_log_line(line, expected)) << "line " << line_number;
    const LogState actual = machine_state();
    ASSERT_EQ(describe(actual), describe(expected)) << "before log line " << line_number << ": " << line;
    execute_instruction();
  }
  EXPECT_EQ(line_number, 8991);
  // The program's own verdict: error codes of the official and unofficial parts.
  EXPECT_EQ(hw.ram[2], 0);
  EXPECT_EQ(hw.ram[3], 0);
}

}  // namespace
}  // namespace tw
