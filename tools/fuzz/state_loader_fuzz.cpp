// libFuzzer target for the save-state loader and the battery-save loader.
//
// A state that fails the header or the identity checks teaches nothing past them, so every input
// starts from a valid state of a running machine and damages it: byte 0 and bits 1-7 of byte 1 pick
// the machine (a board of every row of the board table, region, Zapper), bit 0 of byte 1 the
// loader, bytes 2-4 a length to cut the state to (0: keep it whole),
// then records of five bytes: a section, a 24-bit offset into it and a byte XORed there. Offsets are
// taken within the section, so the small records get as much attention as the 128 KiB of work RAM;
// the section number one past the last stands for the whole state, headers included. A state the
// loader takes is run for part of a frame, so a value that slipped through and reaches outside
// memory shows up as an address error. For the battery loader the bytes after byte 1 are the file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cart/board_table.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "tools/fuzz/board_image.h"

namespace {

using namespace tw;

constexpr u64 kCyclesAfterLoad = 8000;

// Rendering, NMI, all sound channels with the DMC, OAM DMA from $0200 at every NMI, and a counter
// that moves sprite 0. Every vector points at its start, $E000.
const u8 kBusyCode[] = {0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0xA9, 0x02, 0x8D, 0x14, 0x40,
                        0xA9, 0x1F, 0x8D, 0x15, 0x40, 0xE6, 0x10, 0xA5, 0x10, 0x8D, 0x00, 0x02, 0x4C, 0x14, 0xE0};

// An 8 KiB PRG bank of the busy code at $E000 and its vectors; the image repeats it in every bank.
std::vector<u8> busy_bank() {
  std::vector<u8> bank(8192, 0xEA);
  std::copy(std::begin(kBusyCode), std::end(kBusyCode), bank.begin());
  for (size_t vector = bank.size() - 6; vector < bank.size(); vector += 2) {
    bank[vector] = 0x00;
    bank[vector + 1] = 0xE0;
  }
  return bank;
}

// The cartridge image of every row of the board table that loads as a cartridge (the disk system's
// RAM adapter is disk_image_fuzz's).
const std::vector<std::vector<u8>>& board_images() {
  static const std::vector<std::vector<u8>> images = [] {
    const std::vector<u8> bank = busy_bank();
    std::vector<std::vector<u8>> found;
    for (const BoardEntry& row : board_table()) {
      std::vector<u8> image = fuzz::loadable_board_image(row.mapper, std::span<const u8, 8192>(bank));
      if (row.family && !image.empty()) found.push_back(std::move(image));
    }
    return found;
  }();
  return images;
}

struct Span {
  size_t at;
  size_t length;
};

// The data of every section of a valid state, then the whole state.
std::vector<Span> spans_of(const std::vector<u8>& state) {
  std::vector<Span> spans;
  auto le32 = [&](size_t at) {
    return u32(state[at] | state[at + 1] << 8 | state[at + 2] << 16 | u32(state[at + 3]) << 24);
  };
  for (size_t at = 32; at + 8 <= state.size(); at += 8 + le32(at + 4))
    if (le32(at + 4) != 0) spans.push_back({at + 8, le32(at + 4)});
  spans.push_back({0, state.size()});
  return spans;
}

// The machine an input asks for, powered on and a few frames in; its valid state is made once.
struct Machine {
  std::vector<u8> image;
  std::vector<u8> state;
  std::vector<Span> spans;
};
int loaded_machine = -1;

const Machine& start_machine(unsigned choice) {
  static std::vector<Machine> machines(board_images().size() * 4);
  const int index = int(choice % machines.size());
  const bool pal = index & 1;
  const bool with_zapper = index & 2;
  Machine& machine = machines[size_t(index)];
  if (machine.image.empty()) machine.image = board_images()[size_t(index) / 4];
  if (loaded_machine != index) {
    if (!load_cartridge(machine.image.data(), machine.image.size())) __builtin_trap();
    set_region(pal ? kPal : kNtsc);
    set_zapper_port(with_zapper ? 1 : 0);
    loaded_machine = index;
  }
  power_on(pal ? 4 : 1);
  prepare_frames();
  if (machine.state.empty()) {
    for (int frame_number = 0; frame_number < 3; ++frame_number) run_frame();
    char error[160];
    if (!save_state_to_memory(machine.state, error)) __builtin_trap();
    machine.spans = spans_of(machine.state);
    power_on(pal ? 4 : 1);
    prepare_frames();
  }
  return machine;
}

size_t u24(const u8* p) { return size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16; }

void fuzz_state(unsigned choice, const u8* data, size_t size) {
  const Machine& machine = start_machine(choice);
  std::vector<u8> state = machine.state;
  const size_t cut = size >= 3 ? u24(data) : 0;
  for (size_t at = 3; at + 5 <= size; at += 5) {
    const Span& span = machine.spans[data[at] % machine.spans.size()];
    state[span.at + u24(data + at + 1) % span.length] ^= data[at + 4];
  }
  if (cut != 0 && cut < state.size()) state.resize(cut);
  char error[160];
  if (!load_state_from_memory(state.data(), state.size(), error)) return;
  const u64 until = hw.cycles + kCyclesAfterLoad;
  while (hw.cycles < until) step();
}

void fuzz_battery_save(unsigned choice, const u8* data, size_t size) {
  static const std::string path = "/tmp/state_loader_fuzz-" + std::to_string(::getpid()) + ".sav";
  start_machine(choice);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) {
    ::unlink(path.c_str());  // a partial file would test the loader on other bytes than these
    return;
  }
  const bool loaded = load_save_file(path.c_str(), 0);
  ::unlink(path.c_str());
  if (loaded) power_on(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned machine = data[0] | unsigned(data[1] >> 1) << 8;
  if (data[1] & 1)
    fuzz_battery_save(machine, data + 2, size - 2);
  else
    fuzz_state(machine, data + 2, size - 2);
  return 0;
}
