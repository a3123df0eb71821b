#pragma once
// The mod plug-ins of a run: this program is built without mod support, so none are found and
// a mods folder is only acknowledged.
#include <string>

namespace tw {

// Tells the user that the folder is not read; an empty path says nothing.
bool check_mods_folder(const std::string& path);
// The `mods` folder of the program's places (base/file_places.h), or an empty path when there is none.
std::string placed_mods_folder();
bool start_mod_plugins();

}  // namespace tw
