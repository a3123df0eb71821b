/*
 * Reads a whole script file of at most 16 MiB, splits it on newlines and hands each line to the
 * caller's callback. Reading stops at the first line that holds a NUL byte, is longer than the
 * caller's limit, or is refused by the callback.
 */
#include "run/script_lines.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/plain_file.h"
#include "base/types.h"

namespace tw {

namespace {

constexpr size_t kMaxScriptBytes = 16u * 1024 * 1024;

// Why a line cannot be a script line at all, or nullptr.
const char* line_fault(std::string_view line, size_t max_line_length, char (&reason)[64]) {
  // The NUL test comes first, so a long line that holds a NUL is reported for the NUL.
  if (line.find('\0') != std::string_view::npos) return "NUL byte in line";
  if (line.size() <= max_line_length) return nullptr;
  std::snprintf(reason, sizeof reason, "line longer than %zu characters", max_line_length);
  return reason;
}

}  // namespace

void refuse_script_line(const char* path, size_t index, const char* reason) {
  std::fprintf(stderr, "%s:%zu: %s\n", path, index + 1, reason);
}

ScriptRead read_script_lines(const char* path, size_t max_line_length,
                             const std::function<bool(size_t index, const char* line)>& take) {
  std::vector<u8> bytes;
  if (read_input_file(path, kMaxScriptBytes, bytes) != FileError::none) return ScriptRead::unreadable;
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string line_text;
  for (size_t index = 0; !rest.empty(); ++index) {
    // A final newline leaves nothing to read, so "a\nb\n" gives two lines, not three; an empty
    // file gives none and still reads as ok.
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Dropping one trailing CR accepts CRLF files, and the length limit then applies to the text
    // without it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    char reason[64];
    if (const char* fault = line_fault(line, max_line_length, reason)) {
      refuse_script_line(path, index, fault);
      return ScriptRead::refused;
    }
    // The copy gives take a NUL-terminated string. It stays valid only during the call, because
    // the buffer is reused for the next line.
    line_text.assign(line);
    if (!take(index, line_text.c_str())) return ScriptRead::refused;
  }
  return ScriptRead::ok;
}

}  // namespace tw
