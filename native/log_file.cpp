/*
 * Shared handling for logs that accumulate across runs: reading an existing log under a size limit
 * and a header check, keeping lines a merge cannot read, formatting and parsing fields, and
 * replacing the file. A writer calls read_existing_log first and writes nothing when it fails; it
 * then merges, builds the whole new text, appends the kept lines last and passes the text to
 * replace_log.
 */
#include "native/log_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/plain_file.h"
#include "native/build_record.h"

namespace tw {

namespace {

// Far above what a run of any program writes; an input this large is not a log of ours.
constexpr size_t kLogSizeLimit = 128u << 20;

// Returns false so that it can end an || chain, as in replace_log.
bool cannot_write(const char* path) {
  std::fprintf(stderr, "cannot write %s\n", path);
  return false;
}

// Only a plain file is replaced: renaming over a device or a FIFO would remove it.
bool replaceable(const char* path) {
  struct stat info;
  // A path that does not exist yet counts as replaceable, since stat fails.
  return ::stat(path, &info) != 0 || S_ISREG(info.st_mode);
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bound is checked after each digit, so result never overflows while max fits in u32: "1F" in
// base 16 gives 31, and "10000" with max $FFFF fails at its fifth digit.
bool parse_field(std::string_view text, u32 base, u32 max, u32& value) {
  if (text.empty()) return false;
  u64 result = 0;
  for (const char c : text) {
    const int digit = digit_value(c);
    if (digit < 0 || u32(digit) >= base) return false;
    result = result * base + u32(digit);
    if (result > max) return false;
  }
  value = u32(result);
  return true;
}

}  // namespace

bool read_existing_log(const char* path, std::string_view header, std::vector<u8>& bytes) {
  bytes.clear();
  const FileError error = read_input_file(path, kLogSizeLimit, bytes);
  if (error == FileError::none) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // An empty file counts as no log yet and is accepted like a missing one.
    if (text.empty() || text.substr(0, header.size()) == header) return true;
    // The message shows only the header's first line.
    const std::string_view first_line = header.substr(0, header.find('\n'));
    std::fprintf(stderr, "%s is not this log (it does not begin with \"%.*s\"); it is left as it is\n", path,
                 int(first_line.size()), first_line.data());
    return false;
  }
  bytes.clear();
  // A missing file is no error: the log starts empty.
  if (error == FileError::missing) return true;
  std::fprintf(stderr, "cannot read %s: %s\n", path, file_error_text(error));
  return false;
}

void keep_unread_line(KeptLines& kept, size_t number, std::string_view line) {
  constexpr size_t kReported = 10, kShown = 60;
  // Only the first 10 unread lines are printed, each cut to 60 characters; the 11th prints one
  // summary line and later ones nothing, but every line is kept whole.
  if (kept.count < kReported)
    std::fprintf(stderr, "%s line %zu cannot be read, kept as it is: %.*s\n", kept.path, number,
                 int(line.size() < kShown ? line.size() : kShown), line.data());
  else if (kept.count == kReported)
    std::fprintf(stderr, "%s: more lines cannot be read, kept as they are\n", kept.path);
  ++kept.count;
  kept.text.append(line);
  kept.text += '\n';
}

void append_kept_lines(std::string& text, const KeptLines& kept) {
  if (kept.count == 0) return;
  // The kept lines follow a comment line, which the next merge skips, while they stay unreadable
  // and are kept again, so they survive every rewrite.
  append_format(text, "# %zu %s of earlier runs that cannot be read, kept as %s:\n", kept.count,
                kept.count == 1 ? "line" : "lines", kept.count == 1 ? "it was" : "they were");
  text += kept.text;
}

bool replace_log(const char* path, const std::string& text) {
  // cannot_write runs only when the file is not replaceable or the replace fails, and its false is
  // then the result.
  return (replaceable(path) && atomic_replace(path, text.data(), text.size())) || cannot_write(path);
}

const char* log_program_name() {
  const BuildRecord* program = compiled_program();
  // Falls back to "cyc_interp" for a build without a build record or without a program name.
  return program && program->program_name ? program->program_name : "cyc_interp";
}

void append_hex_bytes(std::string& text, const u8* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
}

bool parse_hex_field(std::string_view text, u32 max, u32& value) { return parse_field(text, 16, max, value); }

bool parse_count_field(std::string_view text, u32& value) {
  if (text.empty()) return false;
  u64 result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Saturates instead of failing: "99999999999" gives 0xFFFFFFFF, and holding result at that
    // bound keeps result * 10 within u64.
    result = std::min<u64>(result * 10 + u32(c - '0'), 0xFFFFFFFFu);
  }
  value = u32(result);
  return true;
}

std::vector<std::string_view> line_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  // Runs of spaces and tabs separate fields, so leading, trailing and doubled separators add no
  // empty fields; a blank line gives none.
  for (size_t begin = 0; begin < line.size();) {
    const size_t start = line.find_first_not_of(" \t", begin);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    begin = end;
  }
  return fields;
}

}  // namespace tw
