/*
 * Writes the frame log: an eight-byte tag and version, then one record per logged frame holding
 * the frame number, the 64-bit cycle count split into low and high words, the length of each
 * memory block, and the blocks themselves. Integers and pixels go out little-endian byte by byte,
 * so the file reads the same on any host. Block sizes follow the cartridge, so a reader takes them
 * from each record.
 */
#include "run/frame_log.h"

#include "cart/cartridge.h"
#include "fds/fds_sound.h"
#include "machine/machine.h"
#include "ppu/ppu_state.h"

namespace tw {

namespace {

constexpr u32 kFrameLogVersion = 2;
constexpr u32 kFrameBufferBytes = kFrameWidth * kFrameHeight * 2;

void put_u32(std::FILE* file, u32 v) {
  const u8 bytes[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
  std::fwrite(bytes, 1, 4, file);
}

void put_bytes(std::FILE* file, const void* data, size_t length) {
  if (length) std::fwrite(data, 1, length, file);
}

}  // namespace

void write_frame_log_header(std::FILE* file) {
  std::fwrite("CYCFRAME", 1, 8, file);
  put_u32(file, kFrameLogVersion);
}

void write_frame_log_record(std::FILE* file, u32 frame_number) {
  // Four-screen boards log 4096 bytes of nametable RAM, all others 2048.
  const u32 nametable_bytes = cart.header.four_screen ? 4096 : 2048;
  const u32 chr_ram_bytes = cart.chr_writable_length;
  put_u32(file, frame_number);
  put_u32(file, u32(hw.cycles));
  put_u32(file, u32(hw.cycles >> 32));
  put_u32(file, sizeof hw.ram);
  put_u32(file, nametable_bytes);
  put_u32(file, cart.wram_size);
  put_u32(file, chr_ram_bytes);
  put_u32(file, kFrameBufferBytes);
  // A cartridge logs a sound block size of 0 and writes no sound block.
  put_u32(file, cart.is_disk ? kFdsSoundFrameBlockSize : 0);
  put_bytes(file, palette_ram, 32);
  put_bytes(file, oam, 256);
  put_bytes(file, hw.ram, sizeof hw.ram);
  put_bytes(file, nametable_ram, nametable_bytes);
  put_bytes(file, cart.wram, cart.wram_size);
  put_bytes(file, cart.chr.data() + cart.chr_writable_offset, chr_ram_bytes);
  for (u16 pixel : frame_pixels) {
    const u8 bytes[2] = {u8(pixel), u8(pixel >> 8)};
    std::fwrite(bytes, 1, 2, file);
  }
  if (cart.is_disk) {
    u8 sound[kFdsSoundFrameBlockSize];
    fds_sound_frame_block(sound);
    put_bytes(file, sound, sizeof sound);
  }
}

}  // namespace tw
