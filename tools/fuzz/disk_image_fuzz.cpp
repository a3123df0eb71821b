// libFuzzer target for disk images: the probe of the three layouts and the stream walk of every
// side under each profile and CRC mode, then the load into the disk state and a round trip of its
// save-state section.
//
// Input layout: one options byte (bits 0-1 profile, bit 2 CRC mode, bit 3 the .qd name), then the
// image. Seeds: the images of a normal build (build/roms/fds_test_disk*.{fds,qd} and
// build/roms/fds_hostile/), each with an options byte in front:
//   mkdir corpus && for f in build/roms/fds_*.fds build/roms/fds_*.qd build/roms/fds_hostile/*; do
//     (printf '\x01'; cat "$f") > "corpus/$(basename "$f")"; done
//   ./build-fuzz/tools/fuzz/disk_image_fuzz -max_len=270000 -max_total_time=900 corpus/
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fds/disk_image.h"
#include "fds/disk_sides.h"

namespace {

using namespace tw;

FdsOptions options_of(u8 byte) {
  FdsOptions o{};
  o.profile = (byte & 3) % 3;
  o.crc_mode = (byte >> 2) & 1;
  o.force_qd = (byte >> 3) & 1;
  return o;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FdsOptions options = options_of(data[0]);
  const u8* image = data + 1;
  const size_t image_size = size - 1;
  const FdsImageInfo info = fds_probe_image(image, image_size, options.force_qd);
  if (info.result != kProbeOk) {
    check(!fds_load_image(image, image_size, options, 0));
    return 0;
  }
  check(info.side_count >= 1 && info.side_count <= kMaxFdsSides);
  for (u32 side = 0; side < info.side_count; ++side) {
    std::vector<u8> stream;
    check(build_side_stream(image, image_size, info, side, options, stream));
    check(stream.size() >= info.side_size && stream.size() <= kMaxStreamBytes);
  }
  check(fds_load_image(image, image_size, options, 0));
  std::vector<u8> section(fds_state_size());
  fds_state_write(section.data());
  check(fds_state_read(section.data(), section.size(), true));
  fds_unload();
  return 0;
}
