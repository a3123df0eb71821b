#pragma once
// The loaders these targets feed read a named file, so each input is written to a scratch file of
// the fuzzing process first.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzz {

// "/tmp/<target>-<pid>.<extension>", made once per process.
inline std::string scratch_path(const char* target, const char* extension) {
  return std::string("/tmp/") + target + "-" + std::to_string(::getpid()) + "." + extension;
}

// False when the bytes could not all be written; the file is then removed, as a partial file would
// test the loader on other bytes than these.
inline bool write_scratch(const std::string& path, const void* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) == 0 && written) return true;
  ::unlink(path.c_str());
  return false;
}

}  // namespace fuzz
