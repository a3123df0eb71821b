#pragma once
// Stores into RAM that compiled code was made from. The write dispatch tells the RAM views
// (native/ram_views.h, which define these) of every store into such a byte before memory changes.
#include "base/console.h"
#include "base/types.h"

namespace tw {

// Memory views can cover: CPU RAM $0000-$07FF at offsets 0..$7FF (not its mirrors) and, for a disk
// image, the disk system's program RAM $6000-$DFFF at offsets $800..$87FF.
constexpr u32 kCoveredOffsets = 0x8800;
constexpr u32 kDiskRamOffset = 0x800;

// One flag per covered offset: a usable view was compiled from the byte there.
extern u8 view_code_map[kCoveredOffsets];

// The write dispatch's notice of a store that changes a byte the code map flags, before memory is written.
void code_store(u32 offset, u8 value);
inline void note_ram_store(u16 address, u8 value) {
  const u16 offset = address & 0x7FF;
  if (view_code_map[offset] && hw.ram[offset] != value) [[unlikely]]
    code_store(offset, value);
}
// The same for a store into the disk system's program RAM.
void note_disk_ram_store(u16 address, u8 value);

}  // namespace tw
