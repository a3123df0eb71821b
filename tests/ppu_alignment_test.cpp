// The four CPU/PPU alignments of the NTSC console, as programs see them. Measured on about 50-60
// power-ups of one console, they differ only in one-PPU-clock offsets of a few events relative to
// the vertical-blank flag as $2002 shows it; one alignment, the reference, has none:
//
//   row  NMI  VBL reset  sprite 0 reset  sprite 0 set  overflow reset  overflow set
//   A    -1   -1         -1              0             -1              -1
//   B    0    -1         0               0             0               0
//   C    0    0          0               0             0               0      (reference)
//   D    0    0          0               +1            0               0
//
// The fixture timing_alignment measures each event the way those measurements did: it synchronises
// with the flag, then acts one PPU clock later each frame and records what it saw.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "run/frame_loop.h"
#include "run/options.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

// Where the fixture leaves its records (see tests/fixtures/timing/alignment_timing.s).
constexpr u16 kS0Reads = 0x0400;
constexpr u16 kOverflowReads = 0x0420;
constexpr u16 kResetReads = 0x0440;
constexpr u16 kNmiCounts = 0x0080;
constexpr u16 kDone = 0x00F0;
constexpr u8 kDoneMark = 0xA5;
constexpr int kFlagRounds = 32;
constexpr int kNmiRounds = 24;

// The first round in which each event shows; a round acts one PPU clock later than the one before.
struct EventRounds {
  int nmi;        // the NMI comes one INX earlier than in round 0
  int vbl_reset;  // $2002 bit 7 reads 0 near the pre-render line's dot 1
  int s0_reset;   // bit 6 reads 0 there
  int s0_set;     // bit 6 reads 1 near the sprite 0 hit
  int ovf_reset;  // bit 5 reads 0 near the pre-render line's dot 1
  int ovf_set;    // bit 5 reads 1 near the ninth sprite of line 100
};

// At the reference alignment. Round k of a $2002 sweep reads in the dot 3 x (the sweep's cycle
// offset) + k after the sync read, which falls in dot 1 of line 241: the VBL reset shows from the
// read in dot 1 of the pre-render line, the sprite 0 hit from the read in dot 129 of line 40 (the
// hit's own dot), the overflow from dot 131 of line 99; the two sprite flags are sampled later in
// the read's cycle than the VBL flag, so their reset shows two reads before it.
constexpr EventRounds kReference = {4, 15, 13, 16, 13, 13};

struct AlignmentRow {
  const char* row;
  int align;            // the --align value that gives the row
  EventRounds offsets;  // PPU clocks relative to the reference
};

int first_round(u16 records, int rounds, u8 bit, bool set) {
  for (int k = 0; k < rounds; ++k)
    if (((hw.ram[records + k] & bit) != 0) == set) return k;
  return -1;
}

int first_earlier_nmi() {
  for (int k = 1; k < kNmiRounds; ++k)
    if (hw.ram[kNmiCounts + k] < hw.ram[kNmiCounts]) return k;
  return -1;
}

EventRounds measure(int align) {
  EXPECT_TRUE(start_test_rom(std::string(TARNOWICK_ROM_DIR) + "/timing_alignment.nes", align));
  for (int f = 0; f < 400 && hw.ram[kDone] != kDoneMark; ++f) run_frame();
  EXPECT_EQ(hw.ram[kDone], kDoneMark) << "the fixture did not finish";
  return {first_earlier_nmi(),
          first_round(kResetReads, kFlagRounds, 0x80, false),
          first_round(kResetReads, kFlagRounds, 0x40, false),
          first_round(kS0Reads, kFlagRounds, 0x40, true),
          first_round(kResetReads, kFlagRounds, 0x20, false),
          first_round(kOverflowReads, kFlagRounds, 0x20, true)};
}

std::string row_name(const ::testing::TestParamInfo<AlignmentRow>& param) { return param.param.row; }

class CpuPpuAlignment : public ::testing::TestWithParam<AlignmentRow> {};

TEST_P(CpuPpuAlignment, ShowsItsRowOfOffsets) {
  const AlignmentRow& r = GetParam();
  const EventRounds seen = measure(r.align);
  const EventRounds& o = r.offsets;
  EXPECT_EQ(seen.nmi, kReference.nmi + o.nmi) << "NMI";
  EXPECT_EQ(seen.vbl_reset, kReference.vbl_reset + o.vbl_reset) << "VBL flag reset";
  EXPECT_EQ(seen.s0_reset, kReference.s0_reset + o.s0_reset) << "sprite 0 hit reset";
  EXPECT_EQ(seen.s0_set, kReference.s0_set + o.s0_set) << "sprite 0 hit set";
  EXPECT_EQ(seen.ovf_reset, kReference.ovf_reset + o.ovf_reset) << "overflow reset";
  EXPECT_EQ(seen.ovf_set, kReference.ovf_set + o.ovf_set) << "overflow set";
}

INSTANTIATE_TEST_SUITE_P(Rows, CpuPpuAlignment,
                         ::testing::Values(AlignmentRow{"A", 2, {-1, -1, -1, 0, -1, -1}},
                                           AlignmentRow{"B", 1, {0, -1, 0, 0, 0, 0}},
                                           AlignmentRow{"C", 0, {0, 0, 0, 0, 0, 0}},
                                           AlignmentRow{"D", 3, {0, 0, 0, 1, 0, 0}}),
                         row_name);

// The reference alignment is the one a run gets without --align.
TEST(CpuPpuAlignment, ReferenceIsTheDefault) {
  Options options;
  EXPECT_EQ(options.alignment, 0);
}

}  // namespace
}  // namespace tw::test
