/*
 * Builds per-frame file names by inserting an underscore and a zero-padded frame number between a
 * path's stem and its extension, and recognises names built that way. Both functions split the
 * path through numbered_parts, so they agree on what the stem and the extension are.
 */
#include "run/numbered_path.h"

#include <cctype>
#include <cstdio>

namespace tw {

namespace {

// What goes before the frame number and what after it.
struct NumberedParts {
  std::string stem, extension;
};

// The extension starts at the last dot only when that dot comes after the last slash or backslash:
// "out/a.b/shot" has none, so the whole path is the stem and ".png" is added, while "shot.tar.gz"
// splits into "shot.tar" and ".gz".
NumberedParts numbered_parts(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  if (!has_extension) return {path, ".png"};
  return {path.substr(0, dot), path.substr(dot)};
}

}  // namespace

std::string numbered_path(const std::string& path, long frame_number) {
  const NumberedParts parts = numbered_parts(path);
  char suffix[32];
  // "%05ld" pads to at least five digits but never cuts a longer number: frame 60 gives "_00060",
  // frame 123456 gives "_123456".
  std::snprintf(suffix, sizeof suffix, "_%05ld", frame_number);
  return parts.stem + suffix + parts.extension;
}

bool is_numbered_name(const std::string& pattern, const std::string& name) {
  const NumberedParts parts = numbered_parts(pattern);
  const std::string stem = parts.stem + "_";
  const std::string& extension = parts.extension;
  // At least five characters must sit between "stem_" and the extension, and the loop below
  // requires each to be a digit; for the pattern "shot.png", "shot_00060.png" and
  // "shot_123456.png" match, while "shot_60.png" and "shot_0006a.png" do not.
  if (name.size() < stem.size() + 5 + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  for (size_t i = stem.size(); i < name.size() - extension.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace tw
