#include "persist/battery_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cart/cart_image.h"
#include "persist/atomic_file.h"

namespace tw {

namespace {

bool no_path(const char* path) { return path == nullptr || *path == '\0'; }

}  // namespace

bool load_save_file(const char* path, int region) {
  if (no_path(path)) return true;
  const SaveRegionLayout layout = save_region_layout(region);
  const size_t size = layout.size();
  if (size == 0) {
    std::fprintf(stderr, "save region %u has no nonvolatile storage\n", unsigned(region));
    return false;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    if (errno == ENOENT) return true;
    std::fprintf(stderr, "cannot read save %s: %s\n", path, std::strerror(errno));
    return false;
  }
  // One byte more than expected tells a longer file from an exact one.
  std::vector<u8> bytes(size + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != size) {
    std::fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, size);
    return false;
  }
  size_t at = 0;
  for (const SavePiece& piece : layout.pieces) {
    if (piece.length) std::memcpy(piece.memory, bytes.data() + at, piece.length);
    at += piece.length;
  }
  return true;
}

bool write_save_file(const char* path, int region) {
  if (no_path(path)) return true;
  const SaveRegionLayout layout = save_region_layout(region);
  std::vector<u8> bytes;
  bytes.reserve(layout.size());
  for (const SavePiece& piece : layout.pieces)
    if (piece.length) bytes.insert(bytes.end(), piece.memory, piece.memory + piece.length);
  if (!atomic_replace(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return false;
  }
  return true;
}

}  // namespace tw
