// The cartridge sound units register by register: the behaviours a steady note does not show, the
// state they keep, and a VRC7 save state that resumes the FM core where it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart/boards/vrc7_fm.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "run/memory_hash.h"
#include "tests/board_test_image.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Each call advances the cartridge's per-CPU-cycle hook once, so every duration in these tests is
// counted in CPU cycles.
void run_cycles(u32 n) {
  for (u32 i = 0; i < n; ++i) cart_cpu_cycle();
}

// --- VRC6 ----------------------------------------------------------------------------------------

TEST(Vrc6Audio, HaltFreezesEveryTimerAndDisablingRestartsTheStep) {
  load({.mapper = 24});
  // From ControlShiftsThePeriods, the second register holds the low period byte and the third
  // register's low nibble the high bits, with 0x80 as the enable. So the first pulse and the saw
  // both run with period 0x010.
  write_all({{0x9000, 0x7F}, {0x9001, 0x10}, {0x9002, 0x80}, {0xB000, 0x08}, {0xB001, 0x10}, {0xB002, 0x80}});
  run_cycles(100);
  const Vrc6AudioState running = cart.regs.vrc6_audio;
  // Guards that the first pulse really stepped before the halt, so an unchanged step afterwards
  // shows a freeze and not an idle channel.
  EXPECT_NE(running.step[0], 15);
  // Bit 0 of $9003 halts the unit. Over the next 100 cycles no channel's timer or step may move.
  cart_write(0x9003, 0x01);
  run_cycles(100);
  for (u32 c = 0; c < 3; ++c) {
    EXPECT_EQ(cart.regs.vrc6_audio.timer[c], running.timer[c]) << c;
    EXPECT_EQ(cart.regs.vrc6_audio.step[c], running.step[c]) << c;
  }
  // Clearing the enable bits restarts the steps: the pulse goes back to step 15, the saw to step 0
  // and its accumulator to 0.
  cart_write(0x9002, 0x00);
  cart_write(0xB002, 0x00);
  EXPECT_EQ(cart.regs.vrc6_audio.step[0], 15);
  EXPECT_EQ(cart.regs.vrc6_audio.step[2], 0);
  EXPECT_EQ(cart.regs.vrc6_audio.accumulator, 0);
}

TEST(Vrc6Audio, ControlShiftsThePeriods) {
  struct Case {
    u8 control;
    u16 reload;
  };
  // Each control value shifts the period right. Traced with 0x234: control 2 gives 0x234 >> 4 =
  // 0x23, and control 4 gives 0x234 >> 8 = 0x2. Control 6 matches 4, so the 8-bit shift wins.
  for (const Case c : {Case{0, 0x234}, Case{2, 0x23}, Case{4, 0x2}, Case{6, 0x2}}) {
    load({.mapper = 24});
    // Control goes in before the period so the shift already applies at the first reload. 0x34 and
    // the low nibble of 0x82 form 0x234.
    write_all({{0x9003, c.control}, {0x9001, 0x34}, {0x9002, 0x82}});
    cart_cpu_cycle();  // the timer was 0: it reloads
    EXPECT_EQ(cart.regs.vrc6_audio.timer[0], c.reload) << int(c.control);
  }
}

// --- VRC7 ----------------------------------------------------------------------------------------

void vrc7_register(u8 address, u8 value) {
  // The register number goes to the $9010 latch, then the data to $9030. Both writes are needed
  // for each register.
  cart_write(0x9010, address);
  cart_write(0x9030, value);
}

TEST(Vrc7Audio, OnlyTheChipsRegistersTakeWrites) {
  load({.mapper = 85});
  // Present registers are 0x00-0x07, 0x0F, 0x10-0x15, 0x20-0x25 and 0x30-0x35. The absent list
  // probes the gaps on either side of each run.
  const u8 present[] = {0x00, 0x07, 0x0F, 0x10, 0x15, 0x20, 0x25, 0x30, 0x35};
  const u8 absent[] = {0x08, 0x0E, 0x16, 0x1F, 0x26, 0x36, 0x3F};
  for (u8 a : present) vrc7_register(a, 0x5A);
  for (u8 a : absent) vrc7_register(a, 0x5A);
  for (u8 a : present) EXPECT_EQ(cart.regs.vrc7_audio.reg[a], 0x5A) << int(a);
  for (u8 a : absent) EXPECT_EQ(cart.regs.vrc7_audio.reg[a], 0) << int(a);
  // The latch still takes an address with no register behind it: the last selection, 0x3F, stays.
  EXPECT_EQ(cart.regs.vrc7_audio.address, 0x3F);
}

// The fixture's sine: a user instrument with a silent modulator, keyed on at block 4.
void play_sine() {
  const u8 patch[8] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F};
  // The eight patch bytes go in order to registers 0 through 7.
  for (u8 r = 0; r < 8; ++r) vrc7_register(r, patch[r]);
  vrc7_register(0x10, 0x22);
  // Register 0x20 is written last, after the patch and the low frequency byte are in place.
  vrc7_register(0x20, 0x19);
}

// Returns at the first cycle with non-zero output. False means the output stayed 0 for the whole
// window.
bool sounds_within(u32 cycles) {
  for (u32 i = 0; i < cycles; ++i) {
    cart_cpu_cycle();
    if (cart.regs.vrc7_audio.output != 0) return true;
  }
  return false;
}

TEST(Vrc7Audio, SoundResetClearsTheRegistersAndMutesWhileSet) {
  load({.mapper = 85});
  play_sine();
  EXPECT_TRUE(sounds_within(2000));
  // Sound reset is bit 6 of $E000. Setting it clears the registers and zeroes the output at once.
  cart_write(0xE000, 0x40);
  EXPECT_EQ(cart.regs.vrc7_audio.reg[0x20], 0);
  EXPECT_EQ(cart.regs.vrc7_audio.output, 0);
  play_sine();
  EXPECT_FALSE(sounds_within(2000));
  cart_write(0xE000, 0x00);
  EXPECT_FALSE(sounds_within(2000)) << "the chip took no sound writes while held in reset";
  // 0x20 is the address left by the play_sine before the reset: the reset cleared the registers
  // but not the latch.
  EXPECT_EQ(cart.regs.vrc7_audio.address, 0x20) << "nor did its address latch move";
  play_sine();
  EXPECT_TRUE(sounds_within(2000));
  vrc7_register(0x0F, 0x04);  // the test register's mute, from the next sample on
  // The 40 cycles let the current sample finish, so the mute applies before listening starts.
  run_cycles(40);
  EXPECT_FALSE(sounds_within(2000));
}

TEST(Vrc7Audio, SubmapperOneHasNoSound) {
  load({.mapper = 85, .submapper = 1});
  cart_write(0x9008, 0x20);  // A3 is the register line on this wiring
  // This writes 0x19 to register 0x20 as play_sine does. Even so, neither the phase nor the output
  // moves in 2000 cycles.
  cart_write(0x9028, 0x19);
  run_cycles(2000);
  EXPECT_EQ(cart.regs.vrc7_audio.phase, 0u);
  EXPECT_EQ(cart.regs.vrc7_audio.output, 0);
}

// --- Sunsoft 5B -------------------------------------------------------------------------------------

void ay_register(u8 address, u8 value) {
  // $C000 selects the register and $E000 takes its value.
  cart_write(0xC000, address);
  cart_write(0xE000, value);
}

TEST(Sunsoft5bAudio, ContinueAttackAlternateMakesATriangle) {
  load({.mapper = 69});
  ay_register(11, 1);  // one envelope step per 16 CPU cycles
  ay_register(12, 0);
  ay_register(13, 0x0E);
  std::vector<u8> levels;
  // One sample per 16 cycles, so each entry is one envelope step.
  for (u32 step = 0; step < 130; ++step) {
    run_cycles(16);
    levels.push_back(cart.regs.fme7.env);
  }
  // Up from 0 to 31, a step held at each end, then down to 0 and up again.
  EXPECT_EQ(levels[30], 31);
  // Each end value shows in two consecutive samples: 31 at 30 and 31, then 0 at 62 and 63.
  EXPECT_EQ(levels[31], 31);
  EXPECT_EQ(levels[32], 30);
  EXPECT_EQ(levels[62], 0);
  EXPECT_EQ(levels[63], 0);
  EXPECT_EQ(levels[64], 1);
  // With hold clear the envelope keeps cycling rather than stopping at an end.
  EXPECT_EQ(cart.regs.fme7.hold, 0);
}

// --- Namco 163 --------------------------------------------------------------------------------------

void n163_sound_ram(u8 address, u8 value) {
  // $F800 sets the sound RAM address and $4800 stores the byte there.
  cart_write(0xF800, address);
  cart_write(0x4800, value);
}

u8 cursor_after_updates(u32 updates) {
  // One channel update takes 15 CPU cycles.
  run_cycles(15 * updates);
  return cart.regs.namco163.channel_cursor;
}

TEST(Namco163Audio, CursorVisitsTheActiveChannelsAndSurvivesAFallingCount) {
  load({.mapper = 19, .chr_8k = 16});
  n163_sound_ram(0x7F, 0x30);  // four channels: 7 down to 4
  std::vector<u8> visited;
  for (int i = 0; i < 8; ++i) visited.push_back(cursor_after_updates(1));
  // The cursor starts at 7, so the first update already shows 6. It counts down to the lowest
  // active channel and wraps back to 7.
  EXPECT_EQ(visited, (std::vector<u8>{6, 5, 4, 7, 6, 5, 4, 7}));
  // The eight updates above end at 7. Three more give 6, 5, 4.
  cursor_after_updates(3);  // at channel 4
  ASSERT_EQ(cart.regs.namco163.channel_cursor, 4);
  n163_sound_ram(0x7F, 0x10);  // two channels: 7 and 6; the cursor already lies below them
  // With the cursor below the new lowest channel, the next update must wrap to 7 instead of going
  // on to 3.
  EXPECT_EQ(cursor_after_updates(1), 7);
  EXPECT_EQ(cursor_after_updates(1), 6);
  EXPECT_EQ(cursor_after_updates(1), 7);
}

TEST(Namco163Audio, SilencedByE000Bit6) {
  load({.mapper = 19, .chr_8k = 16});
  n163_sound_ram(0x78, 0xFF);  // channel 7 runs fast at full volume over a non-zero wave
  n163_sound_ram(0x7C, 0xE3);
  n163_sound_ram(0x7F, 0x0F);
  n163_sound_ram(0x00, 0xFF);
  cart_write(0xE000, 0x40);
  run_cycles(150);
  // Bit 6 of $E000 holds the mixed output at 0 even though channel 7 keeps running.
  EXPECT_EQ(cart.regs.namco163.sound_output, 0);
  cart_write(0xE000, 0x00);
  run_cycles(150);
  EXPECT_NE(cart.regs.namco163.sound_output, 0);
}

// --- MMC5 -------------------------------------------------------------------------------------------

TEST(Mmc5Audio, LengthCountersFollowTheEnables) {
  load({.mapper = 5});
  u8 status = 0;
  // With $5015 still 0 the length load is ignored. cart_read returns true when the board answers
  // the address.
  cart_write(0x5003, 0x08);  // disabled: no length loaded
  ASSERT_TRUE(cart_read(0x5015, status));
  EXPECT_EQ(status, 0);
  cart_write(0x5015, 0x03);
  // The length index comes from bits 7-3 of the write. 0x08 gives index 1, a length of 254, and
  // 0x18 gives index 3, a length of 2.
  cart_write(0x5003, 0x08);  // index 1: 254
  cart_write(0x5007, 0x18);  // index 3: 2
  EXPECT_EQ(cart.regs.mmc5.pulse_length[0], 254);
  cart_read(0x5015, status);
  EXPECT_EQ(status, 3);
  // 7457 cycles per frame clock: two clocks take pulse 2's length from 2 to 0 and clear status bit
  // 1. Pulse 1, at 252, stays set.
  run_cycles(2 * 7457);  // two frame clocks end pulse 2
  cart_read(0x5015, status);
  EXPECT_EQ(status, 1);
  cart_write(0x5015, 0x00);
  // Clearing the enable zeroes the length counter at once, not at the next frame clock.
  EXPECT_EQ(cart.regs.mmc5.pulse_length[0], 0);
}

// --- A VRC7 save state --------------------------------------------------------------------------

std::string hash_lines(int frames) {
  // Runs the given number of frames, writing one hash line per frame tagged with the frame
  // counter, and returns the text.
  return capture_text([&](std::FILE* out) {
    for (int i = 0; i < frames; ++i) {
      run_frame();
      write_hash_line(out, long(frame.frames));
    }
  });
}

TEST(Vrc7Audio, SaveStateResumesTheFmCore) {
  std::ifstream in(std::string(TARNOWICK_ROM_DIR) + "/audio_vrc7_sine.nes", std::ios::binary);
  const std::vector<u8> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  ASSERT_TRUE(set_region(kNtsc));
  power_on(0);
  prepare_frames();
  for (int i = 0; i < 5; ++i) run_frame();
  // Checks the carrier envelope is off 127 before the state is taken.
  ASSERT_NE(vrc7_core.op_env[1], 127);  // the carrier sounds
  std::vector<u8> state;
  char error[160] = "";
  ASSERT_TRUE(save_state_to_memory(state, error)) << error;
  // The uninterrupted run continues for five frames straight from the saved point.
  const std::string uninterrupted = hash_lines(5);
  // Resetting the FM core first means a matching hash proves the load restored the core, not
  // leftover values.
  vrc7_fm_reset();
  ASSERT_TRUE(load_state_from_memory(state.data(), state.size(), error)) << error;
  // Loading rewinds to the saved point, so the next five frames must hash the same.
  EXPECT_EQ(hash_lines(5), uninterrupted);
}

}  // namespace
}  // namespace tw::test
