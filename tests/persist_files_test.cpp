// The file services under saves and inputs: atomic replacement keeps what it replaces safe and tidy,
// and inputs are read only when they are plain files of bounded size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/plain_file.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

mode_t mode_of(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The process id of a child that has already ended: a writer that was killed mid-save.
pid_t ended_process() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(AtomicReplace, KeepsTheModeOfTheFileItReplaces) {
  const std::string path = temp_path("mode.sav");
  write_file(path, {1, 2, 3});
  for (const mode_t mode : {mode_t(0644), mode_t(0600), mode_t(0640)}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(atomic_replace(path.c_str(), "abcd", 4));
    EXPECT_EQ(mode_of(path), mode);
    EXPECT_EQ(read_text_file(path), "abcd");
  }
  const std::string fresh = temp_path("fresh.sav");
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(atomic_replace(fresh.c_str(), "x", 1));
  ::umask(mask);
  EXPECT_EQ(mode_of(fresh), mode_t(0644));
}

// A save file given as a link to the real one, as a player keeps saves in a synced folder.
TEST(AtomicReplace, AFileBehindALinkIsReplacedAndTheLinkStays) {
  const std::string folder = temp_path("linked-saves");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/real");
  const std::string target = folder + "/real/game.sav";
  write_file(target, {'o', 'l', 'd'});
  const std::string absolute_link = folder + "/absolute.sav";
  const std::string relative_link = folder + "/relative.sav";
  std::filesystem::create_symlink(target, absolute_link);
  std::filesystem::create_symlink("real/game.sav", relative_link);
  for (const std::string& link : {absolute_link, relative_link}) {
    ASSERT_TRUE(atomic_replace(link.c_str(), link.data(), link.size())) << link;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(read_text_file(target), link);
  }
}

TEST(AtomicReplace, RemovesTemporariesLeftByEndedWritersOnly) {
  const std::string folder = temp_path("litter");
  std::filesystem::create_directory(folder);
  const std::string target = folder + "/game.sav";
  const std::string stale = target + ".tmp-" + std::to_string(ended_process()) + "-0";
  const std::string live = target + ".tmp-" + std::to_string(getppid()) + "-0";
  const std::string other = folder + "/other.sav.tmp-" + std::to_string(ended_process()) + "-0";
  const std::string unlike = target + ".tmp-notes";
  for (const std::string& path : {stale, live, other, unlike}) write_file(path, {0});
  ASSERT_TRUE(atomic_replace(target.c_str(), "save", 4));
  EXPECT_FALSE(std::filesystem::exists(stale));
  for (const std::string& path : {live, other, unlike}) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST(AtomicReplace, APathTooLongForItsTemporaryIsRefused) {
  const std::string path = temp_path(std::string(1090, 'n'));
  EXPECT_FALSE(atomic_replace(path.c_str(), "x", 1));
}

// A save aimed at a device, a pipe or a folder would rename the save over it; as root that replaces
// /dev/null itself.
TEST(AtomicReplace, OnlyAFileIsReplaced) {
  const std::string fifo = temp_path("save-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = temp_path("save-folder");
  std::filesystem::create_directory(folder);
  for (const std::string& target : {fifo, folder}) {
    EXPECT_FALSE(atomic_replace(target.c_str(), "x", 1)) << target;
    EXPECT_FALSE(std::filesystem::is_regular_file(target)) << target;
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(fifo).parent_path()))
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(InputFile, OnlyBoundedRegularFilesAreRead) {
  const std::string small = temp_path("small.bin");
  write_file(small, {1, 2, 3, 4});
  const std::string fifo = temp_path("input-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    size_t limit;
    FileError error;
  } cases[] = {
      {small, 4, FileError::none},
      {small, 3, FileError::too_large},
      {fifo, 64, FileError::not_regular},
      {temp_path(""), 64, FileError::not_regular},
      {"/dev/zero", 64, FileError::not_regular},
      {temp_path("absent"), 64, FileError::missing},
      {small + "/x", 64, FileError::unreadable},
  };
  for (const auto& c : cases) {
    std::vector<u8> bytes;
    EXPECT_EQ(read_input_file(c.path.c_str(), c.limit, bytes), c.error) << c.path << " " << c.limit;
    if (c.error == FileError::none) {
      EXPECT_EQ(bytes, (std::vector<u8>{1, 2, 3, 4}));
    }
  }
}

}  // namespace
}  // namespace tw::test
