// RAM views: which views are usable, validation on entry, invalidation by stores through the write
// dispatch, back-to-back runs with their counters and event-ring records.
#include <gtest/gtest.h>

#include <string>

#include "base/event_ring.h"
#include "cart/cartridge.h"
#include "native/capture_log.h"
#include "native/ram_views.h"
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

// Stands in for compiled code with the interpreter's own cycles, one instruction at a time while pc
// stays in [first, last], looking at `stop` and the code-store flag before each instruction as
// compiled views do.
template <u16 First, u16 Last>
void interpreted_view() {
  while (cpu.pc >= First && cpu.pc <= Last) {
    if (frame.stop || view_code_stored) return;
    execute_instruction();
  }
}

// $0300: LDA #$E8; STA $0306; NOP; DEX; JMP $0400 -- the STA turns the DEX into an INX.
// $0400: INX; JMP $8000
const u16 kEntriesA[] = {0x0300, 0x0302, 0x0305, 0x0306, 0x0307};
const ViewRun kRunA[] = {{0x0300, 10}};
const u8 kBytesA[] = {0xA9, 0xE8, 0x8D, 0x06, 0x03, 0xEA, 0xCA, 0x4C, 0x00, 0x04};
const u8 kBytesAfterStore[] = {0xA9, 0xE8, 0x8D, 0x06, 0x03, 0xEA, 0xE8, 0x4C, 0x00, 0x04};
const u16 kEntriesB[] = {0x0400, 0x0401};
const ViewRun kRunB[] = {{0x0400, 4}};
const u8 kBytesB[] = {0xE8, 0x4C, 0x00, 0x80};

const RamView kViews[] = {
    {interpreted_view<0x0300, 0x0309>, 5, kEntriesA, 1, kRunA, kBytesA, 0xAAAA0001, 0x11},
    {interpreted_view<0x0300, 0x0309>, 5, kEntriesA, 1, kRunA, kBytesAfterStore, 0xAAAA0002, 0x22},
    {interpreted_view<0x0400, 0x0403>, 2, kEntriesB, 1, kRunB, kBytesB, 0xBBBB0001, 0x33},
};
constexpr u32 kViewA = 0, kViewAfterStore = 1, kViewB = 2;

class RamViewTest : public BusMachineTest {
 protected:
  void SetUp() override {
    BusMachineTest::SetUp();
    for (u32 i = 0; i < sizeof kBytesA; ++i) hw.ram[0x300 + i] = kBytesA[i];
    for (u32 i = 0; i < sizeof kBytesB; ++i) hw.ram[0x400 + i] = kBytesB[i];
    reset_views(kViews, 3);
  }
  void TearDown() override {
    reset_views(nullptr, 0);
    BusMachineTest::TearDown();
  }
};

TEST_F(RamViewTest, UsableViewsKeepToCoveredMemoryAndClearOfTheStackPage) {
  struct Case {
    ViewRun run;
    u16 entry;
    bool usable;
  };
  const Case cases[] = {
      {{0x0300, 4}, 0x0300, true},  {{0x0300, 4}, 0x0B00, false},  // an entry in a mirror
      {{0x0300, 0}, 0x0300, false}, {{0x07FF, 1}, 0x07FF, true},
      {{0x07FF, 2}, 0x07FF, false},                                 // runs into the mirror at $0800
      {{0x00F0, 16}, 0x00F0, true}, {{0x00F0, 17}, 0x00F0, false},  // reaches the stack page
      {{0x0180, 4}, 0x0180, false}, {{0x0200, 4}, 0x0200, true},
      {{0x6000, 4}, 0x6000, false},  // work RAM of a cartridge
      {{0xFFFF, 2}, 0xFFFF, false},
  };
  static const u8 kAnyBytes[32] = {};
  for (const Case& c : cases) {
    const RamView view = {interpreted_view<0, 0>, 1, &c.entry, 1, &c.run, kAnyBytes, 0, 0};
    reset_views(&view, 1);
    EXPECT_EQ(view_counters().usable, c.usable ? 1u : 0u) << std::hex << c.run.address << " " << c.run.length;
    EXPECT_EQ(view_counters().compiled, 1u);
    const std::string list = view_list_text(&view, 1);
    EXPECT_NE(list.find(c.usable ? " unknown\n" : " unusable\n"), std::string::npos) << list;
  }
}

TEST_F(RamViewTest, ViewListBeforeAndAfterReset) {
  const std::string list = view_list_text(kViews, 3);
  EXPECT_EQ(list,
            "# RAM views: index hash first-last entries folded-bytes runs state\n"
            "view 0 AAAA0001 0300-0307 5 10 1 unknown\n"
            "view 1 AAAA0002 0300-0307 5 10 1 unknown\n"
            "view 2 BBBB0001 0400-0401 2 4 1 unknown\n");
  reset_views(nullptr, 0);
  EXPECT_NE(view_list_text(kViews, 3).find("view 2 BBBB0001 0400-0401 2 4 1 -\n"), std::string::npos);
}

TEST_F(RamViewTest, TheViewWhoseBytesMatchValidatesAndTheOtherIsRejectedOnce) {
  hw.ram[0x306] = 0xE8;  // memory as after the store
  EXPECT_EQ(find_view(0x0300), int(kViewAfterStore));
  EXPECT_EQ(find_view(0x0306), int(kViewAfterStore));
  EXPECT_EQ(find_view(0x0300), int(kViewAfterStore));
  const ViewCounters& c = view_counters();
  EXPECT_EQ(c.validated, 1u);
  EXPECT_EQ(c.rejected, 1u);
  EXPECT_EQ(ring_total(kRingViewValid), 1u);
  EXPECT_EQ(ring_total(kRingViewReject), 1u);
  EXPECT_EQ(find_view(0x0301), -1);  // not an entry
  EXPECT_EQ(find_view(0x0B00), -1);  // a mirror has no offset
}

TEST_F(RamViewTest, StoresInvalidateOnlyWhenTheyChangeCode) {
  ASSERT_EQ(find_view(0x0300), int(kViewA));
  write_cycle(0x0306, 0xCA, 0);  // the byte RAM already holds
  EXPECT_EQ(view_counters().invalidated_by_stores, 0u);
  EXPECT_EQ(find_view(0x0300), int(kViewA));
  write_cycle(0x0310, 0x55, 0);  // not code
  EXPECT_EQ(view_counters().invalidated_by_stores, 0u);

  write_cycle(0x0B06, 0xE8, 0);  // through a mirror: the code at $0306 changes
  EXPECT_EQ(hw.ram[0x306], 0xE8);
  EXPECT_EQ(view_counters().invalidated_by_stores, 1u);
  EXPECT_EQ(view_code_stored, 1);
  EXPECT_EQ(ring_total(kRingViewInvalid), 1u);
  EXPECT_EQ(find_view(0x0300), int(kViewAfterStore));
  EXPECT_EQ(view_counters().rejected, 1u);  // view A, compared again after the store

  write_cycle(0x0306, 0xCA, 0);  // back: A was invalid and is compared afresh, without a count
  EXPECT_EQ(view_counters().invalidated_by_stores, 2u);
  EXPECT_EQ(find_view(0x0300), int(kViewA));
  EXPECT_EQ(view_counters().validated, 3u);
}

TEST_F(RamViewTest, MemoryReplacedBehindTheDispatchIsComparedAfresh) {
  ASSERT_EQ(find_view(0x0300), int(kViewA));
  hw.ram[0x306] = 0xE8;  // as a loaded save state would leave it
  invalidate_views();
  EXPECT_EQ(find_view(0x0300), int(kViewAfterStore));
  EXPECT_EQ(view_counters().validated, 2u);
  EXPECT_EQ(view_counters().rejected, 1u);
  EXPECT_EQ(view_counters().invalidated_by_stores, 0u);
}

TEST_F(RamViewTest, ViewsRunBackToBackAndAStoreIntoRunningCodeEndsTheBlock) {
  cpu.pc = 0x0300;
  cpu.x = 0x10;
  const int first = find_view(cpu.pc);
  ASSERT_EQ(first, int(kViewA));
  run_view(first);
  // A stopped before the changed instruction; the view made from the new bytes ran it (INX), then B.
  EXPECT_EQ(cpu.pc, 0x8000);
  EXPECT_EQ(cpu.x, 0x12);
  EXPECT_EQ(frame.stop, 0);
  const ViewCounters& c = view_counters();
  EXPECT_EQ(c.entries, 3u);
  EXPECT_EQ(c.validated, 3u);
  EXPECT_EQ(c.rejected, 1u);
  EXPECT_EQ(c.invalidated_by_stores, 1u);
  EXPECT_EQ(c.block_exits_after_code_stores, 1u);
  EXPECT_EQ(ring_total(kRingViewExit), 1u);
  record_view_frame();
  record_view_frame();
  const std::string dump = capture_text([](std::FILE* out) { ring_dump(out, 0, -1); });
  EXPECT_NE(dump.find("view.exit pc=0305 view=0\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("view.frame entries=3 validated=3\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("view.frame entries=0 validated=0\n"), std::string::npos) << dump;
}

TEST_F(RamViewTest, StoresNoViewExpectsAreCapturedAsVolatile) {
  start_capture();
  write_cycle(0x0306, 0x77, 0);  // neither version of the code has $77 there
  write_cycle(0x0306, 0xE8, 0);  // the second version's byte
  write_cycle(0x0306, 0x77, 0);
  const std::string path = temp_path("volatile.log");
  ASSERT_GE(write_capture_log(path.c_str()), 0);
  const std::string text = read_text_file(path);
  EXPECT_NE(text.find("\nvolatile 0306 77 00000011 2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("volatile 0306 E8"), std::string::npos) << text;
}

TEST_F(RamViewTest, DiskProgramRamIsCoveredAndItsStoresReachTheViews) {
  const ViewRun run = {0x6000, 2};
  const u16 entry = 0x6000;
  const u8 bytes[] = {0xE8, 0x60};
  const RamView view = {interpreted_view<0x6000, 0x6001>, 1, &entry, 1, &run, bytes, 0, 0};
  cart.is_disk = 1;
  cart.board = 20;
  cart.wram[0] = 0xE8;
  cart.wram[1] = 0x60;
  reset_views(&view, 1);
  EXPECT_EQ(view_counters().usable, 1u);
  EXPECT_EQ(find_view(0x6000), 0);
  write_cycle(0x6001, 0x60, 0);
  EXPECT_EQ(view_counters().invalidated_by_stores, 0u);
  write_cycle(0x6001, 0xEA, 0);
  EXPECT_EQ(view_counters().invalidated_by_stores, 1u);
  cart.is_disk = 0;
  cart.board = 0;
}

TEST(CoveredMemory, OffsetsOfCpuRamAndDiskProgramRam) {
  struct Case {
    u16 address;
    bool disk;
    int offset;
  };
  const Case cases[] = {{0x0000, false, 0},     {0x07FF, false, 0x7FF}, {0x0800, false, -1},
                        {0x1FFF, true, -1},     {0x6000, false, -1},    {0x6000, true, 0x800},
                        {0xDFFF, true, 0x87FF}, {0xE000, true, -1},     {0x5FFF, true, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(covered_offset(c.address, c.disk), c.offset) << std::hex << c.address;
    if (c.offset >= 0) {
      EXPECT_EQ(covered_address(u32(c.offset)), c.address);
    }
  }
}

}  // namespace
}  // namespace tw::test
