// The console's reset button: the CPU's reset sequence with its registers kept and nothing
// written, the reset line of the audio and picture units, and the presses an input script and
// --reset-at schedule.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "run/frame_loop.h"
#include "run/input_script.h"
#include "run/reset_schedule.h"
#include "tests/test_support.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

// A JMP $C000 loop, past its power-on reset.
void start_looping_console() {
  // The program of this image is the JMP $C000 loop named above; running one frame after power-on
  // takes the CPU past its power-on reset, so the later press is the only reset a test looks at.
  const std::vector<u8> image = make_ines_image(0, 1, 1);
  ASSERT_TRUE(load_cartridge(image.data(), image.size()));
  ASSERT_TRUE(set_region(kNtsc));
  power_on(0);
  prepare_frames();
  run_frame();
}

TEST(ResetButton, CpuKeepsItsRegistersAndWritesNothing) {
  start_looping_console();
  cpu.a = 0x12;
  cpu.x = 0x34;
  cpu.y = 0x56;
  // S starts at $F0 so the three stack cycles of the reset sequence are easy to see: $F0 - 3 =
  // $ED.
  cpu.s = 0xF0;
  cpu.c = cpu.d = 1;
  cpu.i = 0;
  // A jammed CPU is set here to show that the press releases it.
  cpu.jammed = 1;
  // These are the three bytes at and below $01F0 that the stack cycles would overwrite if they
  // wrote; they must still hold their values afterwards.
  hw.ram[0x1F0] = 0xA1;
  hw.ram[0x1EF] = 0xA2;
  hw.ram[0x1EE] = 0xA3;
  hw.ram[0x300] = 0x77;
  press_reset_button();
  // The press only requests the reset; the sequence itself runs inside this frame.
  run_frame();
  EXPECT_EQ(cpu.jammed, 0);
  EXPECT_EQ(cpu.a, 0x12);
  EXPECT_EQ(cpu.x, 0x34);
  EXPECT_EQ(cpu.y, 0x56);
  EXPECT_EQ(cpu.s, 0xED) << "three stack cycles, no writes";
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.d, 1);
  EXPECT_EQ(hw.ram[0x1F0], 0xA1);
  EXPECT_EQ(hw.ram[0x1EF], 0xA2);
  EXPECT_EQ(hw.ram[0x1EE], 0xA3);
  EXPECT_EQ(hw.ram[0x300], 0x77);
  // After the reset vector the CPU is somewhere in the three-byte JMP at $C000-$C002.
  EXPECT_GE(cpu.pc, 0xC000);
  EXPECT_LE(cpu.pc, 0xC002);
}

TEST(ResetButton, AudioAndPictureUnitsTakeTheResetLine) {
  start_looping_console();
  apu_write(0x4017, 0x80);  // five-step mode
  apu_write(0x4015, 0x0F);
  apu_write(0x4003, 0x08);  // pulse 1 length
  apu.frame_irq = 1;
  ppu_write_register(0x2000, 0x84);
  ppu_write_register(0x2001, 0x1E);
  // A frame passes before the PPU fields are set by hand, so the register writes above have taken
  // effect (show_bg is 1) and nothing in the frame overwrites the values set next.
  run_frame();
  ppu.t = 0x1234;
  ppu.fine_x = 5;
  ppu.addr_latch = 1;
  ppu.read_buffer = 0x55;
  ppu.v = 0x2345;
  ppu.vblank = 1;
  oam[5] = 0x66;
  // Bit 0 of the status read is pulse 1's length counter, loaded by the $4003 write.
  ASSERT_NE(apu_read_status() & 0x01, 0);
  ASSERT_EQ(ppu.show_bg, 1);

  press_reset_button();
  // These checks come straight after the press, with no frame run: the audio and picture units
  // take the reset line at the press itself.
  EXPECT_EQ(apu_read_status() & 0x1F, 0) << "channels silenced";
  EXPECT_EQ(apu.frame_irq, 0);
  EXPECT_EQ(apu.five_step, 1) << "the last $4017 value is written again";
  EXPECT_EQ(ppu.nmi_enable, 0);
  EXPECT_EQ(ppu.inc32, 0);
  EXPECT_EQ(ppu.show_bg, 0);
  EXPECT_EQ(ppu.show_spr, 0);
  EXPECT_EQ(ppu.t, 0);
  EXPECT_EQ(ppu.fine_x, 0);
  EXPECT_EQ(ppu.addr_latch, 0);
  EXPECT_EQ(ppu.read_buffer, 0);
  EXPECT_EQ(ppu.v, 0x2345) << "the address is kept";
  EXPECT_EQ(ppu.vblank, 1) << "the status flags are kept";
  EXPECT_EQ(oam[5], 0x66);
}

TEST(ResetButton, ScriptLinesScheduleItAndDuePressesPressItOnce) {
  reset_schedule.clear();
  const std::string path = temp_path("reset.input");
  // The second "20 RESET" has trailing spaces and the third repeats it; both go into the schedule,
  // so duplicates are kept, while "10 A" becomes the one pad event.
  const std::string text = "10 RESET\n10 A\n20 RESET  \n20 RESET\n";
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  InputScript script;
  ASSERT_TRUE(load_input_script(path.c_str(), script));
  EXPECT_EQ(script.events.size(), 1u) << "RESET is no pad setting";
  EXPECT_EQ(reset_schedule, (std::vector<long>{10, 20, 20}));

  start_looping_console();
  // Frame 9 is before the first press at 10, so nothing is due.
  press_due_reset_button(9);
  EXPECT_EQ(cpu.reset_due, 0);
  // Frame 20 covers all three entries (10, 20, 20); they give one pending reset and all leave the
  // schedule.
  press_due_reset_button(20);
  EXPECT_EQ(cpu.reset_due, 1);
  EXPECT_TRUE(reset_schedule.empty());

  const std::string refused = temp_path("reset-refused.input");
  // A RESET line with anything after it fails the whole script.
  const std::string bad = "5 RESET A\n";
  write_file(refused, std::vector<u8>(bad.begin(), bad.end()));
  EXPECT_FALSE(load_input_script(refused.c_str(), script));
  // The schedule is shared state; clearing it keeps these entries out of later tests.
  reset_schedule.clear();
}

// The first nametable of a memory dump as text, tile numbers read as ASCII codes.
std::string screen_of_dump(const std::string& dump) {
  std::istringstream lines(dump);
  std::string line, text;
  while (std::getline(lines, line)) {
    // Only "ciram " lines are read, and reading stops once 960 characters (32 by 30 tiles) are
    // gathered; the check is made per line, so the last line read may add a few more.
    if (line.rfind("ciram ", 0) != 0 || text.size() >= 960) continue;
    std::istringstream bytes(line.substr(line.find(':') + 1));
    for (std::string byte; bytes >> byte;) text += char(std::stoi(byte, nullptr, 16));
  }
  return text;
}

TEST(ResetButton, PublicResetProgramPassesThroughTheOption) {
  const std::string dump = temp_path("registers.mem");
  // The press comes at frame 180 of 300, and memory is dumped at frame 299, after the program has
  // written its result to the screen.
  const CliResult result = run_cli({shared_test_rom("cpu_reset/registers.nes"), "--frames", "300", "--reset-at", "180",
                                    "--mem-frame", "299", "--mem-out", dump});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(screen_of_dump(read_text_file(dump)).find("Passed"), std::string::npos);

  // A value that is not a number is refused with exit code 2 and the range message.
  const CliResult refused = run_cli({shared_test_rom("cpu_reset/registers.nes"), "--reset-at", "soon"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "--reset-at: expected a whole number from 0 to 2147483647\n");
}

}  // namespace
}  // namespace tw::test
