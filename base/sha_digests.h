#pragma once
// SHA-1 and SHA-256 (FIPS 180-4), used to recognise the exact image file a build was made from.
#include <array>
#include <string>

#include "base/types.h"

namespace tw {

using Sha1Digest = std::array<u8, 20>;
using Sha256Digest = std::array<u8, 32>;

Sha1Digest sha1(const void* data, size_t length);
Sha256Digest sha256(const void* data, size_t length);

// Two lower-case hexadecimal digits per byte.
std::string lower_hex(const u8* bytes, size_t length);

}  // namespace tw
