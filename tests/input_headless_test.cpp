// Scripted input and the harnesses through the real program: set-up failures, what reaches the
// controller ports, and the lines they add to the summary.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// Once per frame, after the vertical blank begins, reads both controller ports into RAM $10 and $11
// (the first bit read ends in bit 7); the bytes are complete whenever a frame ends.
const std::vector<u8> kPortReader = {
    0x2C, 0x02, 0x20, 0x10, 0xFB,  // wait for the vertical blank
    0xA9, 0x01, 0x8D, 0x16, 0x40,  // strobe
    0xA9, 0x00, 0x8D, 0x16, 0x40, 0xA2, 0x08, 0xAD, 0x16, 0x40, 0x4A,
    0x26, 0x10, 0xCA, 0xD0, 0xF7,                                      // 8 x: $4016 bit 0 into $10
    0xA2, 0x08, 0xAD, 0x17, 0x40, 0x4A, 0x26, 0x11, 0xCA, 0xD0, 0xF7,  // 8 x: $4017 bit 0 into $11
    0x4C, 0x00, 0xC0,
};

// Paints the screen white, then ANDs every $4017 read into RAM $13: bit 3 ends up 0 once the Zapper
// on port 2 has seen light, bit 4 stays 1 only while the trigger is held throughout.
const std::vector<u8> kLightMeter = {
    0x2C, 0x02, 0x20, 0x10, 0xFB,  // two vertical blanks: the picture unit takes writes from then on
    0x2C, 0x02, 0x20, 0x10, 0xFB, 0xA9, 0xFF, 0x85, 0x13, 0xA9, 0x3F, 0x8D,
    0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20,  // backdrop colour: white
    0xA9, 0x30, 0x8D, 0x07, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x06,
    0x20, 0xAD, 0x17, 0x40, 0x25, 0x13, 0x85, 0x13, 0x4C, 0x25, 0xC0,
};

std::string write_text(const std::string& name, const std::string& text) {
  const std::string path = temp_path(name);
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  return path;
}

const std::string& port_reader_image() {
  static const std::string path = [] {
    const std::string p = temp_path("port-reader.nes");
    write_file(p, make_ines_image(0, 1, 1, kPortReader));
    return p;
  }();
  return path;
}

// The RAM bytes at `offset` and `offset` + 1 in a memory dump.
std::pair<int, int> dumped_ram_pair(const std::string& dump, int offset) {
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("ram 0000:", 0) != 0) continue;
    std::istringstream bytes(line.substr(9));
    std::vector<int> values;
    for (std::string hex; bytes >> hex;) values.push_back(std::stoi(hex, nullptr, 16));
    return {values.at(size_t(offset)), values.at(size_t(offset) + 1)};
  }
  return {-1, -1};
}

TEST(HeadlessInput, ScriptBytesReachBothControllerPorts) {
  const std::string script = write_text("ports.txt", "# both ports\n1 1:A+START\n1 2:b\n");
  const std::string dump = temp_path("ports.mem");
  const CliResult r =
      run_cli({port_reader_image(), "--frames", "4", "--input", script, "--mem-frame", "3", "--mem-out", dump});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("input: 2 steps, 0 disk events from " + script + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(dumped_ram_pair(read_text_file(dump), 0x10), std::make_pair(0x90, 0x40));
}

TEST(HeadlessInput, SetUpFailuresEndWithExitTwo) {
  const std::string good_zapper = write_text("zapper-good.txt", "0 10 10 0\n");
  const std::string bad_zapper = write_text("zapper-bad.txt", "0 10 10 0\n5 10 10 1 extra\n");
  const std::string bad_disk = write_text("bad-disk.txt", "5 DISK_SPIN\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--zapper-input", good_zapper}, "--zapper-input needs a Zapper port\n"},
      {{"--zapper-port", "0", "--zapper-input", good_zapper}, "--zapper-input needs a Zapper port\n"},
      {{"--zapper-port", "2", "--zapper-input", bad_zapper},
       bad_zapper + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n"},
      {{"--zapper-port", "1", "--zapper-input", "/nonexistent/z.txt"}, "cannot read Zapper input /nonexistent/z.txt\n"},
      {{"--input", "/nonexistent/in.txt"}, "cannot read /nonexistent/in.txt\n"},
      {{"--input", bad_disk}, bad_disk + ": bad disk command: DISK_SPIN\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {port_reader_image(), "--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
  }
  const CliResult ok =
      run_cli({port_reader_image(), "--frames", "1", "--zapper-port", "2", "--zapper-input", good_zapper});
  EXPECT_EQ(ok.code, 0) << ok.err;
}

TEST(HeadlessInput, ZapperSeesTheWhiteScreenWhereItAims) {
  const std::string image = temp_path("light-meter.nes");
  write_file(image, make_ines_image(0, 1, 1, kLightMeter));
  const struct {
    std::string schedule;
    int port_bits;  // bits 3 and 4 of RAM $13
  } cases[] = {{"0 128 120 0\n", 0x00}, {"0 300 10 1\n", 0x18}};
  for (const auto& c : cases) {
    const std::string schedule = write_text("aim.txt", c.schedule);
    const std::string dump = temp_path("light.mem");
    const CliResult r = run_cli({image, "--frames", "10", "--zapper-port", "2", "--zapper-input", schedule,
                                 "--mem-frame", "9", "--mem-out", dump});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dumped_ram_pair(read_text_file(dump), 0x13).first & 0x18, c.port_bits) << c.schedule;
  }
}

TEST(HeadlessInput, HarnessesOnAForeignCartridgeEndAndReport) {
  const CliResult spam = run_cli({port_reader_image(), "--frames", "3", "--spam", "2", "5"});
  ASSERT_EQ(spam.code, 0) << spam.err;
  EXPECT_NE(spam.out.find("spam: 0 results, 0 passed, 0 failed\nmode=native frames=3 "), std::string::npos) << spam.out;

  const CliResult acccoin = run_cli({port_reader_image(), "--frames", "3", "--acccoin"});
  ASSERT_EQ(acccoin.code, 0) << acccoin.err;
  EXPECT_NE(acccoin.out.find("mode=native frames=3 "), std::string::npos) << acccoin.out;
  EXPECT_EQ(acccoin.out.find("TIMEOUT"), std::string::npos);
  EXPECT_NE(acccoin.out.find("AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n"), std::string::npos);
}

TEST(HeadlessInput, AccuracyCoinRunWhoseProgramNeverBootsTimesOut) {
  const CliResult r = run_cli({port_reader_image(), "--acccoin", "--ram-init", "zeros"});
  ASSERT_EQ(r.code, 0) << r.err;  // a cartridge without the test tables has no test that failed
  EXPECT_NE(r.out.find("mode=native frames=3601 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" TIMEOUT\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tw::test
