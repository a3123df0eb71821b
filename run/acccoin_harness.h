#pragma once
// Runs the whole AccuracyCoin test suite from its menu without a person and reports the results.
#include <cstdio>

#include "base/types.h"
#include "run/acccoin_tables.h"

namespace tw {

enum AccCoinPhase : u8 {
  kAccCoinBoot = 0,
  kAccCoinStart = 1,
  kAccCoinWaitMenu = 2,
  kAccCoinRunning = 3,
  kAccCoinSettle = 4,
  kAccCoinFinished = 5,
};

struct AccCoinState {
  u8 state = kAccCoinBoot;
  long frames_in_state = 0;
  long frames = 0;  // since the harness started
  int stable = 0;
  bool done = false;
  bool timeout = false;
  // Without a frame count nothing else ends a run that never gets the suite going.
  bool unbounded = false;
  int passed = 0, failed = 0, skipped = 0, not_run = 0, total = 0;
};

// Once per frame before it runs: advances the state machine on the program's RAM and returns the
// button byte for controller port 0.
u8 acccoin_step(AccCoinState& s, const u8* ram);

// Prints every test that did not pass and the score line, and fills the counters.
void acccoin_report(AccCoinState& s, PrgRom rom, const u8* ram, std::FILE* out);

// Exit code of the run: 1 when any test failed or did not run.
inline int acccoin_exit_code(const AccCoinState& s) { return s.failed > 0 || s.not_run > 0 ? 1 : 0; }

}  // namespace tw
