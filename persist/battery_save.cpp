/*
 * Copies a save region between its memory pieces and a headerless file, in the layout's piece
 * order. The file must hold exactly the sum of the piece lengths. Writes go through
 * atomic_replace, and a missing path or a missing file is treated as success.
 */
#include "persist/battery_save.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_places.h"
#include "base/plain_file.h"
#include "cart/boards/serial_eeprom.h"
#include "cart/cart_image.h"
#include "cart/mapper.h"

namespace tw {

namespace {

bool no_path(const char* path) { return path == nullptr || *path == '\0'; }

}  // namespace

// For example, "roms/Game.v1.nes" with extension "sav" gives "<saves>/Game.v1.sav". A leading dot
// is not taken as an extension, so ".nes" gives ".nes.sav".
bool default_save_path(const std::string& image_path, const char* extension, std::string& path) {
  const FilePlaces& places = file_places();
  const std::string& folder = places.saves;
  if (!make_folders(folder, places.folder_mode)) return false;
  const size_t slash = image_path.find_last_of('/');
  std::string name = slash == std::string::npos ? image_path : image_path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) return false;
  path = folder + "/" + name + "." + extension;
  return true;
}

bool load_save_file(const char* path, int region) {
  if (no_path(path)) return true;
  const SaveRegionLayout layout = save_region_layout(region);
  const size_t size = layout.size();
  // A region without storage is an error on load, where writing such a region just writes an empty
  // file.
  if (size == 0) {
    std::fprintf(stderr, "save region %u has no nonvolatile storage\n", unsigned(region));
    return false;
  }
  std::vector<u8> bytes;
  const FileError error = read_input_file(path, size, bytes);
  if (error == FileError::missing) return true;
  // too_large is not refused as a read error here; the exact-size check below reports it instead.
  if (error != FileError::none && error != FileError::too_large) {
    std::fprintf(stderr, "cannot read save %s: %s\n", path, file_error_text(error));
    return false;
  }
  if (bytes.size() != size) {
    std::fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, size);
    return false;
  }
  size_t at = 0;
  // Pieces are filled in layout order, and the offset advances by each piece's length.
  for (const SavePiece& piece : layout.pieces) {
    if (piece.length) std::memcpy(piece.memory, bytes.data() + at, piece.length);
    at += piece.length;
  }
  refresh_all_rewritten_prg_pages();
  return true;
}

bool write_save_file(const char* path, int region) {
  if (no_path(path)) return true;
  // The device finishes a page write it has accepted whatever the console does next.
  complete_cartridge_eeprom_writes();
  const SaveRegionLayout layout = save_region_layout(region);
  std::vector<u8> bytes;
  bytes.reserve(layout.size());
  // Bytes are joined in the same piece order that load_save_file splits them, so a written file
  // loads back.
  for (const SavePiece& piece : layout.pieces)
    if (piece.length) bytes.insert(bytes.end(), piece.memory, piece.memory + piece.length);
  if (!atomic_replace(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return false;
  }
  return true;
}

}  // namespace tw
