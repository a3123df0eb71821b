#pragma once
// IPS patches, the form in which an outside emulator keeps a disk's changes: "PATCH", records of
// bytes or of one repeated byte at 24-bit offsets, "EOF" and an optional truncation length.
#include <span>
#include <vector>

#include "base/types.h"

namespace tw {

// The file the patch makes of `original`; false when `patch` is not a patch or is cut short.
bool ips_apply(std::span<const u8> patch, std::span<const u8> original, std::vector<u8>& patched);
// A patch that turns `original` into `changed` (of the same size), without a truncation length.
std::vector<u8> ips_build(std::span<const u8> original, std::span<const u8> changed);

}  // namespace tw
