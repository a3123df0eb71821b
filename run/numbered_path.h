#pragma once
#include <string>

namespace tw {

// "shot.png" for frame 60 becomes "shot_00060.png"; a name without an extension gets ".png". A dot in
// a folder name is not an extension.
std::string numbered_path(const std::string& path, long frame_number);

}  // namespace tw
