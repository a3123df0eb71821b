#include "tests/testrom_runner.h"

#include <cctype>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "core/machine.h"
#include "ppu/ppu.h"
#include "run/frame_loop.h"
#include "run/image_file.h"

namespace tw::test {

namespace {

bool results_in_work_ram() {
  return cart.wram_size >= 4 && cart.wram[1] == 0xDE && cart.wram[2] == 0xB0 && cart.wram[3] == 0x61;
}

std::string work_ram_text() {
  std::string text;
  for (u32 i = 4; i < cart.wram_size && cart.wram[i] != 0; ++i) text += char(cart.wram[i]);
  return text;
}

}  // namespace

std::string screen_text() {
  std::string text;
  for (u32 i = 0; i < 960; ++i) {
    const u8 tile = nametable_ram[i];
    text += tile >= 0x20 && tile < 0x7F ? char(tile) : ' ';
    if (i % 32 == 31) text += '\n';
  }
  return text;
}

TestRomOutcome run_test_rom(const std::string& path, int alignment, u32 max_frames) {
  std::vector<u8> image;
  const std::string full_path = std::string(TARNOWICK_TESTROMS) + "/" + path;
  if (!read_image_file(full_path.c_str(), image) || !load_cartridge(image.data(), image.size()))
    return {false, false, "cannot load " + full_path};
  set_region(kNtsc);
  power_on(alignment);
  prepare_frames();
  for (u32 f = 0; f < max_frames; ++f) {
    run_frame();
    if (results_in_work_ram() && cart.wram[0] < 0x80) return {true, cart.wram[0] == 0, work_ram_text()};
    if (f % 8 != 7) continue;
    const std::string text = screen_text();
    if (text.find("Passed") != std::string::npos) return {true, true, text};
    if (text.find("Failed") != std::string::npos) return {true, false, text};
  }
  return {false, false, results_in_work_ram() ? work_ram_text() : screen_text()};
}

std::string test_rom_case_name(const std::string& path) {
  std::string name;
  for (char c : path.substr(0, path.size() - 4)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace tw::test
