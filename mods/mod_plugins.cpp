/*
 * Answers the mod plug-in calls of a program built without mod support. A given mods folder is
 * reported as not read, the placed folder is returned only if it exists as a directory, and
 * startup only logs a line.
 */
#include "mods/mod_plugins.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/file_places.h"
#include "diagnostics/session_log.h"

namespace tw {

bool check_mods_folder(const std::string& path) {
  if (!path.empty())
    std::fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n", path.c_str());
  // True even for a folder, since a folder that is not read is not an error.
  return true;
}

std::string placed_mods_folder() {
  const std::string& folder = file_places().mods;
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

bool start_mod_plugins() {
  open_session_log();
  log_line("starting selected mod plugins");
  return true;
}

}  // namespace tw
