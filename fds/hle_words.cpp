/*
 * Reads a word list into HleAxes. The text splits on spaces, tabs, commas, plus signs and "(", and
 * each word is lower-cased with "_" made "-". Words apply in order, so a later word overrides an
 * earlier one: "all, no_fast_load" gives auto_swap 1, fast_load 0. Parsing stops at the first
 * unknown word, and the words before it stay applied.
 */
#include "fds/hle_words.h"

#include <cctype>
#include <string>

namespace tw {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '+' || c == '('; }

// Letters compare without case and "_" stands for "-".
std::string normalised(const char* word, size_t length) {
  std::string text(word, length);
  for (char& c : text) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool apply_word(const std::string& word, HleAxes& axes) {
  // "off"/"none" and "on"/"all" set both axes at once.
  if (word == "off" || word == "none")
    axes = {0, 0};
  else if (word == "on" || word == "all")
    axes = {1, 1};
  else if (word == "auto-swap")
    axes.auto_swap = 1;
  else if (word == "no-auto-swap")
    axes.auto_swap = 0;
  else if (word == "fast-load")
    axes.fast_load = 1;
  else if (word == "no-fast-load")
    axes.fast_load = 0;
  else
    return false;
  return true;
}

}  // namespace

const char* fds_hle_words(const char* text, HleAxes& axes) {
  const char* at = text;
  for (;;) {
    while (*at && is_separator(*at)) ++at;
    // Empty or separator-only text returns null and leaves the axes as they were.
    if (!*at) return nullptr;
    const char* end = at;
    while (*end && !is_separator(*end)) ++end;
    if (!apply_word(normalised(at, size_t(end - at)), axes)) return at;
    at = end;
  }
}

}  // namespace tw
