#pragma once
#include <string>

namespace tw {

// "shot.png" for frame 60 becomes "shot_00060.png"; a name without an extension gets ".png". A dot in
// a folder name is not an extension.
std::string numbered_path(const std::string& path, long frame_number);

// Whether `name` (a file name, no folder) is one that numbered_path makes of the file name `pattern`
// for some frame number.
bool is_numbered_name(const std::string& pattern, const std::string& name);

}  // namespace tw
