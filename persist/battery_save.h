#pragma once
// Battery save files: a cartridge's non-volatile memory as a plain file with no header.
#include <string>

namespace tw {

// Region 0 is the cartridge's own save, region 1 the Datach board's shared internal EEPROM.
// No path (nullptr or empty) is success with nothing done; a missing file is a first run.
bool load_save_file(const char* path, int region);
bool write_save_file(const char* path, int region);

// Where a window run keeps a save when none is named: "<saves folder>/<image name without its
// extension>.<extension>", the saves folder beside the program or the user's (base/file_places.h). The
// folder is created when missing; false when it cannot be.
bool default_save_path(const std::string& image_path, const char* extension, std::string& path);

}  // namespace tw
