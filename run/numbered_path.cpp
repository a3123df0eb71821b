#include "run/numbered_path.h"

#include <cstdio>

namespace tw {

std::string numbered_path(const std::string& path, long frame_number) {
  const size_t separator = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const size_t stem = has_extension ? dot : path.size();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%05ld", frame_number);
  return path.substr(0, stem) + suffix + (has_extension ? path.substr(dot) : ".png");
}

}  // namespace tw
