#pragma once
// The mod plug-ins of a run: this program is built without mod support, so none are found and
// a mods folder is only acknowledged.
#include <string>

namespace tw {

// Tells the user that the folder is not read; an empty path says nothing.
bool check_mods_folder(const std::string& path);
// The `mods` folder beside the program, or an empty path when there is none.
std::string mods_folder_beside_program();
bool start_mod_plugins();

}  // namespace tw
