/*
 * Starts a disk-image run and reports on it at exit. start_disk_image refuses cartridge-only
 * options, finds and checks the BIOS, loads the image with options translated from the command
 * line, installs the RAM adapter, opens the disk saves after checking their paths, and configures
 * the high-level helpers from three sources. Each refusal prints its reason and yields exit code
 * 2, while -1 means carry on. refuse_disk_options does the reverse for cartridges, and
 * print_disk_summary writes the exit save before printing its counters.
 */
#include "run/disk_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/event_ring.h"
#include "fds/bios_check.h"
#include "fds/disk_image.h"
#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/fds_hle.h"
#include "fds/ram_adapter.h"
#include "machine/machine.h"
#include "native/build_record.h"
#include "persist/battery_save.h"
#include "run/output_paths.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

// The advice follows where a BIOS could have come from: a named --fds-bios was the wrong file, a
// headless run reads no config.ini, and a window run can pick one in the launcher.
const char* bios_advice(const Options& options) {
  if (!options.fds_bios.empty()) return "give --fds-bios the RAM Adapter BIOS";
  if (options.headless)
    return "give --fds-bios FILE, or build with game.toml [fds] bios (the window reads [FDS] Bios in its "
           "config.ini; headless runs do not)";
  return "choose it with Select BIOS... in the launcher, or set [FDS] Bios = <file> in config.ini beside the program";
}

// A window run also offers the BIOS chosen in its config.ini; the build knows no BIOS path of its
// own, only the CRC its game.toml fixed, which the check applies.
bool check_bios(const Options& options, BiosLookup& found) {
  const BuildRecord* program = compiled_program();
  // The config.ini BIOS is offered only when not headless, and the expected CRC passed is 0 when
  // no build record is compiled in. A null found.source means no candidate at all, which selects
  // the first message.
  found = fds_bios_find(options.fds_bios, options.headless ? "" : options.fds_config_bios, "",
                        program ? program->expected_fds_bios_crc : 0);
  const BiosCheck& bios = found.check;
  if (bios.status == BiosStatus::ok) return true;
  if (!found.source) {
    std::fprintf(stderr, "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, %s.\n",
                 options.image_path.c_str(), bios_advice(options));
  } else if (bios.status == BiosStatus::unreadable) {
    std::fprintf(stderr, "Cannot read the FDS BIOS %s (--fds-bios).\n", found.path.c_str());
  } else {
    std::fprintf(stderr,
                 "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 %08X.\nTo use the "
                 "right file, %s.\n",
                 found.path.c_str(), found.source, bios.size, bios.crc, bios.expected_size, bios.expected_crc,
                 bios_advice(options));
  }
  return false;
}

// message is a printf format; messages without %s ignore the path argument.
bool refuse(const char* message, const std::string& path = "") {
  std::fprintf(stderr, message, path.c_str());
  return false;
}

// The disk save of a window run lives beside the program unless one is named; a headless run saves
// only to a named file.
bool choose_save_path(const Options& options, std::string& path) {
  path.clear();
  if (options.no_save) return true;
  path = options.save_file;
  // A named save file comes first; otherwise only a window run derives a default path, and a
  // headless run keeps the path empty.
  if (path.empty() && !options.headless && !default_save_path(options.image_path, "fdssave", path))
    return refuse("cannot create the disk save path\n");
  return true;
}

// Saves and patches never write the image or the BIOS, and the two outputs stay apart.
bool check_save_paths(const Options& options, const std::string& bios_path, const DiskSavePaths& paths,
                      const std::vector<u8>& bytes) {
  // All three paths are checked against the image, but only the save and the export, the two that
  // write, against the BIOS.
  for (const std::string* path : {&paths.save, &paths.import_ips, &paths.export_ips})
    if (!path->empty() && same_file(*path, options.image_path))
      return refuse("%s is the disk image; saves never write the image\n", *path);
  for (const std::string* path : {&paths.save, &paths.export_ips})
    if (!path->empty() && same_file(*path, bios_path))
      return refuse("%s is the FDS BIOS; saves never write it\n", *path);
  if (!paths.save.empty() && !paths.export_ips.empty() && same_file(paths.save, paths.export_ips))
    return refuse("the disk save and --fds-export-ips must be different files\n");
  if (paths.import_ips.empty() && paths.export_ips.empty()) return true;
  const FdsImageInfo info = fds_probe_image(bytes.data(), bytes.size(), fds_disk.options.force_qd);
  if (info.format == kFdsQd) return refuse("--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n");
  // The patches need a whole number of sides after the header: the bytes past data_offset must be
  // a non-zero multiple of kFdsSideSize, so an image holding one and a half sides is refused.
  const size_t data = bytes.size() - info.data_offset;
  if (data == 0 || data % kFdsSideSize != 0) {
    std::fprintf(stderr, "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (%zu bytes)\n",
                 bytes.size());
    return false;
  }
  return true;
}

bool open_disk_saves(const Options& options, const std::string& bios_path, const std::vector<u8>& bytes) {
  DiskSavePaths paths{"", options.fds_import_ips, options.fds_export_ips};
  if (!choose_save_path(options, paths.save) || !check_save_paths(options, bios_path, paths, bytes)) return false;
  return disk_saves_open(paths, {bytes.data(), bytes.size(), fds_disk.options});
}

bool take_hle_words(HleSource source, const char* words, const char* message) {
  // A null string means the source gave no words and leaves that source unset. fds_hle_words
  // returns where parsing stopped on an unknown word, printed through message, or null when all
  // words were known.
  if (!words) return true;
  HleAxes axes;
  if (const char* rest = fds_hle_words(words, axes)) {
    std::fprintf(stderr, message, rest);
    return false;
  }
  fds_hle_set_source(source, axes);
  return true;
}

// The build's words were checked at start-up already.
bool configure_hle(const Options& options, const BiosCheck& bios) {
  const BuildRecord* program = compiled_program();
  // Sources are taken in the order build, environment, command line, each stored under its own
  // HleSource; the first unknown word refuses the run before the anchor is set or the helpers are
  // switched on.
  if (!take_hle_words(kHleGameToml, program ? program->fds_hle_words : nullptr,
                      "game.toml [fds] hle: unknown word at '%s'\n") ||
      !take_hle_words(kHleEnv, std::getenv("TARNOWICK_FDS_HLE"),
                      "TARNOWICK_FDS_HLE: unknown word at '%s' (auto-swap, fast-load, all, off)\n") ||
      !take_hle_words(kHleCli, options.fds_hle.empty() ? nullptr : options.fds_hle.c_str(),
                      "--fds-hle: unknown word at '%s' (auto-swap, fast-load, all, off)\n"))
    return false;
  fds_hle_set_anchor(hle_anchor_for(bios.image.data(), bios.crc, bios.hle_id_check, bios.hle_id_pointer));
  fds_hle_configure(true);
  return true;
}

// Position of word in the list, so the number matches the list order: --fds-profile hardware gives
// 2. An empty or unlisted word gives 0.
int word_index(const std::string& word, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) {
    if (word == w) return i;
    ++i;
  }
  return 0;  // the option's own parser took only these words; unset is the first
}

FdsOptions disk_options(const Options& options) {
  FdsOptions o{};
  o.profile = word_index(options.fds_profile, {"mesen", "mesen2", "hardware"});
  o.crc_mode = word_index(options.fds_crc, {"computed", "mesen"});
  o.write_at = word_index(options.fds_write_at, {"head", "mesen"});
  o.crc_check = options.fds_crc_check;
  o.write_protect = options.fds_write_protect;
  o.force_qd = fds_name_forces_qd(options.image_path.c_str());
  return o;
}

}  // namespace

int refuse_disk_options(const Options& options) {
  // A fds_boot_side of -2 is its unset value, as start_disk_image's fallback to side 0 shows. Only
  // the first option given is reported.
  const std::pair<const char*, bool> given[] = {
      {"--fds-bios", !options.fds_bios.empty()},
      {"--fds-boot-disk", options.fds_boot_side != -2},
      {"--fds-profile", !options.fds_profile.empty()},
      {"--fds-crc", !options.fds_crc.empty()},
      {"--fds-crc-check", options.fds_crc_check},
      {"--fds-write-protect", options.fds_write_protect},
      {"--fds-write-at", !options.fds_write_at.empty()},
      {"--fds-event", !options.fds_events.empty()},
      {"--fds-import-ips", !options.fds_import_ips.empty()},
      {"--fds-export-ips", !options.fds_export_ips.empty()},
      {"--fds-hle", !options.fds_hle.empty()},
  };
  for (const auto& [name, is_given] : given) {
    if (!is_given) continue;
    std::fprintf(stderr, "%s applies to disk images only\n", name);
    return kExitError;
  }
  return -1;
}

bool looks_like_disk_image(const Options& options, const std::vector<u8>& bytes) {
  const bool force_qd = fds_name_forces_qd(options.image_path.c_str());
  return fds_probe_image(bytes.data(), bytes.size(), force_qd).format != kFdsNone;
}

int start_disk_image(const Options& options, const std::vector<u8>& bytes) {
  if (options.acccoin || options.spam_page >= 0) {
    std::fputs("--acccoin/--spam need a cartridge\n", stderr);
    return kExitError;
  }
  BiosLookup found;
  if (!check_bios(options, found)) return kExitError;
  const BiosCheck& bios = found.check;
  // An unset boot disk starts with side 0.
  const int boot_side = options.fds_boot_side == -2 ? 0 : options.fds_boot_side;
  // install_ram_adapter may fill reason; when fds_load_image fails the adapter is never tried,
  // reason stays empty and only the first line prints.
  char reason[160] = "";
  if (!fds_load_image(bytes.data(), bytes.size(), disk_options(options), boot_side) ||
      !install_ram_adapter(bios.image.data(), reason)) {
    std::fprintf(stderr, "cannot load disk image %s\n", options.image_path.c_str());
    if (reason[0] != '\0') std::fprintf(stderr, "%s\n", reason);
    return kExitError;
  }
  // Saves and helpers are set up only once the image and adapter are in; either failing ends the
  // run with exit code 2 after its own message.
  if (!open_disk_saves(options, found.path, bytes) || !configure_hle(options, bios)) return kExitError;
  guard_file("the BIOS", found.path);
  const u32 sides = fds_side_count();
  std::printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", options.image_path.c_str(), sides,
              sides == 1 ? "" : "s", found.path.c_str(), bios.crc, fds_current_side() >= 0 ? "loaded" : "empty");
  return -1;
}

bool print_disk_summary(const DiskLoadTimes& times) {
  // The exit save is written first so the counters printed next include it.
  const bool saved = disk_save_now(kSaveExit);
  const DiskSaveCounters saves = disk_save_counters();
  const bool has_path = saves.path[0] != '\0';
  std::printf(
      "fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s written%s%s, %llu FDS events "
      "recorded\n",
      fds_current_side(), fds_disk.disk_writes, saves.written, saves.written == 1 ? "" : "s",
      has_path ? " to " : " (no --save-file: in memory only)", has_path ? saves.path : "",
      static_cast<unsigned long long>(ring_count()));
  const HleStats hle = fds_hle_stats();
  const auto plural = [](u32 n) { return n == 1 ? "" : "s"; };
  // Load frames are turned into console seconds with the region's frame period, so with a period
  // of 1/60 s, 120 frames print 2.00 s beside the wall time they took.
  std::printf(
      "fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u load span%s, %ld load frames "
      "(%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
      fds_hle_status_text(), hle.requests, plural(hle.requests), hle.swaps, plural(hle.swaps), hle.bumps,
      plural(hle.bumps), hle.spans, plural(hle.spans), times.load_frames,
      double(times.load_frames) * region_constants().frame_period_s, times.load_seconds,
      times.paced ? " (paced)" : " (unpaced)", times.run_seconds);
  return saved;
}

}  // namespace tw
