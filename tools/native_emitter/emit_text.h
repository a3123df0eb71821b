#pragma once
// C++ literals the stand-in generator writes into the code it emits.
#include <cstdio>
#include <string>

namespace tw {

inline std::string hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v & 0xFFFF);
  return text;
}

inline std::string hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFF);
  return text;
}

}  // namespace tw
