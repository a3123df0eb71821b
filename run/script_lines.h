#pragma once
// The line-oriented script files (input scripts, Zapper schedules) are read whole and split here, so
// that every reader refuses the same hostile files: a FIFO, device or folder, a file too large to be a
// script, a line holding a NUL byte, a line longer than the reader allows.
#include <cstddef>
#include <functional>

namespace tw {

enum class ScriptRead { ok, unreadable, refused };

// Hands each line, without its line end and as a terminated string, to `take` (index from 0); `take`
// returns false to refuse the file after printing why. On refused a reason has been printed; on
// unreadable nothing is, so the reader can use its own message.
ScriptRead read_script_lines(const char* path, size_t max_line_length,
                             const std::function<bool(size_t index, const char* line)>& take);

// Prints "%s:%d: %s\n" (path, line number from 1, reason) for a line a reader refuses.
void refuse_script_line(const char* path, size_t index, const char* reason);

}  // namespace tw
