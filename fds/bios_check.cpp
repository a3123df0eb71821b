/*
 * Finds the user's FDS BIOS among up to three configured paths and judges it. fds_bios_find picks
 * the first candidate that opens; fds_bios_check reads the companion .toml for the expected size,
 * CRC and disk-ID anchors, then reads the BIOS itself; describe turns the verdict into the
 * one-line message. Only a file of exactly kFdsBiosSize bytes whose size and CRC-32 match the
 * expectations passes, and only then are its bytes kept.
 */
#include "fds/bios_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/hashes.h"
#include "base/plain_file.h"
#include "fds/ram_adapter.h"

namespace tw {

namespace {

// Files past 1 MiB are not read; they are judged wrong by their size alone.
constexpr size_t kMaxBiosRead = 1024 * 1024;
constexpr size_t kMaxCompanionRead = 64 * 1024;
constexpr const char* kTomlSource = "game.toml [fds] bios";

// "0x1234ABCD", with or without double quotes around it.
bool parse_hex_value(const char* text, u32& value) {
  // strtoul stops at a closing quote, so "0x5E607DCF" reads the same with or without quotes; text
  // after the digits is not checked.
  if (*text == '"') ++text;
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text + 2, &end, 16);
  // No hex digits, or a value over 32 bits, fails and leaves the target unchanged.
  if (end == text + 2 || v > 0xFFFFFFFFul) return false;
  value = u32(v);
  return true;
}

bool parse_decimal_value(const char* text, u32& value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || v > 0xFFFFFFFFul) return false;
  value = u32(v);
  return true;
}

// The value after "key =" on a line, or nullptr.
const char* value_of(const std::string& line, const char* key) {
  const size_t length = std::strlen(key);
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // The key must open the line after blanks and be followed by blanks and '=', so "size" does not
  // match "sizes = 1".
  if (std::strncmp(p, key, length) != 0) return nullptr;
  p += length;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '=') return nullptr;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

struct Companion {
  // size and crc start at the check's defaults and are overwritten only by keys that parse.
  u32 size;
  u32 crc;
  // Stays -1 unless the companion gives an anchor in range: up to 0xFFFF for id_check, 0xFF for
  // id_pointer.
  int id_check = -1;
  int id_pointer = -1;
};

void read_companion(const char* bios_path, Companion& companion) {
  std::vector<u8> bytes;
  // A missing or unreadable companion, or one past 64 KiB, leaves every default in place.
  if (read_input_file(bios_companion_path(bios_path).c_str(), kMaxCompanionRead, bytes) != FileError::none) return;
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    u32 value = 0;
    if (const char* v = value_of(line, "crc32")) parse_hex_value(v, companion.crc);
    if (const char* v = value_of(line, "size")) parse_decimal_value(v, companion.size);
    if (const char* v = value_of(line, "hle_id_check"); v && parse_hex_value(v, value) && value <= 0xFFFF)
      companion.id_check = int(value);
    if (const char* v = value_of(line, "hle_id_pointer"); v && parse_hex_value(v, value) && value <= 0xFF)
      companion.id_pointer = int(value);
    // Lines split on '\n'; a later line with the same key overrides an earlier one.
    at = end + 1;
  }
}

bool can_open(const std::string& path) {
  // An empty path counts as absent rather than being opened.
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

void describe(BiosLookup& found, const char* prefix) {
  const BiosCheck& c = found.check;
  char* m = found.message;
  const size_t n = sizeof found.message;
  if (c.status == BiosStatus::wrong)
    std::snprintf(m, n, "Not the FDS BIOS: %zu bytes, CRC %08X (expected %u bytes, CRC %08X)", c.size, c.crc,
                  c.expected_size, c.expected_crc);
  else if (c.status == BiosStatus::unreadable)
    std::snprintf(m, n, "Cannot read %s", found.path.empty() ? "(no file)" : found.path.c_str());
  else if (std::strcmp(found.source, kTomlSource) == 0)
    std::snprintf(m, n, "%sFDS BIOS OK (CRC %08X), from %s", prefix, c.crc, found.path.c_str());
  else
    std::snprintf(m, n, "FDS BIOS OK (CRC %08X)", c.crc);
}

}  // namespace

BiosLookup fds_bios_find(const std::string& cli_path, const std::string& config_path, const std::string& toml_path,
                         u32 expected_crc) {
  // Starts as unreadable with no source, so a lookup with nothing to try reports that.
  BiosLookup found{{BiosStatus::unreadable, 0, 0, u32(kFdsBiosSize), kStandardBiosCrc, {}}, "", nullptr, ""};
  // A command-line path is final: no other candidate is tried, even when it cannot be read.
  if (!cli_path.empty()) {
    found.path = cli_path;
    found.source = "--fds-bios";
    found.check = fds_bios_check(cli_path.c_str(), expected_crc);
    if (found.check.status == BiosStatus::unreadable)
      std::snprintf(found.message, sizeof found.message, "Cannot read --fds-bios %s", cli_path.c_str());
    else
      describe(found, "");
    return found;
  }
  // A config choice that no longer opens is skipped, and the message says so.
  const bool config_gone = !config_path.empty() && !can_open(config_path);
  const char* prefix = config_gone ? "The selected file is gone; " : "";
  // config.ini comes before game.toml, and the first that opens decides even when it then fails
  // the check.
  for (const auto& [path, source] :
       {std::pair{&config_path, "config.ini [FDS] Bios"}, std::pair{&toml_path, kTomlSource}}) {
    if (!can_open(*path)) continue;
    found.path = *path;
    found.source = source;
    found.check = fds_bios_check(path->c_str(), expected_crc);
    describe(found, prefix);
    return found;
  }
  std::snprintf(found.message, sizeof found.message, "%sNo FDS BIOS selected",
                config_gone ? "The selected file is gone. " : "");
  return found;
}

std::string bios_companion_path(const char* path) {
  std::string companion = path;
  const size_t slash = companion.find_last_of("/\\");
  const size_t dot = companion.find_last_of('.');
  // The extension is dropped only when its dot follows the last separator: "bios/fds.rom" gives
  // "bios/fds.toml", "dir.v2/bios" gives "dir.v2/bios.toml".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) companion.resize(dot);
  return companion + ".toml";
}

BiosCheck fds_bios_check(const char* path, u32 expected_crc) {
  BiosCheck check{BiosStatus::unreadable, 0, 0, u32(kFdsBiosSize), kStandardBiosCrc, {}};
  Companion companion{check.expected_size, check.expected_crc};
  // Read in every case, since its disk-ID anchors are reported even when the caller gives a CRC.
  read_companion(path, companion);
  check.hle_id_check = companion.id_check;
  check.hle_id_pointer = companion.id_pointer;
  // A caller's CRC replaces only the expected CRC, and the expected size stays kFdsBiosSize; with
  // 0 both come from the companion, which defaults to the standard BIOS.
  if (expected_crc != 0) {
    check.expected_crc = expected_crc;
  } else {
    check.expected_size = companion.size;
    check.expected_crc = companion.crc;
  }
  std::vector<u8> bytes;
  const FileError read = read_input_file(path, kMaxBiosRead, bytes);
  if (read == FileError::too_large) {
    std::error_code ignored;
    check.status = BiosStatus::wrong;
    // Taken from the filesystem, since the file itself was not read.
    check.size = size_t(std::filesystem::file_size(path, ignored));
    return check;
  }
  // Any other read failure leaves the status unreadable.
  if (read != FileError::none) return check;
  check.size = bytes.size();
  check.crc = crc32(bytes.data(), bytes.size());
  const bool passes =
      check.size == check.expected_size && check.size == kFdsBiosSize && check.crc == check.expected_crc;
  check.status = passes ? BiosStatus::ok : BiosStatus::wrong;
  if (passes) check.image = std::move(bytes);
  return check;
}

}  // namespace tw
