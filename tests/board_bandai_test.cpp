// Bandai boards: the FCG / LZ93D50 family with its serial EEPROMs and the Datach barcode reader,
// BA-JUMP2, Oeka Kids and the 74161/7432 latch boards. The fixture programs of the FCG boards
// report in CPU RAM (their $6000-$7FFF is the EEPROM port); the EEPROM files and the barcode go
// through the real command line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cart/boards/datach_barcode.h"
#include "cart/boards/serial_eeprom.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "run/memory_hash.h"
#include "tests/board_test_image.h"
#include "tests/test_support.h"
#include "tests/testrom_runner.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;
using test::load;
using test::halves;

const std::string kRomDir = TARNOWICK_ROM_DIR;
std::string rom(const std::string& name) { return kRomDir + "/" + name + ".nes"; }

// The barcode fixture's digits: the count, then one byte each.
constexpr u16 kDigits = 0x0500;
// The EEPROM counter fixture: the count it found, the count it writes, and whether it wrote.
constexpr u16 kFound = 0x10;

void run_frames(int count) {
  for (int i = 0; i < count; ++i) run_frame();
}

// --- Unit cases from the board descriptions ---------------------------------------------------

Pages run_of(u32 first) { return {first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7}; }

// The latch shares the data bus with the ROM: the value taking effect is the written one AND the
// ROM byte under the write.
TEST(BandaiBoards, LatchBoardsWithTheirBusConflicts) {
  struct Case {
    const char* name;
    u16 mapper;
    u8 rom_byte, value;
    Pages prg, chr;
    int mirroring;  // -1: the header's
  };
  const Case cases[] = {
      {"70", 70, 0xFF, 0xA5, halves(10, 15), run_of(40), -1},
      {"70 with a conflict on bit 0", 70, 0xFE, 0xA5, halves(10, 15), run_of(32), -1},
      {"152: three PRG bits, bit 7 one-screen upper", 152, 0xFF, 0xF3, halves(7, 15), run_of(24), 3},
      {"152: bit 7 lost to the conflict, one-screen lower", 152, 0x7F, 0xF5, halves(7, 15), run_of(40), 2},
  };
  constexpr u16 kAt = 0xF123;
  for (const Case& c : cases) {
    load({.mapper = c.mapper, .prg_16k = 16, .chr_8k = 16, .flags6 = 1});
    EXPECT_EQ(test::prg_pages(), halves(0, 15)) << c.name;
    cart.prg[cart.prg_off[kAt >> 12 & 7] + (kAt & 0xFFF)] = c.rom_byte;
    cart_write(kAt, c.value);
    EXPECT_EQ(test::prg_pages(), c.prg) << c.name;
    EXPECT_EQ(test::chr_pages(), c.chr) << c.name;
    EXPECT_EQ(cart.mirroring, c.mirroring < 0 ? 1 : c.mirroring) << c.name;
  }
}

TEST(BandaiBoards, OekaKidsSwitches32KiBAndTheChrHalf) {
  load({.mapper = 96, .prg_16k = 8, .chr_8k = 0, .prg_ram = 0x07, .chr_ram = 0x09});
  EXPECT_EQ(test::prg_pages(), run_of(0));
  EXPECT_EQ(test::chr_pages(), Pages({0, 1, 2, 3, 12, 13, 14, 15}));
  cart_write(0x8000 + 0x7000, 0xFF);  // page 7: 32 KiB bank 3, CHR half 4 (bit 2)
  EXPECT_EQ(test::prg_pages(), run_of(24));
  EXPECT_EQ(test::chr_pages(), Pages({16, 17, 18, 19, 28, 29, 30, 31}));
  cart_ppu_bus(0x2345);  // into the nametables at row 3
  EXPECT_EQ(test::chr_pages(), Pages({28, 29, 30, 31, 28, 29, 30, 31}));
  cart_ppu_bus(0x2000);  // moving within: no latch
  EXPECT_EQ(test::chr_pages()[0], 28u);
}

// BA-JUMP2 takes PRG A18 from bit 0 of the CHR register of the quadrant the PPU addresses; code
// cannot be tied to a PRG page while the four disagree.
TEST(BandaiBoards, BaJump2OuterBankFollowsThePpuQuadrant) {
  load({.mapper = 153, .prg_16k = 32, .chr_8k = 0, .prg_ram = 0x70, .chr_ram = 0x07});
  cart_write(0x8008, 0x05);
  EXPECT_EQ(test::prg_pages(), halves(5, 15));
  EXPECT_TRUE(native_prg_mapping_valid(0x8000));
  cart_write(0x8002, 0x01);
  EXPECT_EQ(test::prg_pages(), halves(5, 15));
  EXPECT_FALSE(native_prg_mapping_valid(0x8000));
  cart_ppu_bus(0x0800);
  EXPECT_EQ(test::prg_pages(), halves(21, 31));
  cart_ppu_bus(0x2C00);
  EXPECT_EQ(test::prg_pages(), halves(5, 15));
  cart_write(0x8003, 0x01);  // the register of the current quadrant
  EXPECT_EQ(test::prg_pages(), halves(21, 31));
}

// Board reset lands a page write the device already accepted.
TEST(BandaiBoards, PowerOnKeepsAnAcceptedEepromWrite) {
  load({.mapper = 159, .prg_16k = 2, .chr_8k = 1, .prg_ram = 0x10});
  EepromRecord& e = cart.eeprom_main;
  const u8 ctrl_for[2][2] = {{0x00, 0x20}, {0x40, 0x60}};  // [sda][scl]
  auto lines = [&](int scl, int sda) { cart_write(0x800D, ctrl_for[sda][scl]); };
  auto send = [&](u8 byte) {
    for (int bit = 7; bit >= 0; --bit) {
      lines(0, (byte >> bit) & 1);
      lines(1, (byte >> bit) & 1);
    }
    lines(0, 1);
    lines(1, 1);
    lines(0, 1);
  };
  lines(1, 1);
  lines(1, 0);  // start
  send(0x10 << 1);
  send(0x42);
  lines(0, 0);
  lines(1, 0);
  lines(1, 1);  // stop
  ASSERT_NE(e.write_time, 0u);
  EXPECT_EQ(e.data[0x10], 0xFF);
  board_reset();
  EXPECT_EQ(e.data[0x10], 0x42);
  EXPECT_EQ(e.write_time, 0u);
  EXPECT_EQ(e.scl, 1);
  EXPECT_EQ(e.sda, 1);
}

// --- Barcodes ---------------------------------------------------------------------------------

TEST(DatachBarcode, CodesAndTheirRefusals) {
  struct Case {
    const char* digits;
    u32 cycles;
    bool accepted;
    u32 modules;
  };
  const Case cases[] = {
      {"4901234567894", 1000, true, 160}, {"036000291452", 1000, true, 160},  // read as 0036000291452
      {"96385074", 1, true, 132},         {"96385074", 1000000, true, 132},
      {"4901234567895", 1000, false, 0},  // check digit
      {"1234567", 1000, false, 0},        {"12345678901234", 1000, false, 0},
      {"4901234S67894", 1000, false, 0},  {"", 1000, false, 0},
      {"96385074", 0, false, 0},          {"96385074", 1000001, false, 0},
  };
  for (const Case& c : cases) {
    BarcodeRecord b{};
    EXPECT_EQ(build_barcode(c.digits, c.cycles, b), c.accepted) << c.digits << " " << c.cycles;
    if (c.accepted) {
      EXPECT_EQ(b.module_count, c.modules) << c.digits;
    }
  }
  BarcodeRecord twelve{}, thirteen{};
  ASSERT_TRUE(build_barcode("036000291452", 5, twelve));
  ASSERT_TRUE(build_barcode("0036000291452", 5, thirteen));
  EXPECT_EQ(std::memcmp(&twelve, &thirteen, sizeof twelve), 0);
}

TEST(DatachBarcode, TheModulesAreTimedFromTheSwipe) {
  load({.mapper = 157, .prg_16k = 2, .chr_8k = 0, .chr_ram = 0x07});
  hw.cycles = 5000;
  ASSERT_TRUE(datach_swipe("96385074", 100));
  EXPECT_EQ(barcode_module_at(4999), 0);             // before the swipe: nothing lit
  EXPECT_EQ(barcode_module_at(5000), 1);             // the leading light modules
  EXPECT_EQ(barcode_module_at(5000 + 33 * 100), 0);  // the start guard: dark, light, dark
  EXPECT_EQ(barcode_module_at(5000 + 34 * 100 + 99), 1);
  EXPECT_EQ(barcode_module_at(5000 + 35 * 100), 0);
  EXPECT_EQ(barcode_module_at(5000 + 131 * 100 + 99), 1);  // the last trailing module
  EXPECT_EQ(barcode_module_at(5000 + 132 * 100), 0);       // over

  // The start-up check swipes before power-on, which empties the reader.
  ASSERT_TRUE(datach_swipe("96385074", 100));
  power_on(0);
  EXPECT_EQ(barcode_module_at(hw.cycles + 10), 0);

  load({.mapper = 16, .prg_16k = 2, .chr_8k = 1});
  EXPECT_FALSE(datach_swipe("96385074", 100)) << "only the Datach has a reader";
}

struct BarcodeCase {
  const char* digits;
  std::vector<u8> read;
};

// The fixture decodes what the reader delivers with its own EAN tables.
TEST(DatachBarcode, OurFixtureReadsTheCodeBackDigitByDigit) {
  const BarcodeCase cases[] = {
      {"4901234567894", {4, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4}},
      {"036000291452", {0, 0, 3, 6, 0, 0, 0, 2, 9, 1, 4, 5, 2}},
      {"96385074", {9, 6, 3, 8, 5, 0, 7, 4}},
  };
  for (const BarcodeCase& c : cases) {
    ASSERT_TRUE(test::start_test_rom(rom("bandai157_barcode")));
    run_frames(3);
    ASSERT_TRUE(datach_swipe(c.digits, 160));
    run_frames(3);
    ASSERT_EQ(hw.ram[kDigits], c.read.size()) << c.digits;
    EXPECT_EQ(std::vector<u8>(hw.ram + kDigits + 1, hw.ram + kDigits + 1 + c.read.size()), c.read) << c.digits;
  }
}

// The "ram" block of a --mem-out dump: lines "ram %04X:" and up to 32 " %02X".
std::vector<u8> ram_from_dump(const std::string& dump) {
  std::vector<u8> ram;
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find('\n', at) == std::string::npos ? dump.size() : dump.find('\n', at);
    if (dump.compare(at, 4, "ram ") == 0)
      for (size_t p = dump.find(':', at) + 1; p + 3 <= end; p += 3)
        ram.push_back(u8(std::stoul(dump.substr(p + 1, 2), nullptr, 16)));
    at = end + 1;
  }
  return ram;
}

TEST(DatachBarcode, TheCommandLineSwipesAtItsFrame) {
  // The fixture waits two frames before it samples, so only a swipe from frame 6 on is read.
  const std::string dump = test::temp_path("barcode-ram.txt");
  const test::CliResult r =
      test::run_cli({rom("bandai157_barcode"), "--frames", "12", "--barcode", "4901234567894", "--barcode-frame", "6",
                     "--barcode-module-cycles", "160", "--mem-out", dump, "--mem-frame", "11"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<u8> ram = ram_from_dump(test::read_text_file(dump));
  ASSERT_EQ(ram.size(), 2048u);
  EXPECT_EQ(std::vector<u8>(ram.begin() + kDigits, ram.begin() + kDigits + 14),
            std::vector<u8>({13, 4, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4}));
}

TEST(DatachBarcode, RefusedCodesEndTheRun) {
  const std::string message =
      "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n";
  const std::vector<std::vector<std::string>> cases = {
      {rom("bandai157_barcode"), "--barcode", "4901234567895"},
      {rom("bandai157_barcode"), "--barcode", "1234567"},
      {rom("bandai157_barcode"), "--barcode", "96385074", "--barcode-module-cycles", "1000001"},
      {rom("bandai16_0_fcg"), "--barcode", "96385074"},
  };
  for (std::vector<std::string> args : cases) {
    args.insert(args.end(), {"--frames", "1"});
    const test::CliResult r = test::run_cli(args);
    EXPECT_EQ(r.code, 2) << args[2];
    EXPECT_EQ(r.err, message) << args[2];
  }
}

// --- EEPROM files -----------------------------------------------------------------------------

std::vector<u8> file_bytes(const std::string& path) {
  const std::string text = test::read_text_file(path);
  return std::vector<u8>(text.begin(), text.end());
}

// The counter fixture reads "TW" and a count from the X24C01 at power-on and writes the count + 1
// late in its second frame; a run of two frames ends while that page write is in progress.
TEST(BandaiEepromSaves, WhatTheProgramWroteIsThereForTheNextProcess) {
  const std::string save = test::temp_path("eeprom-counter.sav");
  const int frames[] = {3, 3, 2, 2};
  for (u8 run = 1; run <= 4; ++run) {
    const test::CliResult r = test::run_cli(
        {rom("bandai159_eeprom_counter"), "--frames", std::to_string(frames[run - 1]), "--save-file", save});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<u8> bytes = file_bytes(save);
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 'T');
    EXPECT_EQ(bytes[1], 'W');
    EXPECT_EQ(bytes[2], run) << "run " << int(run);
    EXPECT_EQ(bytes[3], 0xFF);
  }
}

TEST(BandaiEepromSaves, AWriteInProgressWhenTheRunEndsIsSaved) {
  ASSERT_TRUE(test::start_test_rom(rom("bandai159_eeprom_counter")));
  run_frames(2);
  ASSERT_NE(cart.eeprom_main.write_time, 0u) << "the fixture's write no longer ends the run";
  EXPECT_EQ(hw.ram[kFound], 0);
  const std::string save = test::temp_path("eeprom-pending.sav");
  ASSERT_TRUE(write_save_file(save.c_str(), 0));
  const std::vector<u8> bytes = file_bytes(save);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 3), std::vector<u8>({'T', 'W', 1}));
}

TEST(BandaiEepromSaves, AProcessKilledDuringItsSaveLeavesThePreviousFile) {
  const std::string save = test::temp_path("eeprom-killed.sav");
  ASSERT_EQ(test::run_cli({rom("bandai159_eeprom_counter"), "--frames", "3", "--save-file", save}).code, 0);
  const std::vector<u8> before = file_bytes(save);
  const test::CliResult killed =
      test::run_cli({rom("bandai159_eeprom_counter"), "--frames", "3", "--save-file", save}, 64);
  EXPECT_EQ(killed.signal, SIGXFSZ);
  EXPECT_EQ(file_bytes(save), before);
}

// The Datach keeps the external X24C01 in the cartridge save and its own X24C02 in the Datach
// save; the fixture writes $33 to the first at $40 and $11 $22 to the second at $40.
TEST(BandaiEepromSaves, TheDatachKeepsEachEepromInItsOwnFile) {
  const std::string cartridge = test::temp_path("datach-x24c01.sav");
  const std::string datach = test::temp_path("datach-x24c02.sav");
  std::vector<u8> first(128), second(256);
  for (size_t i = 0; i < first.size(); ++i) first[i] = u8(i);
  for (size_t i = 0; i < second.size(); ++i) second[i] = u8(0x80 ^ i);
  test::write_file(cartridge, first);
  test::write_file(datach, second);
  const test::CliResult r = test::run_cli(
      {rom("bandai157_eeproms"), "--frames", "200", "--save-file", cartridge, "--datach-save-file", datach});
  ASSERT_EQ(r.code, 0) << r.err;
  first[0x40] = 0x33;
  second[0x40] = 0x11;
  second[0x41] = 0x22;
  EXPECT_EQ(file_bytes(cartridge), first);
  EXPECT_EQ(file_bytes(datach), second);

  const test::CliResult same = test::run_cli(
      {rom("bandai157_eeproms"), "--frames", "1", "--save-file", cartridge, "--datach-save-file", cartridge});
  EXPECT_EQ(same.code, 2);
  EXPECT_EQ(same.err, "cartridge and Datach saves must use different files\n");
  const test::CliResult elsewhere =
      test::run_cli({rom("bandai16_0_fcg"), "--frames", "1", "--datach-save-file", datach});
  EXPECT_EQ(elsewhere.code, 2);
  EXPECT_EQ(elsewhere.err, "save region 1 has no nonvolatile storage\n");
}

// --- Save states ------------------------------------------------------------------------------

std::string hash_lines(int frames) {
  return test::capture_text([&](std::FILE* out) {
    for (int i = 0; i < frames; ++i) {
      run_frame();
      write_hash_line(out, long(frame.frames));
    }
  });
}

// Mid-swipe and mid-transaction: the barcode, the EEPROM lines and a pending page write travel
// with the state.
TEST(BandaiSaveStates, ALoadedStateRunsOnAsTheMachineDid) {
  struct Case {
    const char* fixture;
    int frames_before;
  };
  for (const Case c : {Case{"bandai157_barcode", 3}, Case{"bandai157_eeproms", 20}, Case{"bandai159_eeprom", 20}}) {
    ASSERT_TRUE(test::start_test_rom(rom(c.fixture)));
    run_frames(c.frames_before);
    if (cart.board == 157) {
      ASSERT_TRUE(datach_swipe("4901234567894", 1000));
    }
    run_frame();
    std::vector<u8> state;
    char error[160] = "";
    ASSERT_TRUE(save_state_to_memory(state, error)) << error;
    const std::string after = hash_lines(6);
    ASSERT_TRUE(load_state_from_memory(state.data(), state.size(), error)) << error;
    EXPECT_EQ(hash_lines(6), after) << c.fixture;
  }
}

}  // namespace
}  // namespace tw
