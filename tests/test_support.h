#pragma once
// Shared helpers for tests: small cartridge images and running the real program.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

namespace tw::test {

// An iNES 1.0 image: header, PRG (16 KiB units) filled with NOP ($EA), reset vector at the start of the
// last bank's $C000 or $8000 window pointing to `code`, which is copied to the start of the last bank.
std::vector<u8> make_ines_image(u8 mapper, u8 prg_16k, u8 chr_8k, const std::vector<u8>& code = {0x4C, 0x00, 0xC0},
                                u8 flags6_low = 0);

// A path under a fresh folder of this test process.
std::string temp_path(const std::string& name);
void write_file(const std::string& path, const std::vector<u8>& bytes);
std::string read_text_file(const std::string& path);

// Everything `write` prints to the stream it is given.
std::string capture_text(const std::function<void(std::FILE*)>& write);

struct CliResult {
  int code;  // -1 when a signal ended the program
  std::string out;
  std::string err;
  int signal = 0;  // the signal that ended it, else 0
};
// Runs the tarnowick program with the arguments (each passed as one word, no shell expansion). With
// a file size limit, a write past it kills the program with SIGXFSZ, as a crash mid-write would.
CliResult run_cli(const std::vector<std::string>& args, long file_size_limit = -1);

}  // namespace tw::test
