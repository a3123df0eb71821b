#pragma once
// Small disk images for the disk system's tests, built block by block.
#include <string>
#include <vector>

#include "base/types.h"
#include "fds/disk_image.h"

namespace tw::test {

inline std::vector<u8> disk_info_block(u8 side_number = 0) {
  std::vector<u8> block(56, 0);
  block[0] = 1;
  const std::string magic = "*NINTENDO-HVC*";
  for (size_t i = 0; i < magic.size(); ++i) block[1 + i] = u8(magic[i]);
  block[21] = side_number;
  return block;
}

inline std::vector<u8> file_header_block(u16 size, u16 address = 0x6000) {
  std::vector<u8> block(16, 0);
  block[0] = 3;
  block[11] = u8(address);
  block[12] = u8(address >> 8);
  block[13] = u8(size);
  block[14] = u8(size >> 8);
  return block;
}

inline std::vector<u8> file_data_block(const std::vector<u8>& data) {
  std::vector<u8> block = {4};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

// One side of a .fds image (65500 bytes), or of a .qd image with each block's CRC behind it.
inline std::vector<u8> disk_side(const std::vector<std::vector<u8>>& blocks, bool qd = false) {
  std::vector<u8> side;
  for (const std::vector<u8>& block : blocks) {
    side.insert(side.end(), block.begin(), block.end());
    if (qd) {
      const u16 crc = disk_crc(block.data(), block.size());
      side.push_back(u8(crc));
      side.push_back(u8(crc >> 8));
    }
  }
  side.resize(qd ? kQdSideSize : kFdsSideSize, 0);
  return side;
}

inline std::vector<u8> fds_header(u8 sides) {
  std::vector<u8> header = {'F', 'D', 'S', 0x1A, sides};
  header.resize(16, 0);
  return header;
}

inline std::vector<u8> joined(std::vector<std::vector<u8>> parts) {
  std::vector<u8> all;
  for (const std::vector<u8>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A side with the disk information, a file amount, and one file of `data`.
inline std::vector<u8> one_file_side(const std::vector<u8>& data, bool qd = false) {
  return disk_side({disk_info_block(), {2, 1}, file_header_block(u16(data.size())), file_data_block(data)}, qd);
}

}  // namespace tw::test
