// libFuzzer target for the settings files: config.ini, keybinds.ini, rom.cfg and
// launcher-window.ini. Byte 0 picks the file, the rest is its text. What is written back must read
// back as written: a config.ini rewritten from its own settings holds the same settings and rewrites
// to itself, and a Zapper key set in keybinds.ini reads back as set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/launcher_files.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "tools/fuzz/fuzz_file.h"

namespace {

using namespace tw;

void config_ini(std::string_view text) {
  Settings first;
  read_settings_text(first, text, "config.ini", nullptr);
  const std::string written = settings_text(first, text);
  Settings second;
  read_settings_text(second, written, "config.ini", nullptr);
  if (settings_differ(first, second) || settings_text(second, written) != written) __builtin_trap();
}

void keybinds_ini(std::string_view text, bool value) {
  static const std::string path = fuzz::scratch_path("settings_files_fuzz", "ini");
  volatile bool sink = read_keybinds_zapper(path).mouse;
  (void)sink;
  const std::string written = keybinds_with_zapper_key(text, "crosshair", value);
  if (!fuzz::write_scratch(path, written.data(), written.size())) return;
  if (read_keybinds_zapper(path).crosshair != value) __builtin_trap();
}

void small_file(std::string_view text, bool rom_cfg) {
  static const std::string path = fuzz::scratch_path("settings_files_fuzz", "cfg");
  if (!fuzz::write_scratch(path, text.data(), text.size())) return;
  volatile size_t sink = rom_cfg ? read_rom_cfg(path).size() : size_t(read_launcher_window_size(path).width);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0: config_ini(text); break;
    case 1: keybinds_ini(text, data[0] & 4); break;
    default: small_file(text, (data[0] & 3) == 2); break;
  }
  return 0;
}
