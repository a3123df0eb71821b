/*
 * Loads a test program, powers it on as NTSC and steps it a frame at a time until it reports a
 * verdict or runs out of frames. run_test_rom reads the signed report in the cartridge's work RAM
 * when the board has any, and otherwise looks for Passed or Failed in the nametable text.
 * run_cpu_ram_report_rom reads the same kind of report from a chosen address in CPU RAM. Both
 * start through start_test_rom and read the global cart, hw and nametable_ram state that run_frame
 * updates.
 */
#include "tests/testrom_runner.h"

#include <cctype>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "run/frame_loop.h"
#include "run/image_file.h"

namespace tw::test {

namespace {

constexpr u8 kRunning = 0x80;
constexpr u8 kWantsReset = 0x81;
// The programs ask for the reset button to stay released at least 100 ms first.
constexpr int kFramesBeforeReset = 8;

bool results_in_work_ram() {
  // The size check comes first so that bytes 1..3 are only read when work RAM holds at least 4
  // bytes.
  return cart.wram_size >= 4 && cart.wram[1] == 0xDE && cart.wram[2] == 0xB0 && cart.wram[3] == 0x61;
}

std::string work_ram_text() {
  std::string text;
  // The text runs from byte 4 up to the first zero byte, or to the end of work RAM if no zero
  // comes.
  for (u32 i = 4; i < cart.wram_size && cart.wram[i] != 0; ++i) text += char(cart.wram[i]);
  return text;
}

bool shows(const std::string& text, const char* word, const char* capitals) {
  return text.find(word) != std::string::npos || text.find(capitals) != std::string::npos;
}

}  // namespace

std::string shared_test_rom(const std::string& relative_path) {
  return std::string(TARNOWICK_TESTROMS) + "/" + relative_path;
}

std::string screen_text() {
  std::string text;
  // 960 tiles are the 30 rows of 32 in the first nametable; a tile outside printable ASCII becomes
  // a space, and a newline follows every 32nd tile.
  for (u32 i = 0; i < 960; ++i) {
    const u8 tile = nametable_ram[i];
    text += tile >= 0x20 && tile < 0x7F ? char(tile) : ' ';
    if (i % 32 == 31) text += '\n';
  }
  return text;
}

bool start_test_rom(const std::string& path, int alignment) {
  std::vector<u8> image;
  if (read_image_file(path.c_str(), image) != FileError::none || !load_cartridge(image.data(), image.size()))
    return false;
  set_region(kNtsc);
  power_on(alignment);
  prepare_frames();
  return true;
}

// Where the board has work RAM the $6000 report decides: a multi-test program shows "Passed" on
// screen after each of its parts.
TestRomOutcome run_test_rom(const std::string& path, int alignment, u32 max_frames) {
  if (!start_test_rom(path, alignment)) return {false, false, -1, "cannot load " + path};
  int reset_in = -1;
  for (u32 f = 0; f < max_frames; ++f) {
    run_frame();
    // A board with work RAM never falls back to the screen, even on frames before the signature
    // appears.
    if (cart.wram_size != 0) {
      if (!results_in_work_ram()) continue;
      const u8 status = cart.wram[0];
      // The countdown starts only the first time $81 is seen; it then counts 8 frames and presses
      // reset when it reaches 0, and since it stays at 0, a later $81 does not press again.
      if (status == kWantsReset && reset_in < 0) reset_in = kFramesBeforeReset;
      if (reset_in > 0 && --reset_in == 0) press_reset_button();
      // $80 and $81 mean the program is not done; any other status is final, and only 0 counts as
      // passed.
      if (status == kRunning || status == kWantsReset) continue;
      return {true, status == 0, status, work_ram_text()};
    }
    const std::string text = screen_text();
    if (shows(text, "Passed", "PASSED")) return {true, true, -1, text};
    if (shows(text, "Failed", "FAILED")) return {true, false, -1, text};
  }
  // No verdict within max_frames: the outcome is unfinished, carrying the report text if signed,
  // else the screen.
  return {false, false, -1, results_in_work_ram() ? work_ram_text() : screen_text()};
}

TestRomOutcome run_cpu_ram_report_rom(const std::string& path, u16 report, u32 max_frames) {
  if (!start_test_rom(path)) return {false, false, -1, "cannot load " + path};
  const u8* ram = hw.ram + report;
  const auto signed_report = [&] { return ram[1] == 0xDE && ram[2] == 0xB0 && ram[3] == 0x61; };
  // Stepping stops once the signature is present and the status is no longer $80; here $81 also
  // counts as a result.
  for (u32 f = 0; f < max_frames && !(signed_report() && ram[0] != kRunning); ++f) run_frame();
  std::string text;
  // The bound keeps the text read inside hw.ram even when the report sits near its end.
  for (u32 i = 4; report + i < sizeof hw.ram && ram[i] != 0; ++i) text += char(ram[i]);
  if (!signed_report() || ram[0] == kRunning) return {false, false, -1, text};
  return {true, ram[0] == 0, ram[0], text};
}

std::string test_rom_case_name(const std::string& path) {
  std::string name;
  // The last four characters, the extension in "a/b-c.nes", are dropped, and every other
  // non-alphanumeric character becomes '_'.
  for (char c : path.substr(0, path.size() - 4)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace tw::test
