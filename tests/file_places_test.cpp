// Where the files a player keeps go: beside the program, or the user's folders when the program is
// installed where it cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/file_places.h"
#include "test_support.h"

namespace tw {
namespace {

struct PlaceCase {
  const char* what;
  PlaceFacts facts;
  FilePlaces expected;
};

// These are the folder_mode values each layout expects: open permissions beside the program, and
// owner-only in the user's folders.
constexpr unsigned kBeside = 0777;
constexpr unsigned kPrivate = 0700;

// This is the expected layout when files stay beside the program: settings in the folder itself,
// saves, mods and diagnostics below it, and an empty screenshots path.
FilePlaces beside(const std::string& folder) {
  return {true, folder, folder + "/saves", "", folder + "/mods", folder + "/diagnostics", kBeside};
}

TEST(FilePlaces, BesideTheProgramOrInTheUsersFolders) {
  const std::string bin = "/usr/local/bin";
  const FilePlaces home_defaults{false,
                                 "/home/ann/.config/tarnowick",
                                 "/home/ann/.local/share/tarnowick/saves",
                                 "/home/ann/.local/share/tarnowick",
                                 "/home/ann/.local/share/tarnowick/mods",
                                 "/home/ann/.local/state/tarnowick/diagnostics",
                                 kPrivate};
  // Each PlaceFacts gives the program folder, whether it may be written, whether a portable marker
  // is there, the config, data, state and pictures folders, then HOME. A writable folder or a
  // marker wins over any XDG folder. Relative paths count as unset. With no absolute HOME, the
  // program's own folder is used even though it is read-only.
  const PlaceCase cases[] = {
      {"a folder it may write",
       {"/opt/games", true, false, "/x/config", "/x/data", "", "", "/home/ann"},
       beside("/opt/games")},
      {"a portable marker in a read-only folder",
       {"/media/stick", false, true, "", "", "", "", "/home/ann"},
       beside("/media/stick")},
      {"read-only, only HOME set", {bin, false, false, "", "", "", "", "/home/ann"}, home_defaults},
      {"read-only, the XDG folders set",
       {bin, false, false, "/x/config", "/x/data", "/x/state", "/x/Pictures", "/home/ann"},
       {false, "/x/config/tarnowick", "/x/data/tarnowick/saves", "/x/Pictures", "/x/data/tarnowick/mods",
        "/x/state/tarnowick/diagnostics", kPrivate}},
      {"read-only, relative XDG folders are ignored",
       {bin, false, false, "config", "data", "state", "Pictures", "/home/ann"},
       home_defaults},
      {"read-only, no HOME and no XDG folders", {bin, false, false, "", "", "", "", ""}, beside(bin)},
      {"read-only, a relative HOME", {bin, false, false, "", "", "", "", "ann"}, beside(bin)},
  };
  // Each field is compared on its own, so a failure names the one place that differs together with
  // the case.
  for (const PlaceCase& c : cases) {
    const FilePlaces got = places_for(c.facts);
    EXPECT_EQ(got.beside_program, c.expected.beside_program) << c.what;
    EXPECT_EQ(got.settings, c.expected.settings) << c.what;
    EXPECT_EQ(got.saves, c.expected.saves) << c.what;
    EXPECT_EQ(got.screenshots, c.expected.screenshots) << c.what;
    EXPECT_EQ(got.mods, c.expected.mods) << c.what;
    EXPECT_EQ(got.diagnostics, c.expected.diagnostics) << c.what;
    EXPECT_EQ(got.folder_mode, c.expected.folder_mode) << c.what;
  }
}

// The folder's own permissions decide, for root too: root could write in a read-only folder, but an
// installed program's folder is not where its player's files belong.
TEST(FilePlaces, AFolderIsWritableWhenItsPermissionsSaySo) {
  // The cases run in order and share the folder: 0755 first, then 0555 on the same folder, which
  // stays in force for the file and missing-path cases. The last line restores 0755 so the folder
  // can be removed later.
  const std::string folder = test::temp_path("places");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/plain";
  std::ofstream(file) << "x";
  struct Case {
    const char* what;
    std::string path;
    unsigned mode;  // 0: left as it is
    bool writable;
  } const cases[] = {
      {"a folder of its owner's", folder, 0755, true},
      {"the same folder made read-only", folder, 0555, false},
      {"a file", file, 0, false},
      {"nothing", folder + "/missing", 0, false},
  };
  for (const Case& c : cases) {
    // A mode of 0 leaves the permissions as the previous case set them. A plain file and a missing
    // path both report false whatever the permissions are.
    if (c.mode) ::chmod(c.path.c_str(), c.mode);
    EXPECT_EQ(folder_grants_writing(c.path), c.writable) << c.what;
  }
  ::chmod(folder.c_str(), 0755);
}

// make_folders creates every missing parent. It returns true again for a folder that already
// exists, and false when the path is a file or lies below one.
TEST(FilePlaces, FoldersAreMadeWithTheirParents) {
  const std::string root = test::temp_path("made");
  const std::string deep = root + "/a/b/c";
  EXPECT_TRUE(make_folders(deep, 0700));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(make_folders(deep, 0700));  // already there
  std::ofstream(root + "/file") << "x";
  EXPECT_FALSE(make_folders(root + "/file", 0700));
  EXPECT_FALSE(make_folders(root + "/file/below", 0700));
}

}  // namespace
}  // namespace tw
