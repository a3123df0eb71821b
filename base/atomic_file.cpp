#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tw {

namespace {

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

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is durable only once the folder that holds the entry is synced too.
void sync_parent_folder(const std::string& path) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A replaced file keeps its permissions; a new one gets the usual ones of a created file.
bool take_mode_of_target(int fd, const char* path) {
  struct stat target;
  if (::stat(path, &target) != 0) return true;
  return ::fchmod(fd, target.st_mode & 07777) == 0;
}

bool is_running(unsigned long pid) {
  return pid == static_cast<unsigned long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A process killed during a save leaves its temporary behind; the next save of the same target
// removes those whose writer is gone, never one that a live process is still writing.
void remove_stale_temporaries(const std::string& path) {
  const std::string prefix = path.substr(path.find_last_of('/') + 1) + ".tmp-";
  DIR* dir = ::opendir(folder_of(path).c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    unsigned long pid = 0;
    unsigned attempt = 0;
    char rest = 0;
    if (std::sscanf(entry->d_name + prefix.size(), "%lu-%u%c", &pid, &attempt, &rest) != 2 || is_running(pid)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// A link is followed to the file it names, which is the one replaced: renaming over the link would
// turn it into a file of its own and leave its target with the old contents.
std::string followed_links(const char* path) {
  std::string followed = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat entry;
    if (::lstat(followed.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return followed;
    char target[4096];
    const ssize_t length = ::readlink(followed.c_str(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target) return followed;
    const std::string named(target, size_t(length));
    followed = named[0] == '/' ? named : folder_of(followed) + "/" + named;
  }
  return followed;
}

}  // namespace

bool atomic_replace(const char* given_path, const void* bytes, size_t length) {
  const std::string followed = followed_links(given_path);
  const char* path = followed.c_str();
  // Only a file is replaced: renaming over a device, a pipe or a folder would destroy it.
  struct stat target;
  if (::stat(path, &target) == 0 && !S_ISREG(target.st_mode)) return false;
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char name[1100];
    const int name_length =
        std::snprintf(name, sizeof name, "%s.tmp-%lu-%u", path, static_cast<unsigned long>(::getpid()), attempt);
    if (name_length < 0 || size_t(name_length) >= sizeof name) return false;  // a cut name could be another file
    fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
    if (fd >= 0) temp = name;
  }
  if (fd < 0) return false;
  const bool written = take_mode_of_target(fd, path) && write_all(fd, bytes, length) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_parent_folder(path);
  remove_stale_temporaries(path);
  return true;
}

}  // namespace tw
