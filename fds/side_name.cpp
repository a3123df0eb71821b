/*
 * Turns a side name into an index. A lone A or B gives 0 or 1, and a digit with a letter gives
 * 2*(digit-1) + letter, so "3B" is 5. Any other text must be one to three decimal digits no higher
 * than 255, or the result is -1.
 */
#include "fds/side_name.h"

#include <cctype>
#include <cstring>

namespace tw {

namespace {

int side_letter(char c) {
  const char upper = char(std::toupper(static_cast<unsigned char>(c)));
  return upper == 'A' ? 0 : upper == 'B' ? 1 : -1;
}

}  // namespace

int parse_side_name(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 1 && side_letter(text[0]) >= 0) return side_letter(text[0]);
  if (length == 2 && text[0] >= '1' && text[0] <= '9' && side_letter(text[1]) >= 0)
    return 2 * (text[0] - '1') + side_letter(text[1]);
  // Shapes such as "A1" or "1" reach the digit check; "1" gives 1, and "A1" fails it.
  if (length == 0 || length > 3) return -1;
  int value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value <= 255 ? value : -1;
}

}  // namespace tw
