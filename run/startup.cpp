/*
 * Turns the command line into a powered-on machine and hands it to the headless loop. Each step of
 * start returns either an exit code to stop with or -1 to go on, and start stops at the first
 * code. A refusal prints one line to stderr and returns 2. The region is set before the alignment
 * is checked against its limit, and power-on comes only after the console kind, region and
 * alignment are settled.
 */
#include "run/startup.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "core/machine.h"
#include "frontend/presentation.h"
#include "native/native_code.h"
#include "persist/battery_save.h"
#include "ppu/ppu.h"
#include "run/event_ring.h"
#include "run/frame_loop.h"
#include "run/headless.h"
#include "run/image_file.h"
#include "run/options.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

// The message is printed as given, so it carries its own newline.
int refuse(const char* message) {
  std::fputs(message, stderr);
  return kExitError;
}

// Paths compare as absolute and without regard to case; one that cannot be made absolute counts as equal.
bool same_path(const std::string& a, const std::string& b) {
  std::error_code error_a, error_b;
  // lexically_normal removes "." and ".." segments, so "dir/../game.nes" and "game.nes" compare
  // equal; links are not followed.
  const auto abs_a = std::filesystem::absolute(a, error_a).lexically_normal();
  const auto abs_b = std::filesystem::absolute(b, error_b).lexically_normal();
  if (error_a || error_b) return true;
  // strcasecmp treats "Game.NES" and "game.nes" as one path even where the file system tells them
  // apart.
  return strcasecmp(abs_a.c_str(), abs_b.c_str()) == 0;
}

int load_image(const Options& options) {
  std::vector<u8> bytes;
  if (!read_image_file(options.image_path.c_str(), bytes) || !load_cartridge(bytes.data(), bytes.size()))
    return refuse("cannot load selected ROM (invalid or unsupported cartridge)\n");
  // -1 means the image loaded and start goes on.
  return -1;
}

int choose_and_load_saves(const Options& options, SavePaths& saves) {
  // With no_save both paths stay empty, and the comparisons below skip empty paths.
  if (!options.no_save) {
    saves.cartridge = options.save_file;
    saves.datach = options.datach_save_file;
  }
  for (const std::string* path : {&saves.cartridge, &saves.datach})
    if (!path->empty() && same_path(*path, options.image_path))
      return refuse("save files must be different from the ROM image\n");
  if (!saves.cartridge.empty() && !saves.datach.empty() && same_path(saves.cartridge, saves.datach))
    return refuse("cartridge and Datach saves must use different files\n");
  // Index 0 gets the cartridge save and 1 the Datach save; a failed load returns 2 without
  // printing anything here.
  if (!load_save_file(saves.cartridge.c_str(), 0) || !load_save_file(saves.datach.c_str(), 1)) return kExitError;
  return -1;
}

int check_barcode(const Options& options) {
  // The Datach reader is the only board that takes a barcode, and this build has none.
  if (!options.barcode.empty())
    return refuse("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n");
  return -1;
}

// Options whose machinery this build does not have yet are refused rather than silently ignored,
// so that no run reports success for files it never wrote or read.
int refuse_missing_features(const Options& options) {
  // Each entry pairs an option name with whether it was given, and only the first given one, in
  // this order, is reported.
  const std::pair<const char*, bool> features[] = {
      {"--save-state", !options.save_states.empty()}, {"--load-state", !options.load_state.empty()},
      {"--miss-log", !options.miss_log.empty()},       {"--capture-log", !options.capture_log.empty()},
      {"--ram-view-list", !options.ram_view_list.empty()},
  };
  for (const auto& [name, given] : features) {
    if (!given) continue;
    std::fprintf(stderr, "%s is not available in this build\n", name);
    return kExitError;
  }
  return -1;
}

int choose_region(const Options& options) {
  // A negative region means none was given, and NTSC is used.
  const int chosen = options.region >= 0 ? options.region : kNtsc;
  if (!set_region(chosen)) return refuse("PAL timing is not supported for FDS\n");
  // The limit comes from the region just set.
  const int max_align = region_constants().max_align;
  if (options.alignment < 0 || options.alignment > max_align) {
    std::fprintf(stderr, "--align: 0..%d for this region\n", max_align);
    return kExitError;
  }
  return -1;
}

int start(int argc, char** argv, Options& options, SavePaths& saves) {
  // An exit code of zero or more from parsing ends the run before anything else is checked.
  int code = parse_command_line(argc, argv, options);
  if (code >= 0) return code;
  if (options.image_path.empty()) {
    print_usage(options.program_name.c_str());
    return kExitError;
  }
  if (!options.headless)
    return refuse("this build has no window frontend; give --headless or another headless option\n");
  // Unsupported options are refused before the image is read.
  if ((code = refuse_missing_features(options)) >= 0) return code;
  if ((code = load_image(options)) >= 0) return code;
  if (!check_build(options.region == kPal)) return kExitError;
  if ((code = choose_and_load_saves(options, saves)) >= 0) return code;
  if ((code = check_barcode(options)) >= 0) return code;
  set_console_kind(options.console_kind >= 0 ? ConsoleKind(options.console_kind) : kConsoleDefault);
  if ((code = choose_region(options)) >= 0) return code;
  std::printf("ppu: implementation=%s (build-fixed)\n", ppu_implementation_name());
  // Power-on comes only after the console kind and region are set and the alignment has been
  // checked.
  power_on(options.alignment);
  if (options.zapper_port >= 0) set_zapper_port(options.zapper_port);
  prepare_frames();
  if (options.present_width > 0) set_drawable_size(options.present_width, options.present_height);
  return -1;
}

}  // namespace

int run_program(int argc, char** argv) {
  Options options;
  SavePaths saves;
  // Runs before the command line is read, so it also runs for runs that start refuses.
  ring_dump_setup();
  const int code = start(argc, argv, options, saves);
  if (code >= 0) return code;
  // Only a start that returned -1 reaches the headless loop.
  return run_headless(options, saves);
}

}  // namespace tw
