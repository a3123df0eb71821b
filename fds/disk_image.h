#pragma once
// Disk images: the three layouts (headered .fds, headerless .fds, .qd) and the bit-stream form of a
// side that the drive reads: a lead-in gap, then every block behind a $80 start mark with its two
// CRC bytes and a trailing gap.
#include <cstddef>
#include <vector>

#include "base/types.h"

namespace tw {

enum FdsProfile : int { kProfileMesen = 0, kProfileMesen2 = 1, kProfileHardware = 2 };
enum FdsCrcMode : int { kCrcComputed = 0, kCrcMesen = 1 };
enum FdsWriteAt : int { kWriteAtHead = 0, kWriteAtMesen = 1 };

// The disk options, 16 bytes copied as one block into the disk state and into save states.
struct FdsOptions {
  int profile;
  int crc_mode;
  int write_at;
  u8 crc_check;
  u8 write_protect;
  u8 force_qd;
  u8 spare;
};
static_assert(sizeof(FdsOptions) == 16);

enum FdsFormat : int { kFdsNone = 0, kFdsHeadered = 1, kFdsHeaderless = 2, kFdsQd = 3 };
enum FdsSizeFit : int { kFitExact = 0, kFitShort = 1, kFitLong = 2 };
enum FdsProbeResult : int { kProbeOk = 0, kProbeNoSide = 2, kProbeTooManySides = 3 };

struct FdsImageInfo {
  int format;
  u32 data_offset;
  u32 side_size;
  u32 side_count;
  int size_fit;
  int result;
};

constexpr u32 kFdsSideSize = 65500;
constexpr u32 kQdSideSize = 65536;
// Disk saves keep the side index in one byte.
constexpr u32 kMaxFdsSides = 255;
// A disk save holds streams of at most this many bytes, so no side may grow past it; a hostile
// image of tiny blocks would otherwise expand every side sixtyfold.
constexpr size_t kMaxStreamBytes = 1048576;

FdsImageInfo fds_probe_image(const u8* bytes, size_t size, bool force_qd);
// Whether a file name selects the .qd layout.
bool fds_name_forces_qd(const char* path);

// Disk CRC-16: reflected polynomial $8408, initial 0, over the $80 start mark and the block.
u16 disk_crc_step(u16 crc, u8 byte);
u16 disk_crc(const u8* block, size_t length);

// The stream of side `side` of a probed image under the given options (profile and CRC mode), built
// by a length pass and a fill pass; false when the two disagree. Throws std::bad_alloc when memory
// runs out.
bool build_side_stream(const u8* bytes, size_t size, const FdsImageInfo& info, u32 side, const FdsOptions& options,
                       std::vector<u8>& stream);

}  // namespace tw
