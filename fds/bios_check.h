#pragma once
// The RAM adapter BIOS the user supplies: read whole and checked by size and CRC-32 against the
// build's value, the standard BIOS, or the keys of the companion .toml file beside it.
#include <string>
#include <vector>

#include "base/types.h"

namespace tw {

enum class BiosStatus : u8 { ok = 0, unreadable = 1, wrong = 2 };

struct BiosCheck {
  BiosStatus status;
  size_t size;
  u32 crc;
  u32 expected_size;
  u32 expected_crc;
  std::vector<u8> image;  // the 8 KiB when it passed
  // The companion file's anchor of the disk-ID check; -1 when it names none.
  int hle_id_check = -1;
  int hle_id_pointer = -1;
};

// Where the BIOS was found: the file that decided, under which source, and the one-line message.
struct BiosLookup {
  BiosCheck check;
  std::string path;
  const char* source;  // "--fds-bios", "config.ini [FDS] Bios", "game.toml [fds] bios"; null: none tried
  char message[160];
};

// The standard RAM adapter BIOS.
constexpr u32 kStandardBiosCrc = 0x5E607DCF;

// `expected_crc` 0: the standard BIOS, unless the companion .toml names another.
BiosCheck fds_bios_check(const char* path, u32 expected_crc);
// With `cli_path` only that file is tried; otherwise the config.ini choice, then game.toml's. A
// candidate that cannot be opened is skipped; the first that opens decides. Empty paths are absent.
BiosLookup fds_bios_find(const std::string& cli_path, const std::string& config_path, const std::string& toml_path,
                         u32 expected_crc);
// The companion file of a BIOS: its path with the extension replaced by ".toml".
std::string bios_companion_path(const char* path);

}  // namespace tw
