#pragma once
// The benchmarks' way to put an image in the machine.
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "run/image_file.h"

namespace tw {

// Loads the image file as the running cartridge; false when it cannot be read or loaded.
inline bool load_bench_image(const std::string& path) {
  std::vector<u8> image;
  return read_image_file(path.c_str(), image) == FileError::none && load_cartridge(image.data(), image.size());
}

}  // namespace tw
