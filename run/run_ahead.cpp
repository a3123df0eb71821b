/*
 * Runs a few frames speculatively between a save to memory and a reload. begin_run_ahead and
 * end_run_ahead must be called in pairs, since both use the one file-scope AheadRun for the muted
 * observers and the saved trace.
 */
#include "run/run_ahead.h"

#include <chrono>
#include <cstdio>

#include "machine/trace.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "run/frames_aside.h"

namespace tw {

namespace {

struct AheadRun {
  FramesAside aside;
  TraceState trace;  // the last traced access, which no state holds, repeats into the next real frame
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

AheadRun current;

}  // namespace

bool begin_run_ahead(RunAhead& ahead, std::span<char> error) {
  const auto start = std::chrono::steady_clock::now();
  // Copied before any frame runs, so end_run_ahead can put back what the speculative frames
  // overwrite.
  current.trace = trace;
  set_frames_aside(current.aside);
  if (!save_state_to_memory(ahead.state, error)) {
    end_frames_aside(current.aside);
    return false;
  }
  for (int i = 0; i < ahead.frames; ++i) run_frame();
  ahead.seconds += seconds_since(start);
  return true;
}

bool end_run_ahead(RunAhead& ahead, std::span<char> error) {
  const auto start = std::chrono::steady_clock::now();
  const bool restored = load_state_from_memory(ahead.state.data(), ahead.state.size(), error);
  end_frames_aside(current.aside);
  trace = current.trace;
  // Counted even when the reload failed.
  ++ahead.runs;
  ahead.seconds += seconds_since(start);
  return restored;
}

void print_run_ahead_cost(const RunAhead& ahead) {
  if (ahead.frames <= 0) return;
  // The cost per picture is the total seconds over the runs: 0.5 s over 250 runs prints 2.000 ms,
  // and zero runs print 0.
  std::printf("run-ahead: %d frames, %llu pictures, %.3f ms each\n", ahead.frames,
              static_cast<unsigned long long>(ahead.runs),
              ahead.runs ? ahead.seconds * 1000.0 / double(ahead.runs) : 0.0);
}

}  // namespace tw
