#pragma once
#include <cstdio>

#include "base/types.h"

namespace tw {

// The 44-byte header of a 16-bit mono PCM WAV file. It is written with 0 samples when the file is
// opened and rewritten with the final count before closing.
// False when the header could not be written (the stream cannot seek or a write failed).
bool write_wav_header(std::FILE* file, int rate, u32 samples);

}  // namespace tw
