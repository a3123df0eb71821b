/*
 * Drives the suite with a per-frame state machine that reads the test program's RAM and returns
 * the buttons to hold, then scores it by walking the cartridge's menu tables. Boot waits for the
 * menu, and Start holds the button. The menu wait goes back to Start when the suite never begins.
 * Running waits until the suite has been idle, and Settle lets 120 more frames pass before the run
 * is done.
 */
#include "run/acccoin_harness.h"

#include "run/input_script.h"

namespace tw {

namespace {

// RAM of the test program.
constexpr u16 kBootProgress = 0xEC;  // above 9 once the menu is up
constexpr u16 kSuiteBusy = 0x35;     // 1 while the suite runs

constexpr long kBootFrames = 30;
constexpr long kBootTimeout = 3600;
constexpr long kStartFrames = 3;
constexpr long kMenuWait = 120;
constexpr int kStableFrames = 60;
constexpr long kRunTimeout = 72001;
constexpr long kSettleFrames = 120;

constexpr u8 kResultSkipped = 0xFF;
constexpr u16 kDrawEntryHigh = 3;  // result address high byte of the entries that only draw
constexpr int kMaxShownName = 95;

void enter(AccCoinState& s, u8 state) {
  s.state = state;
  s.frames_in_state = 0;
}

void finish(AccCoinState& s, bool timed_out) {
  enter(s, kAccCoinFinished);
  s.done = true;
  s.timeout = s.timeout || timed_out;
}

u8 run_state(AccCoinState& s, const u8* ram) {
  switch (s.state) {
    case kAccCoinBoot:
      if (s.frames_in_state > kBootFrames && ram[kBootProgress] > 9)
        enter(s, kAccCoinStart);
      else if (s.frames_in_state > kBootTimeout)
        finish(s, true);
      return 0;
    case kAccCoinStart:
      if (s.frames_in_state >= kStartFrames) enter(s, kAccCoinWaitMenu);
      // Returned on every Start frame, including the one that moves on: as frames_in_state counts
      // 1, 2, 3, Start is held for three frames.
      return kButtonStart;
    case kAccCoinWaitMenu:
      if (ram[kSuiteBusy] == 1)
        enter(s, kAccCoinRunning);
      else if (s.frames_in_state > kMenuWait)
        enter(s, kAccCoinStart);
      return 0;
    case kAccCoinRunning:
      // Counts consecutive frames with the suite idle and the menu up; any busy frame starts the
      // count again.
      s.stable = ram[kSuiteBusy] != 0 || ram[kBootProgress] < 10 ? 0 : s.stable + 1;
      if (s.stable >= kStableFrames) {
        enter(s, kAccCoinSettle);
      } else if (s.frames_in_state >= kRunTimeout) {
        // A run that times out still settles, so its results are reported and the flag marks them.
        s.timeout = true;
        enter(s, kAccCoinSettle);
      }
      return 0;
    case kAccCoinSettle:
      if (s.frames_in_state > kSettleFrames) finish(s, false);
      return 0;
    default: return 0;
  }
}

// Result bytes of 40 and up give letters: 6 gives '1', and 42 gives 10 + '7', which is 'A'.
char code_char(u8 m) { return char(m / 4 + (m < 40 ? '0' : '7')); }

void report_test(AccCoinState& s, const MenuEntry& entry, const u8* ram, std::FILE* out) {
  const u16 address = entry.result_address & 0x7FF;
  const u8 m = ram[address];
  ++s.total;
  char suffix[16] = "";
  const char* status;
  // 0xFF is tested first because it also has both the pass and fail bits set.
  if (m == kResultSkipped) {
    status = "SKIP";
    ++s.skipped;
  } else if (m & 1) {
    ++s.passed;
    return;
  } else if (m & 2) {
    status = "FAIL";
    std::snprintf(suffix, sizeof suffix, " (error %c)", code_char(m));
    ++s.failed;
  } else {
    status = "----";
    ++s.not_run;
  }
  std::string shown = entry.name.substr(0, kMaxShownName);
  for (char& c : shown)
    if (c < 0x20 || c > 0x7E) c = '?';
  std::fprintf(out, "  [%s] %-28s $%03X=%02X%s\n", status, shown.c_str(), address, m, suffix);
}

}  // namespace

u8 acccoin_step(AccCoinState& s, const u8* ram) {
  ++s.frames_in_state;
  ++s.frames;
  const u8 buttons = run_state(s, ram);
  // A program that keeps bouncing between the start press and the menu wait never reaches the
  // boot timeout, so an unbounded run also gives up on the whole approach.
  if (s.unbounded && !s.done && s.state < kAccCoinRunning && s.frames > kBootTimeout) finish(s, true);
  return buttons;
}

void acccoin_report(AccCoinState& s, PrgRom rom, const u8* ram, std::FILE* out) {
  // Reset first, so that a second report does not add to the counts.
  s.passed = s.failed = s.skipped = s.not_run = s.total = 0;
  const int pages = menu_page_count(rom);
  for (int page = 0; page < pages; ++page)
    for (const MenuEntry& entry : menu_page_entries(rom, page))
      if (entry.result_address >> 8 != kDrawEntryHigh) report_test(s, entry, ram, out);
  std::fprintf(out, "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run\n", s.passed, s.total, s.failed,
               s.skipped, s.not_run);
}

}  // namespace tw
