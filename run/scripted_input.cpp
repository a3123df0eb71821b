/*
 * Sets up and drives a headless run's input sources from the options. prepare_input_sources runs
 * before any saved state is loaded, and start_input_at_frame runs once the first frame is known.
 * Then apply_frame_input and input_run_over run for each frame, and the summary helpers run at the
 * end. The three flags choose which source writes controller port 0, while the Zapper and reset
 * schedules are served every frame regardless.
 */
#include "run/scripted_input.h"

#include <cstdio>

#include "apu/apu.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "run/disk_schedule.h"
#include "run/reset_schedule.h"

namespace tw {

namespace {

PrgRom prg_rom() { return {cart.prg.data(), cart.prg_size}; }

}  // namespace

bool prepare_input_sources(const Options& options, InputSources& sources) {
  sources.acccoin_run = options.acccoin;
  // Without a frame count, the AccuracyCoin harness runs until it reports done.
  sources.acccoin.unbounded = !options.frames_given;
  sources.spam_run = options.spam_page >= 0;
  if (sources.spam_run)
    spam_init(sources.spam, prg_rom(), int(options.spam_page), int(options.spam_row), u32(options.spam_seed),
              options.spam_dpad);
  for (const DiskEventRequest& event : options.fds_events) schedule_disk_event(event);
  sources.script_loaded = !options.input.empty();
  // True when no script was given; otherwise the result of loading it decides.
  return !sources.script_loaded || load_input_script(options.input.c_str(), sources.script);
}

bool start_input_at_frame(const Options& options, long first_frame, InputSources& sources) {
  catch_up_input_script(sources.script, first_frame);
  skip_reset_presses_before(first_frame);
  if (options.zapper_input.empty()) return true;
  // A Zapper schedule is refused unless a positive Zapper port was set.
  if (options.zapper_port <= 0) {
    std::fputs("--zapper-input needs a Zapper port\n", stderr);
    return false;
  }
  if (!load_zapper_script(options.zapper_input.c_str(), sources.zapper)) return false;
  sources.zapper.skip_before(first_frame);
  return true;
}

bool input_run_over(const InputSources& sources, const Options& options, long t) {
  // An AccuracyCoin run ends when the harness is done or, only if a count was given, at that
  // frame; every other run ends at options.frames.
  if (sources.acccoin_run) return sources.acccoin.done || (options.frames_given && t >= options.frames);
  return t >= options.frames;
}

void apply_frame_input(InputSources& sources, long t) {
  // The AccuracyCoin harness keeps stepping under the spam harness, whose presses win: its
  // timeouts are what end an AccuracyCoin run that has no frame count.
  const u8 acccoin_buttons = sources.acccoin_run ? acccoin_step(sources.acccoin, hw.ram) : 0;
  // Priority goes spam, then AccuracyCoin, then the script; with none of them, port 0 is not
  // written here.
  if (sources.spam_run)
    apu.buttons[0] = spam_step(sources.spam, hw.ram, stdout);
  else if (sources.acccoin_run)
    apu.buttons[0] = acccoin_buttons;
  else if (sources.script_loaded)
    input_for_frame(sources.script, t);
  zapper_for_frame(sources.zapper, t);
  press_due_reset_button(t);
}

void print_spam_line(const InputSources& sources) {
  if (sources.spam_run) print_spam_summary(sources.spam, stdout);
}

const char* harness_suffix(const InputSources& sources) {
  return sources.acccoin_run && sources.acccoin.timeout ? " TIMEOUT" : "";
}

int finish_harness(InputSources& sources) {
  // Runs without the AccuracyCoin harness exit with 0.
  if (!sources.acccoin_run) return 0;
  acccoin_report(sources.acccoin, prg_rom(), hw.ram, stdout);
  return acccoin_exit_code(sources.acccoin);
}

}  // namespace tw
