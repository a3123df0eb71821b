/*
 * Reads an image file whole, refusing anything over kMaxImageBytes.
 */
#include "run/image_file.h"

namespace tw {

FileError read_image_file(const char* path, std::vector<u8>& bytes) {
  return read_input_file(path, kMaxImageBytes, bytes);
}

}  // namespace tw
