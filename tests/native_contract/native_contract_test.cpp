// The run-time's half of the native contract on a program of our own whose whole life is native
// code (the stand-in generator compiled it into this test program from the fixture's miss log):
// NMIs and frame IRQs arrive at opcode fetches inside generated functions, a looping DMC sample
// and OAM DMA take the bus from them, a routine switches the bank it runs from, and frames end
// inside the endless main loop. Every frame must leave the same machine as the interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "native/native_code.h"
#include "ppu/ppu_state.h"
#include "run/frame_loop.h"
#include "run/image_file.h"
#include "run/memory_hash.h"

namespace tw {
namespace {

constexpr int kFrames = 120;
constexpr u16 kMainLoopFirst = 0xC000, kMainLoopLast = 0xC0FF;  // the fixed bank's code
constexpr u16 kNmiCount = 0x10, kIrqCount = 0x11, kHopCount = 0x12, kBackCount = 0x13;

struct FrameEnd {
  u64 memory;
  u64 cycles;
  u16 pc;
  u8 a, x, y, s, p;
  bool operator==(const FrameEnd&) const = default;
};

struct FixtureRun {
  std::vector<FrameEnd> frames;
  CycleAccounts accounts;
  bool oam_matches_page_2;
};

FixtureRun run_fixture(bool native) {
  std::vector<u8> image;
  const std::string path = std::string(TARNOWICK_ROM_DIR) + "/contract_fixture.nes";
  EXPECT_EQ(read_image_file(path.c_str(), image), FileError::none);
  EXPECT_TRUE(load_cartridge(image.data(), image.size()));
  native_enabled = native;
  set_region(kNtsc);
  power_on(0);
  prepare_frames();
  cycle_accounts = {};
  FixtureRun run;
  for (int f = 0; f < kFrames; ++f) {
    run_frame();
    run.frames.push_back({memory_hash(), hw.cycles, cpu.pc, cpu.a, cpu.x, cpu.y, cpu.s, traced_status()});
  }
  run.accounts = cycle_accounts;
  // Attribute bytes keep only bits 0-1 and 5-7.
  run.oam_matches_page_2 = true;
  for (int i = 0; i < 256; ++i)
    run.oam_matches_page_2 &= oam[i] == (i % 4 == 2 ? hw.ram[0x200 + i] & 0xE3 : hw.ram[0x200 + i]);
  native_enabled = true;
  return run;
}

TEST(NativeContract, FixtureRunsNativelyAndMatchesTheInterpreter) {
  const FixtureRun interpreted = run_fixture(false);
  const FixtureRun native = run_fixture(true);
  ASSERT_EQ(native.frames.size(), interpreted.frames.size());
  for (size_t f = 0; f < native.frames.size(); ++f) ASSERT_EQ(native.frames[f], interpreted.frames[f]) << "frame " << f;

  // Nothing but the reset sequence ran outside native code, so every interrupt, DMA and bank switch
  // below happened under generated functions.
  EXPECT_EQ(native.accounts.interpreted_rom + native.accounts.interpreted_ram + native.accounts.interpreted_high +
                native.accounts.interpreted_io,
            0u);
  EXPECT_GT(native.accounts.native, native.frames.back().cycles - 16);
  EXPECT_GE(hw.ram[kNmiCount], kFrames - 3);
  EXPECT_GE(hw.ram[kIrqCount], kFrames - 3);
  EXPECT_GT(hw.ram[kHopCount], 200);
  EXPECT_EQ(hw.ram[kHopCount], hw.ram[kBackCount]);
  EXPECT_TRUE(apu.dmc_playing);
  EXPECT_TRUE(native.oam_matches_page_2);
}

// Frames end on the PPU's stop request while the main loop never leaves native code: the loop
// gives control back at an instruction boundary of its own code or the routine in bank 0.
TEST(NativeContract, FramesEndInsideTheEndlessNativeLoop) {
  const FixtureRun native = run_fixture(true);
  for (size_t f = 1; f < native.frames.size(); ++f) {
    const u16 pc = native.frames[f].pc;
    EXPECT_TRUE((pc >= kMainLoopFirst && pc <= kMainLoopLast) || pc < 0x8020) << "frame " << f << " pc " << pc;
    EXPECT_TRUE(is_native_entry(pc)) << "frame " << f << " pc " << pc;
  }
}

}  // namespace
}  // namespace tw
