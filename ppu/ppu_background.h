#pragma once
// Scroll counters, the background fetch cycle with its commits, and the background shifters.
#include "core/types.h"

namespace tw {

// Fine Y, then coarse Y with the nametable flip at row 29; a $2006 copy landing in the same dot
// leaves the AND of the old and the new address instead.
void vertical_increment();
void horizontal_copy();
void vertical_copy();

// Dot-begin fetch work of the current dot (background cycle and idle fetches).
void background_fetch();
// Dot-end: shift the pattern and attribute registers, then apply the fetched values.
void shift_background();
void commit_fetches();

}  // namespace tw
