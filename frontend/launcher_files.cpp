/*
 * Reads and writes the launcher's small files beside the settings file, which are the remembered
 * image in rom.cfg and the launcher window size. It also handles the keybinds file in the settings
 * place, which it can create with defaults and edit one zapper setting at a time. Reads are capped
 * at 1 MiB, and a failed read falls back to defaults or an empty value. Writes go through
 * atomic_replace, with a message on standard error when that fails.
 */
#include "frontend/launcher_files.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_places.h"
#include "base/plain_file.h"
#include "base/types.h"
#include "frontend/settings_file.h"

namespace tw {

namespace {

// The launcher's files are a few lines each; anything bigger is not one of them.
constexpr size_t kMaxLauncherFileBytes = 1u << 20;

bool read_text(const std::string& path, std::string& text) {
  std::vector<u8> bytes;
  if (read_input_file(path.c_str(), kMaxLauncherFileBytes, bytes) != FileError::none) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool replace_text(const std::string& path, const std::string& text) {
  if (atomic_replace(path.c_str(), text.data(), text.size())) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(u8(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(u8(s.back()))) s.remove_suffix(1);
  return s;
}

bool in_range(int dimension) { return dimension >= kMinLauncherDimension && dimension <= kMaxLauncherDimension; }

const char* true_false(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string settings_folder(const std::string& settings_path) {
  const std::string folder = std::filesystem::path(settings_path).parent_path().string();
  // A bare file name has no parent folder, so its folder is the working folder ".".
  return folder.empty() ? "." : folder;
}

std::string rom_cfg_path(const std::string& settings_path) { return settings_folder(settings_path) + "/rom.cfg"; }

std::string launcher_window_ini_path(const std::string& settings_path) {
  return settings_folder(settings_path) + "/launcher-window.ini";
}

std::string keybinds_path() { return file_places().settings + "/keybinds.ini"; }

std::string read_rom_cfg(const std::string& path) {
  std::string text;
  if (!read_text(path, text)) return "";
  // Only the first line counts, with a trailing carriage return dropped for CRLF files; an empty
  // or unreadable file gives an empty path.
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool write_rom_cfg(const std::string& path, const std::string& image_path) {
  std::error_code error;
  // Stored as an absolute path when one can be made, so the saved path does not depend on the
  // working folder; otherwise the path is stored as given.
  const std::filesystem::path full = std::filesystem::absolute(image_path, error);
  return replace_text(path, (error ? image_path : full.string()) + "\n");
}

LauncherWindowSize read_launcher_window_size(const std::string& path) {
  LauncherWindowSize size = kDefaultLauncherWindowSize;
  std::string text;
  if (!read_text(path, text)) return size;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line(trimmed(std::string_view(text).substr(start, end - start)));
    start = end + 1;
    int value = 0;
    char rest = 0;
    // The %c catches trailing text: "logical_width=800" scans one item and is taken, while
    // "logical_width=800px" scans two and is ignored. Out-of-range values keep the default, and a
    // later valid line overrides an earlier one.
    if (std::sscanf(line.c_str(), "logical_width=%d%c", &value, &rest) == 1 && in_range(value)) size.width = value;
    if (std::sscanf(line.c_str(), "logical_height=%d%c", &value, &rest) == 1 && in_range(value)) size.height = value;
  }
  return size;
}

bool write_launcher_window_size(const std::string& path, LauncherWindowSize size) {
  // A size out of range writes nothing and returns false.
  if (!in_range(size.width) || !in_range(size.height)) return false;
  char text[128];
  std::snprintf(text, sizeof text, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n",
                size.width, size.height);
  return replace_text(path, text);
}

std::string default_keybinds_text() {
  struct Player {
    const char* keys[8];
  };
  static const char* const kButtons[8] = {"a", "b", "select", "start", "up", "down", "left", "right"};
  static const Player kDefaultKeys[2] = {
      {{"Z", "X", "Backslash", "Return", "Up", "Down", "Left", "Right"}},
      {{"K", "L", "Right Shift", "Backslash", "W", "S", "A", "D"}},
  };
  std::string text =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n\n";
  for (int p = 0; p < 2; ++p) {
    text += "[player" + std::to_string(p + 1) + "]\n";
    // Each line reads like "a = Z", in the button order of kButtons.
    for (int b = 0; b < 8; ++b) text += std::string(kButtons[b]) + " = " + kDefaultKeys[p].keys[b] + "\n";
    text += "\n";
  }
  text +=
      "[zapper]\n"
      "# Mouse as the Zapper light gun (default on for Zapper games):\n"
      "# left click = trigger, mouse position = aim.  Set false to disable.\n"
      "mouse = true\n"
      "# Show a crosshair at the aim point (and hide the OS cursor).\n"
      "crosshair = true\n\n";
  return text;
}

bool ensure_keybinds_file(const std::string& path) {
  std::error_code error;
  // An existing file is left alone; an error while checking for it returns false without writing.
  if (std::filesystem::exists(path, error) || error) return !error;
  return replace_text(path, default_keybinds_text());
}

ZapperKeys read_keybinds_zapper(const std::string& path) {
  std::string text;
  Settings record;
  // A missing or unreadable file parses nothing, so the zapper values are those of a default
  // Settings.
  if (read_text(path, text)) read_settings_text(record, text, path.c_str(), nullptr);
  return {record.zapper_mouse != 0, record.crosshair != 0};
}

// Rebuilds the text line by line. The line at place.last_setting is replaced by the new setting;
// when that is negative, the setting goes after the line at place.first_header; when that is
// negative too, a [zapper] section is appended. For example, key "mouse" with false gives "mouse =
// false". Every output line ends with a newline, even if the input's last line did not.
std::string keybinds_with_zapper_key(std::string_view text, const char* key, bool value) {
  const KeyPlace place = key_place(text, "zapper", key);
  const std::string setting = std::string(key) + " = " + true_false(value) + "\n";
  std::string out;
  int line = 0;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (line == place.last_setting)
      out += setting;
    else
      out.append(text.substr(start, end - start)).append("\n");
    if (place.last_setting < 0 && line == place.first_header) out += setting;
    start = end + 1;
  }
  if (place.first_header < 0) out += "[zapper]\n" + setting;
  return out;
}

bool write_keybinds_zapper_key(const std::string& path, const char* key, bool value) {
  std::vector<u8> bytes;
  const FileError error = read_input_file(path.c_str(), kMaxLauncherFileBytes, bytes);
  // A missing file counts as empty text and is written fresh.
  if (error != FileError::none && error != FileError::missing) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), file_error_text(error));
    return false;  // a file that cannot be read is not replaced by one that lost its lines
  }
  const std::string text(bytes.begin(), bytes.end());
  return replace_text(path, keybinds_with_zapper_key(text, key, value));
}

}  // namespace tw
