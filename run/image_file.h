#pragma once
#include <vector>

#include "base/plain_file.h"
#include "base/types.h"

namespace tw {

// Largest image accepted: a maximal NES 2.0 cartridge (64 MiB PRG + 64 MiB CHR) with its header
// and trainer. Anything larger is refused before it is read, so a hostile file cannot make us
// allocate without bound.
constexpr size_t kMaxImageBytes = 128u * 1024 * 1024 + 528;

// Reads the whole image file, if it is a regular file of at most kMaxImageBytes.
FileError read_image_file(const char* path, std::vector<u8>& bytes);

}  // namespace tw
