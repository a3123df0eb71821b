#pragma once
// Reading and writing the plain files a user names. Nothing a user names may hang the program or make it
// allocate without bound: a FIFO, a device or a folder given as an input is refused, an input is read up to a
// size limit, and an output that would block (a FIFO nobody reads) is refused at once.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/types.h"

namespace tw {

enum class FileError : u8 { none, missing, not_regular, too_large, unreadable, no_memory };

// Reads the whole regular file at `path` if it holds at most `limit` bytes.
FileError read_input_file(const char* path, size_t limit, std::vector<u8>& bytes);

// The reason a read failed, for messages such as "cannot read %s: %s".
const char* file_error_text(FileError error);

// Opens an output for writing ("w" or "wb" semantics: created, truncated), or nullptr.
std::FILE* open_output_file(const char* path, bool binary);

// The folder of the running executable, or "." when it cannot be found: files that live beside the
// program (saves, settings) are found there whatever the working directory.
std::string program_folder();

// Flushes and closes; false when any write to the stream or the close itself failed.
bool close_output_file(std::FILE* file);

}  // namespace tw
