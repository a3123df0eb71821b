#pragma once
// Hammers one AccuracyCoin menu row with random presses to catch tests that fail only now and then.
#include <cstdio>

#include "base/types.h"
#include "run/acccoin_tables.h"

namespace tw {

enum SpamPhase : u8 { kSpamBoot = 0, kSpamPage = 1, kSpamMenu = 2, kSpamRow = 3, kSpamRun = 4 };

struct SpamState {
  u8 state = kSpamBoot;
  long frames_in_state = 0;
  int page = 0, row = 0;
  u32 random = 1;
  u16 result_address[2] = {};  // entries ROW and ROW + 1
  u8 watched[2] = {};          // the entry exists in the tables
  u8 last[2] = {};             // last value seen of each result byte
  int results = 0, passes = 0;
  long frames_seen = 0;
  bool dpad = true;
};

void spam_init(SpamState& s, PrgRom rom, int page, int row, u32 seed, bool dpad);

// Once per frame before it runs: returns the button byte for controller port 0.
u8 spam_step(SpamState& s, const u8* ram, std::FILE* out);

// The exit summary's line.
void print_spam_summary(const SpamState& s, std::FILE* out);

// The generator: xorshift32.
u32 xorshift32(u32& state);

}  // namespace tw
