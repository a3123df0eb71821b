#pragma once

namespace tw {

// Disk side names: "1A".."9B" (either case), "A" or "B" alone, or a decimal number 0..255.
// Returns the side index, or -1 when the text names no side.
int parse_side_name(const char* text);

}  // namespace tw
