/*
 * Runs a powered-on machine in a window. It points the disk HLE at the settings' [FDS] choices,
 * loads the optional --window-input script into the file-level window_script, builds the window's
 * options from the command line and runs the loop. It then closes the settings file and writes the
 * disk, cartridge and Datach saves. The script reaches the loop only through the
 * window_script_pads callback, which reads window_script each frame.
 */
#include "app/window_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/file_places.h"
#include "cart/cartridge.h"
#include "fds/disk_save.h"
#include "fds/fds_hle.h"
#include "frontend/settings_file.h"
#include "frontend/tcp_server.h"
#include "frontend/window.h"
#include "machine/machine.h"
#include "native/build_record.h"
#include "persist/battery_save.h"
#include "run/disk_schedule.h"
#include "run/input_script.h"
#include "run/output_paths.h"
#include "run/reset_schedule.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

// The --window-input script, which replaces the bound inputs as it does the pads of a headless run.
InputScript window_script;

// The window loop calls this once per frame when a script is set. The script's pads replace the
// bound ones, and a reset scheduled for this frame is pressed.
void window_script_pads(i32 frame_number, u8 pads[2]) {
  input_for_frame(window_script, frame_number);
  pads[0] = window_script.pads[0];
  pads[1] = window_script.pads[1];
  press_due_reset_button(frame_number);
}

// Disk commands wait for a drive; a cartridge has none to run them on.
bool disk_commands_fit(const std::string& script_path) {
  if (cart.is_disk || disk_schedule.empty()) return true;
  std::fprintf(stderr, "%s: disk commands need a disk image\n", script_path.c_str());
  // The schedule is cleared so that no disk command stays queued for a cartridge run.
  disk_schedule.clear();
  return false;
}

WindowOptions window_options(const Options& options) {
  WindowOptions window;
  const BuildRecord* program = compiled_program();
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
  window.run_ahead = options.run_ahead;
  std::error_code error;
  const std::string debug_ini_path = file_places().settings + "/debug.ini";
  // With the error_code form, a settings folder that cannot be checked does not throw; it then
  // counts as having no debug.ini.
  const bool debug_ini = std::filesystem::exists(debug_ini_path, error);
  guard_file("debug.ini", debug_ini_path);
  window.tcp_port = chosen_tcp_port(options.tcp, std::getenv("TARNOWICK_CYC_TCP"), debug_ini);
  if (!options.window_input.empty()) window.script_pads = window_script_pads;
  return window;
}

}  // namespace

int run_window_program(const Options& options, const SavePaths& saves) {
  // The window's own [FDS] choices rank between the build's and the environment's.
  if (cart.is_disk) {
    fds_hle_set_source(kHleSettings, {settings.auto_swap, settings.fast_load});
    fds_hle_configure(false);
  }
  // disk_commands_fit is checked only after the script has loaded; with no --window-input neither
  // is consulted.
  const bool script_loaded =
      options.window_input.empty() ||
      (load_input_script(options.window_input.c_str(), window_script) && disk_commands_fit(options.window_input));
  const int code = script_loaded ? run_window(window_options(options)) : kExitError;
  close_settings_file();
  // Saves are written even when the script failed or the loop returned an error, and each write
  // runs whatever the others did. Any failed write turns the exit code into 2.
  const bool saved_disk = !cart.is_disk || disk_save_now(kSaveExit);
  const bool saved_cartridge = write_save_file(saves.cartridge.c_str(), 0);
  const bool saved_datach = write_save_file(saves.datach.c_str(), 1);
  return saved_disk && saved_cartridge && saved_datach ? code : kExitError;
}

}  // namespace tw
