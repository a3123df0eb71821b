// The AccuracyCoin harnesses: the menu-table walk, the suite runner's state machine and report, and
// the spam harness, driven by a RAM image the tests write as the test program would.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/acccoin_harness.h"
#include "run/spam_harness.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Describes one page of the menu tables as menu_rom lays it out.
struct MenuPage {
  std::string name;
  std::vector<std::pair<std::string, u16>> entries;  // name, result address
};

// A 32 KiB PRG ROM holding the menu tables: pointers at $8100, the pages right after them.
std::vector<u8> menu_rom(const std::vector<MenuPage>& pages) {
  // The filler is $EA, so any byte the tables do not set reads as filler and never as the $FF that
  // ends a name or a page.
  std::vector<u8> rom(0x8000, 0xEA);
  // The pointer table sits at ROM offset $100 (CPU $8100), two little-endian bytes per page, and
  // page data follows it. With two pages, the first page begins at offset $104, and its pointer
  // holds $8104.
  u32 at = 0x100 + 2 * u32(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    rom[0x100 + 2 * p] = u8(0x8000 + at);
    rom[0x101 + 2 * p] = u8((0x8000 + at) >> 8);
    // A name is its bytes followed by $FF. An entry is a name, its result address in little-endian
    // order, and two zero bytes. One more $FF after the last entry ends the page.
    auto put_name = [&](const std::string& name) {
      for (char c : name) rom[at++] = u8(c);
      rom[at++] = 0xFF;
    };
    put_name(pages[p].name);
    for (const auto& [name, address] : pages[p].entries) {
      put_name(name);
      rom[at++] = u8(address);
      rom[at++] = u8(address >> 8);
      rom[at++] = 0;
      rom[at++] = 0;
    }
    rom[at++] = 0xFF;
  }
  return rom;
}

// Builds a PrgRom from the vector's data pointer and length, so the vector must outlive every call
// that uses it.
PrgRom rom_of(const std::vector<u8>& bytes) { return {bytes.data(), u32(bytes.size())}; }

// The entries cover each outcome the report prints, a name holding byte $01 (printed as "?"), an
// address below $400, and a page whose only address is $0C07.
const std::vector<MenuPage> kPages = {
    {"CPU Behavior",
     {{"Passes", 0x0401},
      {"Passes with a code", 0x0402},
      {"Bad\x01name", 0x0403},
      {"Fails late", 0x0404},
      {"Skipped", 0x0405},
      {"Never ran", 0x0406},
      {"Draws only", 0x0300}}},
    {"Mirrors", {{"Through a mirror", 0x0C07}}},
};

TEST(MenuTables, PagesAndEntriesComeFromTheRom) {
  const std::vector<u8> rom = menu_rom(kPages);
  ASSERT_EQ(menu_page_count(rom_of(rom)), 2);
  const std::vector<MenuEntry> first = menu_page_entries(rom_of(rom), 0);
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[2].name, "Bad\x01name");
  EXPECT_EQ(first[6].result_address, 0x0300);
  EXPECT_EQ(menu_page_entries(rom_of(rom), 1)[0].result_address, 0x0C07);
  EXPECT_TRUE(menu_page_entries(rom_of(rom), 2).empty());
}

// The walk must end by its own limits: the NOP image never ends a name, the alternating one never
// ends a page, and a null image of length zero yields no pages.
TEST(MenuTables, WalksOverAForeignRomStayBounded) {
  // NOPs everywhere: names never end.
  const std::vector<u8> nops(0x8000, 0xEA);
  EXPECT_EQ(menu_page_count(rom_of(nops)), kMaxMenuPages);
  EXPECT_TRUE(menu_page_entries(rom_of(nops), 0).empty());
  // Every name ends at once and no entry ever begins with $FF.
  std::vector<u8> endless(0x4000);
  for (size_t i = 0; i < endless.size(); ++i) endless[i] = i % 2 ? 0xFF : 0x90;
  EXPECT_EQ(menu_page_count(rom_of(endless)), kMaxMenuPages);
  EXPECT_EQ(menu_page_entries(rom_of(endless), kMaxMenuPages - 1).size(), size_t(kMaxMenuEntries));
  EXPECT_EQ(menu_page_count({nullptr, 0}), 0);
}

// The report lists only entries that did not pass, with the name padded to a column, and ends with
// the counts. In the expected text, $0A shows as error 2 and $2A as error A, which is the byte
// shifted right by two.
TEST(AccCoinReport, ListsEveryTestThatDidNotPassAndCounts) {
  const std::vector<u8> rom = menu_rom(kPages);
  u8 ram[2048] = {};
  ram[0x401] = 0x01;
  ram[0x402] = 0x09;
  ram[0x403] = 0x0A;
  ram[0x404] = 0x2A;
  ram[0x405] = 0xFF;
  ram[0x407] = 0x05;
  AccCoinState s;
  const std::string text = capture_text([&](std::FILE* out) { acccoin_report(s, rom_of(rom), ram, out); });
  EXPECT_EQ(text,
            "  [FAIL] Bad?name                     $403=0A (error 2)\n"
            "  [FAIL] Fails late                   $404=2A (error A)\n"
            "  [SKIP] Skipped                      $405=FF\n"
            "  [----] Never ran                    $406=00\n"
            "AccuracyCoin: 3/7 passed, 2 failed, 1 skipped, 1 not run\n");
  EXPECT_EQ(acccoin_exit_code(s), 1);
  // $405 still reads $FF here, yet the exit code becomes 0, so a skipped test alone does not fail
  // the run.
  ram[0x403] = ram[0x404] = ram[0x406] = 0x01;
  capture_text([&](std::FILE* out) { acccoin_report(s, rom_of(rom), ram, out); });
  EXPECT_EQ(acccoin_exit_code(s), 0);
}

// Steps the harness `frames` times and returns the buttons of each step.
std::vector<u8> step_frames(AccCoinState& s, const u8* ram, int frames) {
  std::vector<u8> buttons;
  for (int i = 0; i < frames; ++i) buttons.push_back(acccoin_step(s, ram));
  return buttons;
}

// The timings come from this test: 30 frames stay in boot and the 31st moves to Start, which
// presses $10 for three frames. Nonzero $35 moves to Running. Once it reads 0 again, 60 frames
// pass before Settle. After 120 settle frames, the next step releases everything and sets done.
TEST(AccCoinHarness, BootsStartsTheSuiteAndFinishesOnceResultsAreStable) {
  AccCoinState s;
  u8 ram[2048] = {};
  ram[0xEC] = 10;
  step_frames(s, ram, 30);
  EXPECT_EQ(s.state, kAccCoinBoot);
  step_frames(s, ram, 1);
  EXPECT_EQ(s.state, kAccCoinStart);
  EXPECT_EQ(step_frames(s, ram, 3), (std::vector<u8>{0x10, 0x10, 0x10}));
  EXPECT_EQ(s.state, kAccCoinWaitMenu);
  ram[0x35] = 1;
  step_frames(s, ram, 1);
  EXPECT_EQ(s.state, kAccCoinRunning);
  step_frames(s, ram, 500);  // busy
  ram[0x35] = 0;
  step_frames(s, ram, 59);
  EXPECT_EQ(s.state, kAccCoinRunning);
  step_frames(s, ram, 1);
  EXPECT_EQ(s.state, kAccCoinSettle);
  step_frames(s, ram, 120);
  EXPECT_FALSE(s.done);
  EXPECT_EQ(step_frames(s, ram, 1), std::vector<u8>{0});
  EXPECT_TRUE(s.done);
  EXPECT_FALSE(s.timeout);
}

// This reaches WaitMenu after 34 steps (31 in boot, 3 in Start). The menu check then waits 120
// frames, and the 121st goes back to Start for another press.
TEST(AccCoinHarness, AMenuThatNeverOpensRetriesTheStartPress) {
  AccCoinState s;
  u8 ram[2048] = {};
  ram[0xEC] = 10;
  step_frames(s, ram, 34);
  ASSERT_EQ(s.state, kAccCoinWaitMenu);
  step_frames(s, ram, 120);
  EXPECT_EQ(s.state, kAccCoinWaitMenu);
  step_frames(s, ram, 1);
  EXPECT_EQ(s.state, kAccCoinStart);
}

// With $EC left at 0 the harness never leaves boot: after 3600 steps it is not done, and the next
// step finishes with a timeout.
TEST(AccCoinHarness, BootTimeout) {
  AccCoinState s;
  const u8 ram[2048] = {};
  step_frames(s, ram, 3600);
  EXPECT_FALSE(s.done);
  step_frames(s, ram, 1);
  EXPECT_TRUE(s.done);
  EXPECT_TRUE(s.timeout);
  EXPECT_EQ(s.state, kAccCoinFinished);
}

// The menu never opens here, so the harness keeps cycling between Start and WaitMenu. After 3601
// steps, only the unbounded run stops with a timeout.
TEST(AccCoinHarness, BouncingBetweenStartAndMenuEndsOnlyAnUnboundedRun) {
  for (const bool unbounded : {true, false}) {
    AccCoinState s;
    s.unbounded = unbounded;
    u8 ram[2048] = {};
    ram[0xEC] = 10;
    step_frames(s, ram, 3600);
    EXPECT_FALSE(s.done);
    step_frames(s, ram, 1);
    EXPECT_EQ(s.done, unbounded);
    EXPECT_EQ(s.timeout, unbounded);
  }
}

// $35 stays nonzero: 72000 frames remain Running. The next frame forces Settle with the timeout
// flag set, and 121 more steps (120 settling plus the release) finish the run.
TEST(AccCoinHarness, ASuiteThatNeverSettlesTimesOut) {
  AccCoinState s;
  s.unbounded = true;
  u8 ram[2048] = {};
  ram[0xEC] = 10;
  step_frames(s, ram, 34);
  ram[0x35] = 1;
  step_frames(s, ram, 1);
  ASSERT_EQ(s.state, kAccCoinRunning);
  step_frames(s, ram, 72000);
  EXPECT_EQ(s.state, kAccCoinRunning);
  step_frames(s, ram, 1);
  EXPECT_EQ(s.state, kAccCoinSettle);
  EXPECT_TRUE(s.timeout);
  step_frames(s, ram, 121);
  EXPECT_TRUE(s.done);
}

// These values follow the shifts 13, 17 and 5: 1 ^ (1 << 13) = 8193, the right shift by 17 changes
// nothing, and 8193 ^ (8193 << 5) = 270369. The state keeps the last value returned.
TEST(SpamHarness, XorShift32) {
  u32 state = 1;
  EXPECT_EQ(xorshift32(state), 270369u);
  EXPECT_EQ(xorshift32(state), 67634689u);
  EXPECT_EQ(state, 67634689u);
}

// Page 0 row 2 watches $403 and, as its second watch, the next row's $404. Page 1 has one row, so
// its second watch is 0. A 0 in the fourth argument leaves random at 1, a nonzero start for
// xorshift32.
TEST(SpamHarness, FindsTheRowAndTheNextOne) {
  const std::vector<u8> rom = menu_rom(kPages);
  SpamState s;
  spam_init(s, rom_of(rom), 0, 2, 0, true);
  EXPECT_EQ(s.random, 1u);
  EXPECT_EQ(s.result_address[0], 0x0403);
  EXPECT_EQ(s.result_address[1], 0x0404);
  spam_init(s, rom_of(rom), 1, 0, 7, true);
  EXPECT_EQ(s.result_address[0], 0x0C07);
  EXPECT_EQ(s.watched[1], 0);
}

// This walks through the steps: 31 to reach the page state, only Right while $14 is not the page,
// menu once $14 is 1, row once $16 is 0, then the start line and Run. The page prints one-based,
// and $0C07 prints as $407.
TEST(SpamHarness, NavigatesToTheRowThenCountsResults) {
  const std::vector<u8> rom = menu_rom(kPages);
  SpamState s;
  spam_init(s, rom_of(rom), 1, 0, 5, false);
  u8 ram[2048] = {};
  ram[0xEC] = 10;
  ram[0x16] = 0xFF;
  auto step = [&] { return capture_text([&](std::FILE* out) { spam_step(s, ram, out); }); };
  for (int i = 0; i < 31; ++i) step();
  EXPECT_EQ(s.state, kSpamPage);
  u8 right_presses = 0;
  for (int i = 0; i < 40; ++i) right_presses |= spam_step(s, ram, stdout);
  EXPECT_EQ(right_presses, 0x01);  // only Right while the page is wrong
  ram[0x14] = 1;
  step();
  EXPECT_EQ(s.state, kSpamMenu);
  ram[0x16] = 0;
  step();
  EXPECT_EQ(s.state, kSpamRow);
  EXPECT_EQ(step(), "spam: page 2 row 0, results $407 and $000\n");
  ASSERT_EQ(s.state, kSpamRun);
  const struct {
    u8 value;
    std::string printed;
  } frames[] = {{3, ""},    {1, ""}, {3, ""}, {3, ""}, {0x0A, "row 0 FAIL error 2 ($407=0A) after 2 results\n"},
                {0x0A, ""}, {0, ""}, {3, ""}, {0, ""}};
  for (const auto& f : frames) {
    ram[0x407] = f.value;
    // frames_seen is read before the step because the printed line carries the number of the frame
    // that produced it.
    const long frame_number = s.frames_seen;
    EXPECT_EQ(step(), f.printed.empty() ? "" : "frame " + std::to_string(frame_number) + ": " + f.printed);
  }
  EXPECT_EQ(s.results, 2);
  EXPECT_EQ(s.passes, 1);
  EXPECT_EQ(capture_text([&](std::FILE* out) { print_spam_summary(s, out); }), "spam: 2 results, 1 passed, 1 failed\n");
}

// In Run, with $16 moving from 1 to 2, the pressed bits seen are only A when the D-pad is off.
// With it on, they are A, Up and Down.
TEST(SpamHarness, PressesOnlyAWithoutTheDpad) {
  for (const bool dpad : {false, true}) {
    const std::vector<u8> rom = menu_rom(kPages);
    SpamState s;
    spam_init(s, rom_of(rom), 0, 1, 9, dpad);
    s.state = kSpamRun;
    u8 ram[2048] = {};
    ram[0x16] = 1;
    u8 seen = 0;
    for (int i = 0; i < 64; ++i) seen |= spam_step(s, ram, stdout);
    ram[0x16] = 2;
    for (int i = 0; i < 64; ++i) seen |= spam_step(s, ram, stdout);
    EXPECT_EQ(seen, dpad ? 0x80 | 0x04 | 0x08 : 0x80) << dpad;
  }
}

}  // namespace
}  // namespace tw::test
