#pragma once
// Where the program keeps the files it makes for its player. A program in a folder it may write, or in
// one that holds a file named `portable`, keeps them beside itself; a program installed where it may
// not write (/usr/local/bin) keeps them where Linux keeps a user's files: settings in
// $XDG_CONFIG_HOME/tarnowick, saves in $XDG_DATA_HOME/tarnowick/saves, screenshots in
// $XDG_PICTURES_DIR. Every such path is made from the folders decided here.
#include <string>

namespace tw {

struct FilePlaces {
  bool beside_program;
  std::string settings;     // config.ini, keybinds.ini, rom.cfg, launcher-window.ini, debug.ini
  std::string saves;        // battery and disk saves, save states, recorded input
  std::string screenshots;  // the window's screenshots; empty: the working folder
  std::string mods;         // plug-ins
  std::string diagnostics;  // session logs and crash dumps
  unsigned folder_mode;     // of the folders made for them: private to the user in the user's folders
};

// What the decision rests on. The environment's folders are empty when unset.
struct PlaceFacts {
  std::string program_folder;
  bool folder_writable;
  bool portable_marker;
  std::string config_home;  // XDG_CONFIG_HOME
  std::string data_home;    // XDG_DATA_HOME
  std::string state_home;   // XDG_STATE_HOME
  std::string pictures;     // XDG_PICTURES_DIR
  std::string home;         // HOME
};

FilePlaces places_for(const PlaceFacts& facts);

// Whether the folder's own permissions let this user write in it. Root is judged like anyone else, so
// a folder made read-only counts as read-only whoever runs the program; a read-only mount does too.
bool folder_grants_writing(const std::string& folder);

// The places of this process, decided on first use from the running program and the environment.
const FilePlaces& file_places();

// Creates the folders a run writes to that do not exist yet, and says once where the files live.
void announce_file_places();

// Creates the folder and any missing parents with the given mode (less the umask); true when it exists
// afterwards.
bool make_folders(const std::string& path, unsigned mode);

}  // namespace tw
