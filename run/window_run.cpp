/*
 * Runs a windowed session: it opens the settings file, loads the optional --window-input script,
 * runs the window, then closes the settings and writes both battery saves.
 */
#include "run/window_run.h"

#include <cstdio>
#include <cstdlib>

#include "core/machine.h"
#include "frontend/settings_file.h"
#include "frontend/window.h"
#include "native/build_record.h"
#include "persist/battery_save.h"
#include "run/input_script.h"
#include "run/reset_schedule.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

// The --window-input script, which replaces the bound inputs as it does the pads of a headless run.
InputScript window_script;

// Called once per frame when a script is loaded; it replaces the pads with the script's and
// presses any reset the reset schedule has due.
void window_script_pads(i32 frame_number, u8 pads[2]) {
  input_for_frame(window_script, frame_number);
  pads[0] = window_script.pads[0];
  pads[1] = window_script.pads[1];
  press_due_reset_button(frame_number);
}

WindowOptions window_options(const Options& options) {
  WindowOptions window;
  const BuildRecord* program = compiled_program();
  // A build record with a null or empty program name falls back to the image path.
  window.title =
      program && program->program_name && *program->program_name ? program->program_name : options.image_path;
  window.image_path = options.image_path;
  window.scale = options.scale;
  window.exit_after = options.exit_after;
  window.uncapped = options.uncapped;
  window.hidden = options.hidden;
  window.pause_unfocused = options.pause_unfocused;
  window.present_out = options.present_out;
  window.present_every = options.present_every;
  window.virtual_pad = options.virtual_pad;
  if (!options.window_input.empty()) window.script_pads = window_script_pads;
  return window;
}

}  // namespace

int run_window_program(const Options& options, const SavePaths& saves) {
  open_settings_file(options.config.empty() ? default_config_path() : options.config);
  const bool script_loaded =
      options.window_input.empty() || load_input_script(options.window_input.c_str(), window_script);
  // A script that fails to load skips the window entirely.
  const int code = script_loaded ? run_window(window_options(options)) : kExitError;
  close_settings_file();
  // Both saves are attempted whatever the window returned, since neither call depends on the
  // other; either failure turns the exit code into kExitError.
  const bool saved_cartridge = write_save_file(saves.cartridge.c_str(), 0);
  const bool saved_datach = write_save_file(saves.datach.c_str(), 1);
  return saved_cartridge && saved_datach ? code : kExitError;
}

}  // namespace tw
