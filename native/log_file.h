#pragma once
// The files the code generator reads: they accumulate across runs, so the old content is read and
// merged before a file is replaced, and a file that cannot be read is left as it is.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace tw {

// The old content of a log; empty when there is none yet. False after the message when the file
// exists but cannot be read, or holds something else (it does not begin with the log's first line,
// `header`): it must not be replaced then.
bool read_existing_log(const char* path, std::string_view header, std::vector<u8>& bytes);

// What a merge made of an old log's line: counted; passed over (a comment, or a record for addresses
// this image or table does not have); or not a record at all.
enum class MergedLine : u8 { taken, skipped, unreadable };

// The lines of an old log that a run cannot read: each is reported with its number and kept as it was
// at the end of the new log, so that nothing written there is lost.
struct KeptLines {
  const char* path;
  size_t count = 0;
  std::string text;
};
void keep_unread_line(KeptLines& kept, size_t number, std::string_view line);
void append_kept_lines(std::string& text, const KeptLines& kept);

// Calls `take` with each line of the text, without its line end.
template <typename Take>
void for_each_line(std::string_view text, Take take) {
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line);
    begin = end + 1;
  }
}

template <typename Take>
void for_each_line(const std::vector<u8>& bytes, Take take) {
  for_each_line(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), take);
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

// Fields of a log line: hexadecimal numbers with an upper bound and counts, which saturate at the
// largest count a log keeps; no signs or prefixes.
bool parse_hex_field(std::string_view text, u32 max, u32& value);
bool parse_count_field(std::string_view text, u32& value);
// The line split at spaces and tabs.
std::vector<std::string_view> line_fields(std::string_view line);

}  // namespace tw
