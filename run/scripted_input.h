#pragma once
// The input sources of a headless run: the spam harness, else the AccuracyCoin harness, else the
// input script gives the controller bytes of each frame; the Zapper schedule runs beside them.
#include <cstdio>

#include "run/acccoin_harness.h"
#include "run/input_script.h"
#include "run/options.h"
#include "run/spam_harness.h"
#include "run/zapper_schedule.h"

namespace tw {

struct InputSources {
  bool acccoin_run = false;
  bool spam_run = false;
  bool script_loaded = false;
  AccCoinState acccoin;
  SpamState spam;
  InputScript script;
  ZapperSchedule zapper;
};

// Start-up, before a saved state is loaded: the harnesses from the PRG ROM, then the input script
// and the scheduled disk events. False after a failure was printed.
bool prepare_input_sources(const Options& options, InputSources& sources);

// Start-up, once the first frame is known (a loaded state may continue at a later one): the script's
// events of earlier frames set the pads, an attached Zapper starts watching the picture, and the
// Zapper schedule is loaded, its earlier events skipped (the state holds the Zapper's aim and
// trigger). False after a failure was printed.
bool start_input_at_frame(const Options& options, long first_frame, InputSources& sources);

// The end test before frame t.
bool input_run_over(const InputSources& sources, const Options& options, long t);

// Before frame t runs: the controller bytes and the due Zapper events.
void apply_frame_input(InputSources& sources, long t);

// The exit summary's spam line; the mode line's suffix.
void print_spam_line(const InputSources& sources);
const char* harness_suffix(const InputSources& sources);

// After the summary: the AccuracyCoin report. Returns the run's exit code (1 when a test failed or
// did not run).
int finish_harness(InputSources& sources);

}  // namespace tw
