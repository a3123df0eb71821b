/*
 * Builds the launcher's model and console description from the settings and the compiled program's
 * build record, runs the launcher window, and copies the model back into the settings whatever the
 * outcome. The description switches its wording and its BIOS need between NES ROMs and disk
 * images. The starting image falls back to the one remembered in rom.cfg.
 */
#include "frontend/launcher.h"

#include <filesystem>

#include "diagnostics/session_log.h"
#include "fds/bios_check.h"
#include "frontend/launcher_files.h"
#include "frontend/launcher_model.h"
#include "frontend/launcher_verify.h"
#include "frontend/launcher_window.h"
#include "native/build_record.h"

namespace tw {

namespace {

bool bios_passes(const char* path) {
  const BuildRecord* program = compiled_program();
  // Without a build record the expected BIOS CRC passed is 0; only an ok status counts as passing.
  return fds_bios_check(path, program ? program->expected_fds_bios_crc : 0).status == BiosStatus::ok;
}

ConsoleDescriptor console_descriptor(const std::string& settings_path, bool disk_image) {
  const BuildRecord* program = compiled_program();
  ConsoleDescriptor d{};
  d.platform = "nes";
  // A missing or empty program name shows as "game".
  d.title = program && program->program_name && *program->program_name ? program->program_name : "game";
  d.settings_path = settings_path;
  d.rom_cfg_path = rom_cfg_path(settings_path);
  d.disk_image = disk_image;
  d.console_name = disk_image ? "FAMICOM DISK SYSTEM" : "NES";
  d.media_word = disk_image ? "Disk" : "ROM";
  d.type_name = disk_image ? "Famicom Disk System image (.fds, .qd)" : "NES ROM image (.nes)";
  d.has_expected_digest = build_image_digest(d.expected_digest);
  d.wants_bios = disk_image;
  d.bios = {"FDS BIOS", "Famicom Disk System BIOS", bios_passes};
  return d;
}

// A path that is not there falls back to the image verified last time.
std::string first_image_path(const std::string& given, const std::string& rom_cfg) {
  std::error_code error;
  if (!given.empty() && std::filesystem::exists(given, error)) return given;
  const std::string remembered = read_rom_cfg(rom_cfg);
  // When neither path exists, the given one is still returned, so the launcher shows what was
  // asked for.
  return !remembered.empty() && std::filesystem::exists(remembered, error) ? remembered : given;
}

}  // namespace

bool build_image_digest(Sha256Digest& digest) {
  const BuildRecord* program = compiled_program();
  return program && parse_sha256_hex(program->expected_image_sha256, digest);
}

int run_launcher(Settings& record, const std::string& settings_path, std::string& image_path, bool disk_image,
                 const std::string& command_line_bios) {
  LauncherModel model = launcher_model_from(record, disk_image);
  const ConsoleDescriptor console = console_descriptor(settings_path, disk_image);
  log_line("entering launcher");
  const LauncherResult result =
      show_launcher(model, console, first_image_path(image_path, console.rom_cfg_path), command_line_bios);
  log_line("launcher returned action=%d", result.action);
  // Copied back before the switch, so settings changed in the launcher are kept even when it was
  // closed or failed.
  copy_launcher_model_back(model, record);
  switch (result.action) {
    case kLauncherPlay:
      if (!result.image_path.empty()) image_path = result.image_path;
      return 0;
    case kLauncherClosed: return 1;
    // Any action other than play or close counts as a failure.
    default: return 2;
  }
}

}  // namespace tw
