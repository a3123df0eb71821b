#pragma once
// The word lists that switch the disk system's high-level functions, from whichever source gives
// them: the program's build, config.ini, the environment or the command line.

namespace tw {

// Each axis: 1 on, 0 off, -1 when the words say nothing of it.
struct HleAxes {
  int auto_swap = -1;
  int fast_load = -1;
};

// Applies the words to `axes` in order. Returns null when every word was known, else the text from
// the first unknown word on, for the caller's message.
const char* fds_hle_words(const char* text, HleAxes& axes);

}  // namespace tw
