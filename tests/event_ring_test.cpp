// Folding, wrap-around and ranges of the event ring dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/event_ring.h"
#include "machine/machine.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Returns ring_dump's text for the frame range first..last. The tests pass (0, -1) to see every
// record.
std::string dump(long first, long last) {
  return capture_text([&](std::FILE* out) { ring_dump(out, first, last); });
}

class EventRing : public ::testing::Test {
 protected:
  // The ring is global state, so each test starts it empty with the frame and cycle counters at
  // zero. This fixes the leading numbers of every dumped record.
  void SetUp() override {
    ring_clear();
    frame.frames = 0;
    hw.cycles = 0;
  }
};

// 10000 identical events fold into one record printed with x10000, while the kind's total still
// counts each one.
TEST_F(EventRing, IdenticalReadsFoldIntoOneRecord) {
  for (int i = 0; i < 10000; ++i) ring_event(kRingFdsRead, 0x4031, 0x5A);
  EXPECT_EQ(ring_count(), 1u);
  EXPECT_EQ(ring_total(kRingFdsRead), 10000u);
  EXPECT_NE(dump(0, -1).find("0 0 0 fds.read 4031 5A x10000\n"), std::string::npos);
}

TEST_F(EventRing, FoldingRules) {
  // ram.interp folds across PCs of one chunk and keeps the first pc.
  ring_event(kRingRamInterp, 0x0300, 0x0000);
  ring_event(kRingRamInterp, 0x0310, 0x0000);
  // fds.env folds across gains; the newest b is kept.
  ring_event(kRingFdsEnv, 1, 10);
  ring_event(kRingFdsEnv, 1, 12);
  // fds.write never folds.
  ring_event(kRingFdsWrite, 0x4024, 1);
  ring_event(kRingFdsWrite, 0x4024, 1);
  // A new frame starts a new record.
  frame.frames = 1;
  ring_event(kRingFdsEnv, 1, 12);
  // ram.interp gives 1, fds.env 1, fds.write 2, and fds.env again in frame 1: five records, with
  // fds.env's total at 3.
  EXPECT_EQ(ring_count(), 5u);
  const std::string text = dump(0, -1);
  EXPECT_NE(text.find("ram.interp pc=0300 chunk=0000 x2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fds.env mod gain=12 x2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# totals since power-on (repeats included): fds.write=2 ram.interp=2 fds.env=3\n"),
            std::string::npos)
      << text;
}

TEST_F(EventRing, DetailKindsKeepTheirThirdValue) {
  ring_event_with_detail(kRingState, 1, 120, 70000);
  ring_event_with_detail(kRingFdsSave, 7, 2, 131000);  // reason 3: exit
  ring_event_with_detail(kRingFdsSave, 12, 2, 0);      // reason 6 is not defined
  ring_event(40, 1, 1);                                // kinds above 32 are ignored
  const std::string text = dump(0, -1);
  EXPECT_NE(text.find("state load frame=120 bytes=70000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fds.save saved (exit) sides=2 bytes=131000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fds.save FAILED (?) sides=2 bytes=0\n"), std::string::npos) << text;
  EXPECT_EQ(ring_count(), 3u);
}

TEST_F(EventRing, WrapAroundKeepsTheNewestRecords) {
  // There are ten more events than slots, so records 0 to 9 are overwritten and the dump's oldest
  // index is 10.
  const u64 total = u64(kRingCapacity) + 10;
  for (u64 i = 0; i < total; ++i) ring_event(kRingFdsWrite, 0x4024, u32(i));
  const std::string text = dump(0, -1);
  // rfind from position 0 can only match at the start, so this is a starts-with check on the
  // header.
  EXPECT_EQ(
      text.rfind("# cyc event ring: 1048586 events recorded, 1048576 held (oldest index 10), capacity 1048576\n", 0),
      0u);
  // A record line starts with its index and frame. Record 10 carries value 10, printed as 0A.
  EXPECT_NE(text.find("\n10 0 0 fds.write 4024 0A\n"), std::string::npos);
  EXPECT_EQ(text.find("\n9 0 0 fds.write"), std::string::npos);
}

TEST_F(EventRing, FrameRangeFiltersRecordsButNotTotals) {
  // One motor event per frame 0 to 7, so each record's index equals its frame.
  for (u32 f = 0; f < 8; ++f) {
    frame.frames = f;
    ring_event(kRingFdsMotor, 0, 1);
  }
  const std::string text = dump(5, 5);
  // The totals line still counts all eight events, though only frame 5's record is listed.
  EXPECT_NE(text.find("fds.motor=8"), std::string::npos);
  EXPECT_NE(text.find("\n5 5 0 fds.motor on\n"), std::string::npos);
  EXPECT_EQ(text.find(" 4 0 fds.motor"), std::string::npos);
  EXPECT_EQ(text.find(" 6 0 fds.motor"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
