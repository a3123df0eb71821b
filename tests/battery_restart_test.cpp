// Saves across processes: what a program writes to battery RAM is there for the next run, and a run
// killed while it writes a battery save or a save state leaves the previous file whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

const std::string kCounterRom = std::string(TARNOWICK_ROM_DIR) + "/persist_battery_counter.nes";

std::vector<u8> file_bytes(const std::string& path) {
  const std::string text = read_text_file(path);
  return std::vector<u8>(text.begin(), text.end());
}

std::vector<std::string> temporaries_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

// The fixture counts its runs in battery RAM and keeps the count it found.
TEST(BatteryRestart, WhatTheProgramWroteIsThereForTheNextProcess) {
  const std::string save = temp_path("counter.sav");
  for (u8 run = 1; run <= 3; ++run) {
    const CliResult result = run_cli({kCounterRom, "--frames", "3", "--save-file", save});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<u8> bytes = file_bytes(save);
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "TWB");
    EXPECT_EQ(bytes[3], run);
    EXPECT_EQ(bytes[4], run - 1) << "the run did not see the previous process's save";
    EXPECT_EQ(bytes[8191], run);
  }
  ASSERT_EQ(run_cli({kCounterRom, "--frames", "3", "--save-file", save, "--no-save"}).code, 0);
  EXPECT_EQ(file_bytes(save)[3], 3);
}

TEST(BatteryRestart, AProcessKilledDuringItsSaveLeavesThePreviousFile) {
  const std::string folder = temp_path("killed");
  std::filesystem::create_directory(folder);
  const std::string save = folder + "/game.sav";
  ASSERT_EQ(run_cli({kCounterRom, "--frames", "3", "--save-file", save}).code, 0);
  const std::vector<u8> before = file_bytes(save);
  ASSERT_EQ(run_cli({kCounterRom, "--frames", "3", "--save-file", save}, 4096).signal, SIGXFSZ);
  EXPECT_EQ(file_bytes(save), before);
  // The next save clears what the killed writer left behind.
  ASSERT_EQ(run_cli({kCounterRom, "--frames", "3", "--save-file", save}).code, 0);
  EXPECT_EQ(file_bytes(save)[3], 2);
  EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});

  const std::string state = folder + "/game.state";
  const std::string spritecans = std::string(TARNOWICK_TESTROMS) + "/demos/spritecans.nes";
  ASSERT_EQ(run_cli({spritecans, "--frames", "3", "--save-state", "1:" + state}).code, 0);
  const std::vector<u8> old_state = file_bytes(state);
  ASSERT_EQ(run_cli({spritecans, "--frames", "3", "--save-state", "2:" + state}, 65536).signal, SIGXFSZ);
  EXPECT_EQ(file_bytes(state), old_state);
  const CliResult loaded = run_cli({spritecans, "--frames", "4", "--load-state", state});
  EXPECT_EQ(loaded.code, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("continuing at frame 2\n"), std::string::npos) << loaded.out;
}

// The flash boards keep their whole PRG as the save. What a run programmed (the fixture leaves $5A
// and $F0 in its data bank) is the next process's PRG; a save state carries it to a run that has no
// save, which takes the state as one of the same image; a run killed while it writes the 128 KiB
// leaves the previous file whole.
TEST(BatteryRestart, AFlashBoardKeepsWhatWasProgrammed) {
  struct Case {
    const char* rom;
    u32 programmed;  // PRG offset of the $5A in the erased sector; the $F0 is $10 into the next one
  };
  for (const Case& c : {Case{"board_unrom512_flash", 0x8123}, Case{"board_gtrom_flash", 0x0123}}) {
    SCOPED_TRACE(c.rom);
    const std::string rom = std::string(TARNOWICK_ROM_DIR) + "/" + c.rom + ".nes";
    const std::string folder = temp_path(c.rom);
    std::filesystem::create_directory(folder);
    const std::string save = folder + "/game.sav";
    const std::string state = folder + "/game.state";
    const CliResult first = run_cli({rom, "--frames", "30", "--save-file", save, "--save-state", "20:" + state});
    ASSERT_EQ(first.code, 0) << first.err;
    std::vector<u8> image = file_bytes(rom);
    image.erase(image.begin(), image.begin() + 16);
    const u32 sector = c.programmed & ~0xFFFu;
    std::fill(image.begin() + sector, image.begin() + sector + 0x1000, u8(0xFF));
    image[c.programmed] = 0x5A;
    image[sector + 0x1010] = 0xF0;
    ASSERT_EQ(file_bytes(save), image);

    char programmed_line[64];
    std::snprintf(programmed_line, sizeof programmed_line, "flash %04X: FF FF FF 5A FF", c.programmed & ~0x1Fu);
    for (const std::vector<std::string>& restart :
         {std::vector<std::string>{"--save-file", save}, std::vector<std::string>{"--load-state", state}}) {
      const std::string dump = folder + "/game.mem";
      std::vector<std::string> args = {rom, "--frames", "25", "--mem-frame", "24", "--mem-out", dump};
      args.insert(args.end(), restart.begin(), restart.end());
      const CliResult next = run_cli(args);
      ASSERT_EQ(next.code, 0) << next.err;
      EXPECT_NE(read_text_file(dump).find(programmed_line), std::string::npos) << restart[0];
    }

    ASSERT_EQ(run_cli({rom, "--frames", "30", "--save-file", save}, 65536).signal, SIGXFSZ);
    EXPECT_EQ(file_bytes(save), image);
    ASSERT_EQ(run_cli({rom, "--frames", "30", "--save-file", save}).code, 0);
    EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
  }
}

// Namco 163 keeps its sound RAM in the battery save when the header has the battery flag or
// submapper 1; power-on, which runs after the save is loaded, must leave it as loaded.
TEST(BatteryRestart, Namco163SoundRamFromTheSaveSurvivesPowerOn) {
  for (const bool battery_flag : {false, true}) {
    const u8 submapper = battery_flag ? 0 : 1;
    std::vector<u8> image = {
        'N', 'E', 'S', 0x1A, 2, 1, u8(0x30 | (battery_flag ? 0x02 : 0)), 0x18, u8(submapper << 4), 0, 0, 0, 0, 0, 0, 0};
    image.resize(16 + 2 * 16384 + 8192, 0xEA);
    CartridgeHeader header{};
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), header, {}));
    ASSERT_TRUE(install_cartridge(image.data(), header));
    ASSERT_EQ(save_region_layout(0).size(), 128u);

    std::vector<u8> saved(128);
    for (size_t i = 0; i < saved.size(); ++i) saved[i] = u8(i * 3 + 1);
    const std::string path = temp_path(battery_flag ? "n163-battery.sav" : "n163-submapper1.sav");
    write_file(path, saved);
    ASSERT_TRUE(load_save_file(path.c_str(), 0));
    power_on(0);
    EXPECT_EQ(std::vector<u8>(cart.internal_ram, cart.internal_ram + 128), saved) << battery_flag;
    const std::string written = path + ".out";
    ASSERT_TRUE(write_save_file(written.c_str(), 0));
    EXPECT_EQ(file_bytes(written), saved);
  }
}

}  // namespace
}  // namespace tw::test
