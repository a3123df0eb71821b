/*
 * Decides where the program's files live from one snapshot of facts: the program's folder, whether
 * it may be written, a portable marker, and the XDG and HOME variables. facts_of_this_process
 * gathers them and places_for turns them into folders without touching the file system.
 * file_places does both once and caches the result. announce_file_places uses that cached result
 * to create the settings and saves folders when they are the user's own, and prints where files
 * go.
 */
#include "base/file_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/plain_file.h"

namespace tw {

namespace {

// The user's folders are made private to the user, as the XDG convention asks; beside the program
// the umask decides, as it always did.
constexpr unsigned kPrivateFolder = 0700;
// With 0777 the process umask alone limits the folders made beside the program.
constexpr unsigned kSharedFolder = 0777;

// An unset variable and one set to an empty value both come back empty.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A relative folder in these variables is not one: the XDG convention says to ignore it.
bool absolute(const std::string& folder) { return !folder.empty() && folder[0] == '/'; }

// An absolute chosen folder wins. Otherwise the folder is made under an absolute HOME, for example
// HOME=/home/u with "/.config" gives /home/u/.config. With neither, the result is empty, which
// later forces the beside-program layout.
std::string xdg_folder(const std::string& chosen, const std::string& home, const char* below_home) {
  if (absolute(chosen)) return chosen;
  return absolute(home) ? home + below_home : "";
}

// Checks the effective group, then the supplementary groups. The first getgroups call only counts
// them, and the second fills the vector. The loop trusts the second call's return, so a failure
// there (-1) simply finds nothing.
bool in_my_groups(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(size_t(count), 0);
  const int read = getgroups(count, groups.data());
  for (int i = 0; i < read; ++i)
    if (groups[size_t(i)] == group) return true;
  return false;
}

PlaceFacts facts_of_this_process() {
  PlaceFacts facts;
  facts.program_folder = program_folder();
  facts.folder_writable = folder_grants_writing(facts.program_folder);
  struct stat st {};
  // Any entry named portable counts, whatever its type, since only stat's success is checked.
  facts.portable_marker = stat((facts.program_folder + "/portable").c_str(), &st) == 0;
  facts.config_home = variable("XDG_CONFIG_HOME");
  facts.data_home = variable("XDG_DATA_HOME");
  facts.state_home = variable("XDG_STATE_HOME");
  facts.pictures = variable("XDG_PICTURES_DIR");
  facts.home = variable("HOME");
  return facts;
}

// A failure is reported with the errno of the failing call, and the run goes on.
void create_or_report(const std::string& folder) {
  if (!make_folders(folder, kPrivateFolder))
    std::fprintf(stderr, "cannot create the folder %s: %s\n", folder.c_str(), std::strerror(errno));
}

}  // namespace

FilePlaces places_for(const PlaceFacts& facts) {
  const std::string config = xdg_folder(facts.config_home, facts.home, "/.config");
  const std::string data = xdg_folder(facts.data_home, facts.home, "/.local/share");
  const std::string state = xdg_folder(facts.state_home, facts.home, "/.local/state");
  // With no home to find the user's folders in, beside the program is the only place left.
  if (facts.folder_writable || facts.portable_marker || config.empty() || data.empty() || state.empty()) {
    const std::string& here = facts.program_folder;
    // Values follow FilePlaces field order. An empty screenshots entry means the working folder.
    return {true, here, here + "/saves", "", here + "/mods", here + "/diagnostics", kSharedFolder};
  }
  const std::string own_data = data + "/tarnowick";
  return {false,
          config + "/tarnowick",
          own_data + "/saves",
          absolute(facts.pictures) ? facts.pictures : own_data,
          own_data + "/mods",
          state + "/tarnowick/diagnostics",
          kPrivateFolder};
}

bool folder_grants_writing(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Picks exactly one permission class: the owner bit when this user owns the folder, even if the
  // group or other bits would allow more. For example, a folder of mode 0775 owned by someone else
  // passes through the group bit when the folder's group is one of ours.
  const mode_t bit = st.st_uid == geteuid() ? S_IWUSR : in_my_groups(st.st_gid) ? S_IWGRP : S_IWOTH;
  // faccessat with AT_EACCESS checks the effective ids and catches read-only mounts. The mode-bit
  // test before it keeps a folder without write bits read-only even for root.
  return (st.st_mode & bit) != 0 && faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

const FilePlaces& file_places() {
  // A function-local static is initialised once, on the first call. Later changes to the
  // environment do not move the places.
  static const FilePlaces places = places_for(facts_of_this_process());
  return places;
}

void announce_file_places() {
  const FilePlaces& places = file_places();
  // Beside the program nothing is created here.
  if (places.beside_program) {
    std::printf("[cyc files] settings and saves beside the program in %s; screenshots in the working folder\n",
                places.settings.c_str());
  } else {
    // Only settings and saves are created here. Mods, diagnostics and screenshots folders are left
    // alone.
    create_or_report(places.settings);
    create_or_report(places.saves);
    std::printf("[cyc files] settings in %s, saves in %s, screenshots in %s (the program's folder is not writable)\n",
                places.settings.c_str(), places.saves.c_str(), places.screenshots.c_str());
  }
  std::fflush(stdout);
}

bool make_folders(const std::string& path, unsigned mode) {
  // Calls mkdir on each prefix that ends just before a slash, then on the whole path. For example
  // "/a/b" makes "/a" and then "/a/b". Starting at 1 avoids an empty prefix for a leading slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    // An existing prefix (EEXIST) is passed over, so only the final stat proves the whole path is
    // a folder.
    if (mkdir(path.substr(0, at).c_str(), mode_t(mode)) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tw
