#include "base/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace tw {

namespace {

// Reads until end of file or until more than `limit` bytes have come: a file may grow after its size was
// taken, and the limit must hold all the same.
FileError read_bounded(int fd, size_t limit, std::vector<u8>& bytes) {
  size_t length = 0;
  for (;;) {
    if (length == bytes.size()) {
      if (bytes.size() > limit) return FileError::too_large;
      bytes.resize(bytes.size() < limit ? std::min(limit + 1, bytes.size() * 2 + 4096) : limit + 1);
    }
    const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError::unreadable;
    if (n == 0) break;
    length += size_t(n);
  }
  if (length > limit) return FileError::too_large;
  bytes.resize(length);
  return FileError::none;
}

FileError read_open_file(int fd, size_t limit, std::vector<u8>& bytes) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return FileError::unreadable;
  if (!S_ISREG(info.st_mode)) return FileError::not_regular;
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) return FileError::too_large;
  bytes.clear();
  try {
    bytes.reserve(size_t(info.st_size) + 1);
    return read_bounded(fd, limit, bytes);
  } catch (const std::bad_alloc&) {
    bytes = {};
    return FileError::no_memory;
  }
}

}  // namespace

FileError read_input_file(const char* path, size_t limit, std::vector<u8>& bytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileError::missing : FileError::unreadable;
  const FileError error = read_open_file(fd, limit, bytes);
  ::close(fd);
  return error;
}

const char* file_error_text(FileError error) {
  switch (error) {
    case FileError::none: return "no error";
    case FileError::missing: return "no such file";
    case FileError::not_regular: return "not a regular file";
    case FileError::too_large: return "file too large";
    case FileError::unreadable: return "cannot be read";
    case FileError::no_memory: return "not enough memory";
  }
  return "cannot be read";
}

std::FILE* open_output_file(const char* path, bool binary) {
  // A FIFO with no reader fails with ENXIO instead of blocking; once open, writes may block as usual.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file =
      flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, binary ? "wb" : "w");
  if (!file) ::close(fd);
  return file;
}

std::string program_folder() {
  char executable[4096];
  const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return ".";
  const std::string path(executable, size_t(length));
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool close_output_file(std::FILE* file) {
  const bool written = std::fflush(file) == 0 && !std::ferror(file);
  return std::fclose(file) == 0 && written;
}

}  // namespace tw
