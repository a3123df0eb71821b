#include "app/startup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/window_run.h"
#include "base/event_ring.h"
#include "base/file_places.h"
#include "cart/boards/datach_barcode.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "diagnostics/session_log.h"
#include "fds/disk_save.h"
#include "frontend/launcher_stage.h"
#include "frontend/message_box.h"
#include "frontend/settings.h"
#include "machine/machine.h"
#include "mods/hook_sites.h"
#include "mods/mod_plugins.h"
#include "native/native_code.h"
#include "persist/battery_save.h"
#include "ppu/ppu.h"
#include "present/presentation.h"
#include "run/build_options.h"
#include "run/disk_startup.h"
#include "run/frame_loop.h"
#include "run/headless.h"
#include "run/image_file.h"
#include "run/options.h"
#include "run/output_paths.h"
#include "run/state_host.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

int refuse(const char* message) {
  std::fputs(message, stderr);
  return kExitError;
}

// A window run also tells the person at the screen, who may never see standard error.
int refuse_start(const Options& options, const char* box_text) {
  if (!options.headless) show_start_failure(box_text, options.hidden);
  return kExitError;
}

int load_image(const Options& options) {
  static const char* const kLoadFailureBox =
      "Cannot read the selected ROM, or its cartridge format is unsupported. Select the original ROM again in the "
      "launcher.";
  static const char* const kDiskFailureBox =
      "The disk image or its FDS BIOS could not be loaded; standard error says why.";
  log_line("reading selected ROM");
  std::vector<u8> bytes;
  if (const FileError read = read_image_file(options.image_path.c_str(), bytes); read != FileError::none) {
    print_and_log("%s\n", kImageRefusedLine);
    std::fprintf(stderr, "%s: %s\n", options.image_path.c_str(), file_error_text(read));
    return refuse_start(options, kLoadFailureBox);
  }
  char reason[160] = "";
  if (load_cartridge(bytes.data(), bytes.size(), cartridge_database(), reason)) return refuse_disk_options(options);
  if (looks_like_disk_image(options, bytes))
    return start_disk_image(options, bytes) >= 0 ? refuse_start(options, kDiskFailureBox) : -1;
  print_and_log("%s\n", kImageRefusedLine);
  std::fprintf(stderr, "%s\n", reason);
  return refuse_start(options, (std::string(kLoadFailureBox) + "\n\n" + reason).c_str());
}

int check_image_against_build(const Options& options) {
  switch (check_build(options.region == kPal)) {
    case BuildCheck::matches: return -1;
    case BuildCheck::metadata_differs:
      return refuse_start(options,
                          "The ROM cartridge metadata differs from this build. Select the matching original ROM in "
                          "the launcher.");
    case BuildCheck::prg_differs: break;
  }
  return refuse_start(options,
                      "The selected ROM's program data differs from this build. Select the matching original ROM in "
                      "the launcher.");
}

int choose_and_load_saves(const Options& options, SavePaths& saves) {
  if (cart.is_disk) return -1;  // a disk's saves are the disk system's own
  if (!options.no_save) {
    saves.cartridge = options.save_file;
    saves.datach = options.datach_save_file;
  }
  // A player who names no file still keeps the game's saves.
  if (!options.no_save && saves.cartridge.empty() && !options.headless && save_region_layout(0).size() > 0 &&
      !default_save_path(options.image_path, "sav", saves.cartridge))
    return refuse("cannot create cartridge save path\n");
  for (const std::string* path : {&saves.cartridge, &saves.datach})
    if (!path->empty() && same_file(*path, options.image_path))
      return refuse("save files must be different from the ROM image\n");
  if (!saves.cartridge.empty() && !saves.datach.empty() && same_file(saves.cartridge, saves.datach))
    return refuse("cartridge and Datach saves must use different files\n");
  if (!load_save_file(saves.cartridge.c_str(), 0) || !load_save_file(saves.datach.c_str(), 1)) return kExitError;
  return -1;
}

// The swipe made here only proves the code readable: power-on empties the reader, and the frame
// loop swipes it at its frame.
int check_barcode(const Options& options) {
  // Only a swipe uses them; a window run has none.
  const Options defaults;
  if (options.barcode.empty() && (options.barcode_frame != defaults.barcode_frame ||
                                  options.barcode_module_cycles != defaults.barcode_module_cycles))
    return refuse("--barcode-frame and --barcode-module-cycles need --barcode\n");
  if (options.barcode.empty()) return -1;
  if (options.barcode_frame < 0 || !datach_swipe(options.barcode.c_str(), u32(options.barcode_module_cycles)))
    return refuse("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n");
  return -1;
}

// iNES 1.0 has no submapper, so the MMC3 revision of such an image comes from the command line; an
// NES 2.0 header names it itself (submapper 4: the MMC3A).
int apply_mmc3_revision(const Options& options) {
  constexpr u8 kMmc3aSubmapper = 4;
  if (options.mmc3_revision < 0) return -1;
  if (cart.is_disk || cart.board != 4) return refuse("--mmc3-revision needs an MMC3 cartridge (board 4)\n");
  if (cart.header.nes2) return refuse("--mmc3-revision: an NES 2.0 image names its revision by submapper (4: A)\n");
  if (options.mmc3_revision == 0) cart.header.submapper = kMmc3aSubmapper;
  return -1;
}

int choose_region(const Options& options) {
  const int chosen = options.region >= 0 ? options.region : kNtsc;
  if (!set_region(chosen)) return refuse("PAL timing is not supported for FDS\n");
  const int max_align = region_constants().max_align;
  if (options.alignment < 0 || options.alignment > max_align) {
    std::fprintf(stderr, "--align: 0..%d for this region\n", max_align);
    return kExitError;
  }
  return -1;
}

// A window run also looks in its places' mods folder, and speaks only when one is there.
int check_mods(const Options& options) {
  std::string folder = options.mods_root;
  if (folder.empty() && !options.headless) folder = placed_mods_folder();
  return check_mods_folder(folder) ? -1 : kExitError;
}

// The mod layer's part of the game presentation, before the first frame.
int start_game_presentation() {
  log_line("initializing game presentation");
  if (!check_hook_sites(declared_hook_sites(), stderr)) return kExitError;
  log_line("game presentation ready");
  return -1;
}

// A window run settles its settings and may show the launcher, which can pick the image; the
// settings' BIOS is the disk BIOS lookup's config.ini source.
int run_start_up_stage(Options& options) {
  announce_file_places();
  std::string bios;
  const int code = start_up_stage({options.config, options.fds_bios}, options.image_path, bios);
  if (code == 1) return 0;  // the user closed the launcher: nothing failed
  if (code != 0) {
    // Without a launcher to pick one, a run given no image says how to give it one.
    if (options.image_path.empty()) print_usage(stderr, options.program_name.c_str());
    return kExitError;
  }
  options.fds_config_bios = bios;
  return -1;
}

int start(int argc, char** argv, Options& options, SavePaths& saves) {
  int code = parse_command_line(argc, argv, options);
  if (code >= 0) return code;
  if (!check_build_options(compiled_program(), stderr)) return kExitError;
  if ((code = check_mods(options)) >= 0) return code;
  // The start-up stage writes the settings file, and its launcher may pick another image: the outputs
  // are checked before it and again after.
  if (!outputs_are_distinct(options)) return kExitError;
  if (!options.headless && (code = run_start_up_stage(options)) >= 0) return code;
  if (options.image_path.empty()) {
    print_usage(stderr, options.program_name.c_str());
    return kExitError;
  }
  if (!outputs_are_distinct(options)) return kExitError;
  if ((code = load_image(options)) >= 0) return code;
  if ((code = check_image_against_build(options)) >= 0) return code;
  if ((code = apply_mmc3_revision(options)) >= 0) return code;
  if ((code = choose_and_load_saves(options, saves)) >= 0) return code;
  guard_run_files(options, saves.cartridge, saves.datach);
  if (cart.is_disk) guard_file("the disk save", disk_save_counters().path);
  if ((code = check_barcode(options)) >= 0) return code;
  if (options.headless && !start_mod_plugins()) return kExitError;
  const BuildRecord* program = compiled_program();
  set_console_kind(options.console_kind >= 0 ? ConsoleKind(options.console_kind) : build_console_kind(program));
  if ((code = choose_region(options)) >= 0) return code;
  std::printf("ppu: implementation=%s (build-fixed)\n", ppu_implementation_name());
  power_on(options.alignment);
  log_line("machine powered on mapper=%u native_prg_hash=%08X actual_prg_hash=%08X", cart.board,
           program ? program->expected_prg_hash : 0, prg_rom_hash());
  if (options.zapper_port >= 0)
    set_zapper_port(options.zapper_port);
  else if (!options.headless)
    set_zapper_port(settings.zapper_port);
  prepare_frames();
  // Power-on cleared the event ring; a disk save put back at start-up is recorded now.
  if (cart.is_disk) disk_save_record_load_event();
  register_run_state_host();
  if (options.present_width > 0) set_drawable_size(options.present_width, options.present_height);
  if ((code = start_game_presentation()) >= 0) return code;
  return apply_extra_scanlines(options) ? -1 : kExitError;
}

}  // namespace

int run_program(int argc, char** argv) {
  Options options;
  SavePaths saves;
  ring_dump_setup();
  const int code = start(argc, argv, options, saves);
  if (code >= 0) return code;
  return options.headless ? run_headless(options, saves) : run_window_program(options, saves);
}

}  // namespace tw
