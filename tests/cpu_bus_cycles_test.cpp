// The exact bus cycles of each addressing mode and instruction class, dummy accesses included.
#include <cctype>
#include <string>
#include <vector>

#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

// Marks a Cycle whose byte is not checked. value is an int so that -1 can never equal a byte from
// 0 to 255.
constexpr int kAny = -1;

// One expected bus cycle: its kind (R, W or F below), the address on the bus and the byte moved.
struct Cycle {
  u8 kind;
  u16 address;
  int value;  // kAny when the byte does not matter
};

// One instruction run on its own: its bytes, X and Y, extra RAM bytes, and every cycle expected
// from the opcode fetch to the last access.
struct SequenceCase {
  const char* name;
  std::vector<u8> code;  // placed at $0300, or at `origin`
  u8 x, y;
  // Address/byte pairs written into RAM after the code, so an entry can overwrite a code byte that
  // shares its RAM slot.
  std::vector<std::pair<u16, u8>> memory;
  std::vector<Cycle> expected;
  // Only the cross-page branch case moves the code, to $03F0, so that its taken branch leaves page
  // $03.
  u16 origin = kCodeStart;
  // Copied into cpu.z. BNE ($D0) is not taken when it is 1.
  u8 zero = 0;
};

constexpr u8 R = kCycleRead, W = kCycleWrite, F = kCycleOpcode;

// Worked addresses: absolute,X $04FF + 2 gives $0501, first read at $0401 before the carry reaches
// the high byte. In (zp,X), $FE + 1 puts the pointer at $FF and $00. JMP ($04FF) takes its high
// byte from $0400. The page-crossing branch goes from $03F2 + $20 to $0412, after a read of $0312.
// SHX $12F0,Y with Y = $20 crosses into page $13, so it writes X AND $13 = $05 AND $13 = $01 to
// $0110, with the high byte replaced by that value.
const SequenceCase kCases[] = {
    {"immediate", {0xA9, 0x42}, 0, 0, {}, {{F, 0x0300, 0xA9}, {R, 0x0301, 0x42}}},
    {"zero page", {0xA5, 0x10}, 0, 0, {{0x10, 0x55}}, {{F, 0x0300, 0xA5}, {R, 0x0301, 0x10}, {R, 0x0010, 0x55}}},
    {"zero page,X wraps in page zero",
     {0xB5, 0xF0},
     0x20,
     0,
     {{0x10, 0x66}},
     {{F, 0x0300, 0xB5}, {R, 0x0301, 0xF0}, {R, 0x00F0, kAny}, {R, 0x0010, 0x66}}},
    {"zero page,Y store",
     {0x96, 0x80},
     0x77,
     0x05,
     {},
     {{F, 0x0300, 0x96}, {R, 0x0301, 0x80}, {R, 0x0080, kAny}, {W, 0x0085, 0x77}}},
    {"absolute",
     {0xAD, 0x34, 0x05},
     0,
     0,
     {{0x534, 0x99}},
     {{F, 0x0300, 0xAD}, {R, 0x0301, 0x34}, {R, 0x0302, 0x05}, {R, 0x0534, 0x99}}},
    {"absolute,X read in page",
     {0xBD, 0x00, 0x04},
     0x01,
     0,
     {},
     {{F, 0x0300, 0xBD}, {R, 0x0301, 0x00}, {R, 0x0302, 0x04}, {R, 0x0401, kAny}}},
    {"absolute,X read across a page reads the uncarried address first",
     {0xBD, 0xFF, 0x04},
     0x02,
     0,
     {},
     {{F, 0x0300, 0xBD}, {R, 0x0301, 0xFF}, {R, 0x0302, 0x04}, {R, 0x0401, kAny}, {R, 0x0501, kAny}}},
    {"absolute,X store always reads first",
     {0x9D, 0x00, 0x04},
     0x01,
     0,
     {},
     {{F, 0x0300, 0x9D}, {R, 0x0301, 0x00}, {R, 0x0302, 0x04}, {R, 0x0401, kAny}, {W, 0x0401, 0}}},
    {"(zp,X) wraps the pointer in page zero",
     {0xA1, 0xFE},
     0x01,
     0,
     {{0xFF, 0x34}, {0x00, 0x05}, {0x534, 0x77}},
     {{F, 0x0300, 0xA1},
      {R, 0x0301, 0xFE},
      {R, 0x00FE, kAny},
      {R, 0x00FF, 0x34},
      {R, 0x0000, 0x05},
      {R, 0x0534, 0x77}}},
    {"(zp),Y read across a page",
     {0xB1, 0x20},
     0,
     0x10,
     {{0x20, 0xF8}, {0x21, 0x04}},
     {{F, 0x0300, 0xB1},
      {R, 0x0301, 0x20},
      {R, 0x0020, 0xF8},
      {R, 0x0021, 0x04},
      {R, 0x0408, kAny},
      {R, 0x0508, kAny}}},
    {"(zp),Y store in page still reads first",
     {0x91, 0x20},
     0,
     0x01,
     {{0x20, 0x00}, {0x21, 0x04}},
     {{F, 0x0300, 0x91}, {R, 0x0301, 0x20}, {R, 0x0020, 0x00}, {R, 0x0021, 0x04}, {R, 0x0401, kAny}, {W, 0x0401, 0}}},
    {"read-modify-write writes the old value back",
     {0xE6, 0x10},
     0,
     0,
     {{0x10, 0x07}},
     {{F, 0x0300, 0xE6}, {R, 0x0301, 0x10}, {R, 0x0010, 0x07}, {W, 0x0010, 0x07}, {W, 0x0010, 0x08}}},
    {"read-modify-write absolute,X",
     {0x1E, 0x00, 0x04},
     0x01,
     0,
     {{0x401, 0x41}},
     {{F, 0x0300, 0x1E},
      {R, 0x0301, 0x00},
      {R, 0x0302, 0x04},
      {R, 0x0401, 0x41},
      {R, 0x0401, 0x41},
      {W, 0x0401, 0x41},
      {W, 0x0401, 0x82}}},
    {"unofficial read-modify-write (zp),Y",
     {0xD3, 0x20},
     0,
     0x01,
     {{0x20, 0x00}, {0x21, 0x04}, {0x401, 0x05}},
     {{F, 0x0300, 0xD3},
      {R, 0x0301, 0x20},
      {R, 0x0020, 0x00},
      {R, 0x0021, 0x04},
      {R, 0x0401, 0x05},
      {R, 0x0401, 0x05},
      {W, 0x0401, 0x05},
      {W, 0x0401, 0x04}}},
    {"implied reads the next byte", {0xEA, 0x5A}, 0, 0, {}, {{F, 0x0300, 0xEA}, {R, 0x0301, 0x5A}}},
    {"$FA is an implied NOP", {0xFA, 0x11}, 0, 0, {}, {{F, 0x0300, 0xFA}, {R, 0x0301, 0x11}}},
    {"accumulator", {0x0A, 0x00}, 0, 0, {}, {{F, 0x0300, 0x0A}, {R, 0x0301, 0x00}}},
    {"PHA", {0x48}, 0, 0, {}, {{F, 0x0300, 0x48}, {R, 0x0301, kAny}, {W, 0x01FD, 0}}},
    {"PLA reads the stack before moving",
     {0x68},
     0,
     0,
     {{0x1FE, 0x3C}},
     {{F, 0x0300, 0x68}, {R, 0x0301, kAny}, {R, 0x01FD, kAny}, {R, 0x01FE, 0x3C}}},
    {"JSR",
     {0x20, 0x00, 0x04},
     0,
     0,
     {},
     {{F, 0x0300, 0x20},
      {R, 0x0301, 0x00},
      {R, 0x01FD, kAny},
      {W, 0x01FD, 0x03},
      {W, 0x01FC, 0x02},
      {R, 0x0302, 0x04}}},
    {"RTS reads the pulled address before going past it",
     {0x60},
     0,
     0,
     {{0x1FE, 0x41}, {0x1FF, 0x05}},
     {{F, 0x0300, 0x60},
      {R, 0x0301, kAny},
      {R, 0x01FD, kAny},
      {R, 0x01FE, 0x41},
      {R, 0x01FF, 0x05},
      {R, 0x0541, kAny}}},
    {"RTI",
     {0x40},
     0,
     0,
     {{0x1FE, 0x20}, {0x1FF, 0x41}, {0x100, 0x05}},
     {{F, 0x0300, 0x40},
      {R, 0x0301, kAny},
      {R, 0x01FD, kAny},
      {R, 0x01FE, 0x20},
      {R, 0x01FF, 0x41},
      {R, 0x0100, 0x05}}},
    {"JMP (ind) keeps the pointer's page",
     {0x6C, 0xFF, 0x04},
     0,
     0,
     {{0x4FF, 0x34}, {0x400, 0x12}, {0x500, 0x99}},
     {{F, 0x0300, 0x6C}, {R, 0x0301, 0xFF}, {R, 0x0302, 0x04}, {R, 0x04FF, 0x34}, {R, 0x0400, 0x12}}},
    {"branch not taken", {0xD0, 0x05}, 0, 0, {}, {{F, 0x0300, 0xD0}, {R, 0x0301, 0x05}}, kCodeStart, 1},
    {"branch taken in page", {0xD0, 0x05}, 0, 0, {}, {{F, 0x0300, 0xD0}, {R, 0x0301, 0x05}, {R, 0x0302, kAny}}},
    {"branch taken across a page reads the unfixed target",
     {0xD0, 0x20},
     0,
     0,
     {},
     {{F, 0x03F0, 0xD0}, {R, 0x03F1, 0x20}, {R, 0x03F2, kAny}, {R, 0x0312, kAny}},
     0x03F0},
    {"SHX at abs,Y across a page",
     {0x9E, 0xF0, 0x12},
     0x05,
     0x20,
     {},
     {{F, 0x0300, 0x9E}, {R, 0x0301, 0xF0}, {R, 0x0302, 0x12}, {R, 0x1210, kAny}, {W, 0x0110, 0x01}}},
    {"BRK pushes the address after its padding byte and P with B",
     {0x00, 0xFF},
     0,
     0,
     {},
     {{F, 0x0300, 0x00},
      {R, 0x0301, 0xFF},
      {W, 0x01FD, 0x03},
      {W, 0x01FC, 0x02},
      {W, 0x01FB, 0x34},
      {R, 0xFFFE, 0x00},
      {R, 0xFFFF, 0xA0}}},
    {"halting opcode",
     {0x02},
     0,
     0,
     {},
     {{F, 0x0300, 0x02}, {R, 0x0301, kAny}, {R, 0xFFFF, kAny}, {R, 0xFFFE, kAny}, {R, 0xFFFE, kAny}}},
};

// BusMachineTest supplies the recording helpers used below, and WithParamInterface gives each test
// one SequenceCase.
class CpuBusCycles : public BusMachineTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(CpuBusCycles, MatchTheNmosTables) {
  const SequenceCase& c = GetParam();
  u16 address = c.origin;
  // Each byte goes through & 0x7FF, so an origin of $0300 or $03F0 maps straight onto its slot in
  // hw.ram.
  for (u8 b : c.code) hw.ram[address++ & 0x7FF] = b;
  for (const auto& [where, value] : c.memory) hw.ram[where & 0x7FF] = value;
  cpu.pc = c.origin;
  cpu.x = c.x;
  cpu.y = c.y;
  // Cases that leave zero at its default run with Z = 0.
  cpu.z = c.zero;
  // Recording begins after all setup, so only the one instruction's cycles land in cycles_seen().
  start_recording();
  execute_instruction();

  const std::vector<BusCycleRecord>& seen = cycles_seen();
  // This is an ASSERT rather than an EXPECT because, on a length mismatch, the loop below would
  // index past c.expected.
  ASSERT_EQ(seen.size(), c.expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i + 1));
    EXPECT_EQ(seen[i].kind, c.expected[i].kind);
    EXPECT_EQ(seen[i].address, c.expected[i].address);
    // Dummy accesses marked kAny are checked only for kind and address.
    if (c.expected[i].value != kAny) {
      EXPECT_EQ(seen[i].value, c.expected[i].value);
    }
    // done must be set on the final cycle alone, which marks where the instruction ends.
    EXPECT_EQ(seen[i].done, i + 1 == seen.size());
    // None of these cases starts a DMA, so no cycle may carry the DMA flag.
    EXPECT_FALSE(seen[i].dma);
  }
}

// gtest accepts only letters, digits and underscores in test names, so every other character
// becomes '_'. For example, "zero page,X wraps in page zero" becomes
// "zero_page_X_wraps_in_page_zero".
std::string case_name(const ::testing::TestParamInfo<SequenceCase>& param) {
  std::string name;
  // The cast keeps a negative char out of isalnum, where it would be undefined.
  for (const char* p = param.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(ByClass, CpuBusCycles, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace tw::test
