// libFuzzer target for IPS patches: a hostile patch applied to a file, and a patch built from two
// files that must turn the first into the second. Input: a 16-bit little-endian length n, n bytes of
// the original file, then the patch; the changed file for the built patch is the original with the
// patch bytes XORed over its start.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fds/ips_patch.h"

using namespace tw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t n = size_t(data[0] | data[1] << 8);
  if (n > size - 2) n = size - 2;
  const std::span<const u8> original(data + 2, n);
  const std::span<const u8> patch(data + 2 + n, size - 2 - n);
  std::vector<u8> patched;
  volatile size_t sink = ips_apply(patch, original, patched) ? patched.size() : 0;
  (void)sink;

  std::vector<u8> changed(original.begin(), original.end());
  for (size_t i = 0; i < patch.size() && i < changed.size(); ++i) changed[i] ^= patch[i];
  const std::vector<u8> built = ips_build(original, changed);
  if (!ips_apply(built, original, patched) || patched != changed) __builtin_trap();
  return 0;
}
