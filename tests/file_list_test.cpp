// The launcher's file chooser: what a folder lists, the filter, and going up and down folders.
#include "frontend/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// Folders get a trailing slash so one list of strings checks both the kind and the order of the
// entries; for example, the roms folder compares as "roms/" and a file named roms would not.
std::vector<std::string> names(const std::vector<FileListEntry>& entries) {
  std::vector<std::string> out;
  for (const FileListEntry& entry : entries) out.push_back(entry.folder ? entry.name + "/" : entry.name);
  return out;
}

// SetUp removes whatever an earlier run left before building two subfolders and four one-byte
// files, so the expected listings are exact.
class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp_path("file_list");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/roms");
    std::filesystem::create_directories(folder + "/Bios");
    // The names mix upper and lower case and include a dot-file: with the ".rom" filter,
    // disksys.ROM lists, while .hidden.rom stays out under every filter.
    for (const char* name : {"disksys.ROM", "game.fds", "notes.txt", ".hidden.rom"})
      std::ofstream(folder + "/" + name) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

TEST_F(FileList, FoldersFirstThenFilesThatHoldTheFilterInAnyCase) {
  struct Case {
    const char* filter;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"", {"../", "Bios/", "roms/", "disksys.ROM", "game.fds", "notes.txt"}},
      {".rom", {"../", "Bios/", "roms/", "disksys.ROM"}},
      {"nothing", {"../", "Bios/", "roms/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(list_folder(folder, c.filter)), c.listed) << c.filter;
  EXPECT_TRUE(list_folder(folder + "/missing", "").empty());
  // The filesystem root is checked loosely, since it may list nothing where it cannot be read.
  // When it does list entries, none of them may lead above it.
  const std::vector<FileListEntry> root = list_folder("/", "");
  EXPECT_TRUE(root.empty() || root.front().name != "..") << "the root has nothing above it";
}

TEST_F(FileList, EntriesLeadIntoFoldersAndBackUp) {
  const std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
  const std::string roms = entry_path(folder + "/", {"roms", true});
  EXPECT_EQ(roms, absolute + "/roms");
  EXPECT_EQ(entry_path(roms, {"..", true}), absolute);
  EXPECT_EQ(entry_path(roms + "/", {"..", true}), absolute) << "a trailing separator is the same folder";
  // A file's existing folder is where the chooser starts. When the folder is missing, the expected
  // start is the process's current directory.
  EXPECT_EQ(chooser_start_folder(folder + "/disksys.ROM"), absolute);
  EXPECT_EQ(chooser_start_folder(folder + "/missing/bios.rom"), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace tw::test
