// Writes one cart_loader_fuzz seed per row of the board table: a minimal image of that board and a
// program of register writes in the seed's control bytes, so every board's write functions are
// reached from the first run and the fuzzer mutates from there.
//
//   board_seed_writer DIR
//
// The program writes each register-looking address of every page ($X000-$X003, $X008, $X00C, the
// VRC sound and IRQ lines at A4/A5, $X800, $XC00), every address below $8000 the board claims when
// probed, and, for a board with an FM core, a tone on every channel; PPU fetches and CPU cycles in
// between let counters and latches act on what was written. See cart_loader_fuzz.cpp for the layout.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cart/board_table.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "tools/fuzz/board_image.h"

namespace {

using namespace tw;

struct Program {
  std::vector<u8> bytes{0};  // the flags byte: no database row, no state windows

  void op(u8 kind, u16 address, u8 value) { bytes.insert(bytes.end(), {kind, u8(address), u8(address >> 8), value}); }
  void write(u16 address, u8 value) { op(0, address, value); }
  void cycles(u8 count) { op(5, 0, count); }
  void fetch(u16 ppu_address) { op(3, ppu_address, 0); }
};

// Addresses of $4020-$7FFF the loaded board claims, at most 32, from a fresh load each.
std::vector<u16> claimed_low_addresses(const std::vector<u8>& image, const BoardFamily& family) {
  std::vector<u16> claimed;
  if (!family.write) return claimed;
  for (u32 address = 0x4020; address < 0x8000 && claimed.size() < 32; ++address)
    if (family.write(u16(address), 0)) claimed.push_back(u16(address));
  load_cartridge(image.data(), image.size());
  return claimed;
}

// A key-on on each of the six channels with the custom instrument set up first, the sound unit out
// of reset; then enough cycles for the envelopes to move.
void fm_tones(Program& p) {
  p.write(0xE000, 0x00);
  const u8 instrument[8] = {0x21, 0x61, 0x1D, 0x07, 0xF0, 0xF4, 0x32, 0x25};
  auto fm = [&](u8 reg, u8 value) {
    p.write(0x9010, reg);
    p.write(0x9030, value);
  };
  for (u8 r = 0; r < 8; ++r) fm(r, instrument[r]);
  for (u8 ch = 0; ch < 6; ++ch) {
    fm(u8(0x10 + ch), u8(0x40 + ch * 31));
    fm(u8(0x30 + ch), u8(ch << 4 | ch));
    fm(u8(0x20 + ch), u8(0x10 | (ch & 7) << 1 | 1));
  }
  for (int i = 0; i < 12; ++i) p.cycles(255);
  fm(0x20, 0x00);
  p.cycles(255);
}

Program program_for(const BoardEntry& row, const std::vector<u16>& claimed) {
  Program p;
  if (row.flags & kFmSoundCore) fm_tones(p);
  u8 value = 0x5A;
  for (u16 address : claimed) p.write(address, value += 0x3B);
  for (u16 page : {0x4100, 0x5000, 0x6000, 0x7000})
    for (u16 offset : {0, 1, 2, 3}) p.write(u16(page + offset), value += 0x3B);
  for (u32 page = 0x8000; page < 0x10000; page += 0x1000) {
    for (u16 offset : {0x000, 0x001, 0x002, 0x003, 0x008, 0x00C, 0x010, 0x030, 0x800, 0xC00})
      p.write(u16(page + offset), value += 0x3B);
    p.fetch(u16(page >> 3));
    p.cycles(value);
  }
  return p;
}

std::string file_name(const BoardEntry& row) {
  std::string name = std::to_string(row.mapper) + "_";
  for (const char* c = row.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name + ".seed";
}

bool write_seed(const std::string& path, const Program& p, const std::vector<u8>& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const u8 length[2] = {u8(p.bytes.size()), u8(p.bytes.size() >> 8)};
  const bool written = std::fwrite(length, 1, 2, file) == 2 &&
                       std::fwrite(p.bytes.data(), 1, p.bytes.size(), file) == p.bytes.size() &&
                       std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

// PRG banks of a pattern: the fuzzer runs no code, it only needs bytes that differ per address.
std::vector<u8> pattern_bank() {
  std::vector<u8> bank(8192);
  for (size_t i = 0; i < bank.size(); ++i) bank[i] = u8(i * 7 + (i >> 10));
  return bank;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: board_seed_writer DIR\n");
    return 2;
  }
  const std::vector<u8> bank = pattern_bank();
  int written = 0, failed = 0;
  for (const BoardEntry& row : board_table()) {
    if (!fuzz::loads_from_cartridge_image(row)) continue;
    char reason[128] = "";
    const std::vector<u8> image = fuzz::loadable_board_image(row.mapper, std::span<const u8, 8192>(bank), reason);
    const std::string path = std::string(argv[1]) + "/" + file_name(row);
    if (image.empty() || !write_seed(path, program_for(row, claimed_low_addresses(image, *row.family)), image)) {
      std::fprintf(stderr, "board_seed_writer: no seed for mapper %u (%s): %s\n", row.mapper, row.name,
                   *reason ? reason : "not written");
      ++failed;
      continue;
    }
    ++written;
  }
  std::printf("board_seed_writer: %d seeds\n", written);
  return failed ? 2 : 0;
}
