#pragma once
#include <vector>

#include "base/types.h"

namespace tw {

// Writes an RGB PNG from 32-bit pixels (R in bits 16-23, G 8-15, B 0-7) with stored deflate
// blocks: no compression, so the file is exact and cheap to make. False when the file cannot be written.
bool write_png(const char* path, const u32* pixels, int width, int height);
// The same PNG file as bytes, for callers that write it their own way.
std::vector<u8> png_bytes(const u32* pixels, int width, int height);

}  // namespace tw
