#pragma once
#include <vector>

#include "core/types.h"

namespace tw {

// Largest image accepted: a maximal NES 2.0 cartridge (64 MiB PRG + 64 MiB CHR) with its header
// and trainer. Anything larger is refused before it is read, so a hostile file cannot make us
// allocate without bound.
constexpr size_t kMaxImageBytes = 128u * 1024 * 1024 + 528;

// Reads the whole file; false when it cannot be read or is larger than kMaxImageBytes.
bool read_image_file(const char* path, std::vector<u8>& bytes);

}  // namespace tw
