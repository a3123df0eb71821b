/*
 * Drives the AccuracyCoin menu by reading its RAM through a phase machine. It waits for boot, then
 * presses Right at random until the wanted page shows, and Down until the cursor leaves the page
 * header and reaches the row. It then spams A (and Up or Down with dpad) while tallying the two
 * watched result bytes. Every random press draws from the xorshift32 state held in SpamState.
 */
#include "run/spam_harness.h"

#include "run/input_script.h"

namespace tw {

namespace {

// RAM of the test program.
constexpr u16 kBootProgress = 0xEC;  // above 9 once the menu is up
constexpr u16 kMenuPage = 0x14;
constexpr u16 kMenuRow = 0x16;  // $FF while the cursor is on the page header

constexpr long kBootFrames = 30;
constexpr u8 kResultRunning = 3;

void enter(SpamState& s, u8 state) {
  s.state = state;
  s.frames_in_state = 0;
}

// A press goes out only when the next random value is odd.
u8 press_if_lucky(SpamState& s, u8 button) { return xorshift32(s.random) & 1 ? button : 0; }

void watch_result(SpamState& s, int i, const u8* ram, std::FILE* out) {
  if (!s.watched[i]) return;
  // Masked to 0..$7FF, the range used to index ram.
  const u16 address = s.result_address[i] & 0x7FF;
  const u8 value = ram[address];
  const u8 before = s.last[i];
  s.last[i] = value;
  // Only a change away from running (3) to a nonzero value counts. Odd values are passes and even
  // values are fails with error value >> 2, so $0A reads as error 2; a byte that was not 3 before,
  // or that goes to 0, counts nothing.
  if (before != kResultRunning || value == kResultRunning || value == 0) return;
  ++s.results;
  if (value & 1) {
    ++s.passes;
    return;
  }
  std::fprintf(out, "frame %ld: row %d FAIL error %u ($%03X=%02X) after %d results\n", s.frames_seen, s.row + i,
               unsigned(value >> 2), address, value, s.results);
}

u8 spam_frame(SpamState& s, const u8* ram, std::FILE* out) {
  watch_result(s, 0, ram, out);
  watch_result(s, 1, ram, out);
  u8 buttons = press_if_lucky(s, kButtonA);
  // With dpad, Down is pressed while the cursor is on the chosen row and Up while it is anywhere
  // else.
  if (s.dpad) buttons |= press_if_lucky(s, ram[kMenuRow] == s.row ? kButtonDown : kButtonUp);
  return buttons;
}

u8 run_state(SpamState& s, const u8* ram, std::FILE* out) {
  switch (s.state) {
    case kSpamBoot:
      // Boot needs more than 30 frames in this phase and the progress byte above 9.
      if (s.frames_in_state > kBootFrames && ram[kBootProgress] > 9) enter(s, kSpamPage);
      return 0;
    case kSpamPage:
      if (ram[kMenuPage] == s.page) {
        enter(s, kSpamMenu);
        return 0;
      }
      return press_if_lucky(s, kButtonRight);
    case kSpamMenu:
      if (ram[kMenuRow] != 0xFF) {
        enter(s, kSpamRow);
        return 0;
      }
      return press_if_lucky(s, kButtonDown);
    case kSpamRow:
      if (ram[kMenuRow] >= s.row) {
        // The page is printed counting from 1, while the row keeps its own index.
        std::fprintf(out, "spam: page %d row %d, results $%03X and $%03X\n", s.page + 1, s.row,
                     s.result_address[0] & 0x7FF, s.result_address[1] & 0x7FF);
        enter(s, kSpamRun);
        return 0;
      }
      return press_if_lucky(s, kButtonDown);
    default: return spam_frame(s, ram, out);
  }
}

}  // namespace

u32 xorshift32(u32& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

void spam_init(SpamState& s, PrgRom rom, int page, int row, u32 seed, bool dpad) {
  s = {};
  s.page = page;
  s.row = row;
  // A zero seed would keep xorshift32 at zero forever, so it becomes 1.
  s.random = seed ? seed : 1;
  s.dpad = dpad;
  const std::vector<MenuEntry> entries = menu_page_entries(rom, page);
  for (int i = 0; i < 2; ++i) {
    const int index = row + i;
    // A row past the page's last entry leaves that slot unwatched, and watch_result then ignores
    // it.
    if (index < 0 || index >= int(entries.size())) continue;
    s.result_address[i] = entries[size_t(index)].result_address;
    s.watched[i] = 1;
  }
}

u8 spam_step(SpamState& s, const u8* ram, std::FILE* out) {
  // Counted before run_state, so the boot wait includes this frame, and enter resets it to 0.
  // frames_seen rises only afterwards, so a failure line shows the count of earlier steps.
  ++s.frames_in_state;
  const u8 buttons = run_state(s, ram, out);
  ++s.frames_seen;
  return buttons;
}

void print_spam_summary(const SpamState& s, std::FILE* out) {
  std::fprintf(out, "spam: %d results, %d passed, %d failed\n", s.results, s.passes, s.results - s.passes);
}

}  // namespace tw
