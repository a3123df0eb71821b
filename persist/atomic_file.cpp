/*
 * Replaces a file's contents by writing a fresh temporary beside it, syncing it, renaming it over
 * the target and then syncing the folder. On any failure the temporary is removed and the target
 * keeps its old contents.
 */
#include "persist/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace tw {

namespace {

// Short writes are continued and EINTR is retried; any other error fails.
bool write_all(int fd, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= size_t(n);
  }
  return true;
}

// The rename is durable only once the folder that holds the entry is synced too.
void sync_parent_folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // For "save.bin" the folder is ".", for "/save.bin" it is "/", and for "a/b.sav" it is "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool atomic_replace(const char* path, const void* bytes, size_t length) {
  std::string temp;
  int fd = -1;
  // Up to 100 names "<path>.tmp-<pid>-<n>" are tried. O_EXCL moves on past a name that already
  // exists, and any other open error gives up at once.
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char name[1100];
    std::snprintf(name, sizeof name, "%s.tmp-%lu-%u", path, static_cast<unsigned long>(::getpid()), attempt);
    fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno != EEXIST) return false;
    if (fd >= 0) temp = name;
  }
  if (fd < 0) return false;
  // The data is synced before the rename, so the new name never points at contents that were not
  // written.
  const bool written = write_all(fd, bytes, length) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_parent_folder(path);
  return true;
}

}  // namespace tw
