#pragma once
// config.ini: the settings record as an INI-style text file that the launcher, the in-game menu and the
// window all read and write. Reading applies every line it can and reports the others; writing keeps
// every line of the old file this system does not know (comments, other sections, other keys),
// replaces the file atomically, and happens only when a setting changed. A file that exists but cannot
// be read is never replaced.
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/settings.h"

namespace tw {

constexpr size_t kMaxSettingsLine = 1023;

// Applies a settings text to `record`. A value that cannot be read keeps the field as it was and, with
// a warning stream, is reported with the path and line number; so is an over-long line, which is
// skipped whole.
void read_settings_text(Settings& record, std::string_view text, const char* path, std::FILE* warnings);

// The text of a settings file that holds `record`: the standard file when `original` is empty, else
// `original` with the values of the keys this system knows replaced and missing keys added to their
// sections, every other line kept as it was.
std::string settings_text(const Settings& record, std::string_view original);

// Where a settings text sets `key` of `section` as read_settings_text reads it (lines counted from 0,
// split at each '\n'): the last line that sets it, whose value wins, and the header that first opens the
// section; -1 where there is none. An editor that replaces that line, or adds one after that header,
// changes that one setting and nothing else.
struct KeyPlace {
  int last_setting = -1;
  int first_header = -1;
};
KeyPlace key_place(std::string_view text, std::string_view section, std::string_view key);

// Whether any setting the file stores differs between the two records.
bool settings_differ(const Settings& a, const Settings& b);

// "<the settings folder>/config.ini" (base/file_places.h).
std::string default_config_path();

// Start of a window run: the settings become the defaults, then what `path` holds, then the Zapper
// options of keybinds.ini in the settings folder where the file did not set them. A missing file is
// written at once with these settings. False when the file exists but cannot be read (after a line
// saying so): the run keeps the defaults and the file is left alone.
bool open_settings_file(const std::string& path);
// Ends the use of the settings file: later saves write nothing.
void close_settings_file();
bool settings_file_known();

// Writes the settings when one of them differs from what the file holds. False after
// "cannot write the settings file %s" when the file could not be replaced.
bool save_settings();

}  // namespace tw
