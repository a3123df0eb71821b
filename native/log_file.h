#pragma once
// The files the code generator reads: they accumulate across runs, so the old content is read and
// merged before a file is replaced, and a file that cannot be read is left as it is.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace tw {

// The old content of a log; empty when there is none yet. False, after "cannot read %s: %s", when the
// file exists but cannot be read: it must not be replaced then.
bool read_existing_log(const char* path, std::vector<u8>& bytes);

// Calls `take` with each line of the text, without its line end.
template <typename Take>
void for_each_line(const std::vector<u8>& bytes, Take take) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line);
    begin = end + 1;
  }
}

// Appends printf-style text.
template <typename... Values>
void append_format(std::string& text, const char* format, Values... values) {
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return;
  const size_t old_size = text.size();
  text.resize(old_size + size_t(length) + 1);
  std::snprintf(text.data() + old_size, size_t(length) + 1, format, values...);
  text.resize(old_size + size_t(length));
}

// Appends the bytes as upper-case hexadecimal digits, two per byte.
void append_hex_bytes(std::string& text, const u8* bytes, size_t count);

// Replaces the file in one step; false after "cannot write %s".
bool replace_log(const char* path, const std::string& text);

// The program named in the logs' headers.
const char* log_program_name();

// Fields of a log line: hexadecimal and decimal numbers with an upper bound, no signs or prefixes.
bool parse_hex_field(std::string_view text, u32 max, u32& value);
bool parse_count_field(std::string_view text, u32& value);
// The line split at spaces and tabs.
std::vector<std::string_view> line_fields(std::string_view line);

}  // namespace tw
