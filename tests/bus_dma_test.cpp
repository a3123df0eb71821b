// The DMA take-over of the bus: sprite DMA length by put/get phase, DMC fetches on their own and
// inside a sprite DMA, and the internal registers seen by a DMA while the CPU is halted on $4016.
#include "machine/dma.h"
#include "ppu/ppu.h"
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

class BusDma : public BusMachineTest {
 protected:
  static void fill_page_two(u8 base) {
    for (int i = 0; i < 256; ++i) hw.ram[0x200 + i] = u8(base + i);
  }
  // OAM keeps only bits 0-1 and 5-7 of attribute bytes.
  static u8 oam_byte(u8 value, int index) { return (index & 3) == 2 ? value & 0xE3 : value; }
  static void start_dmc_fetch() {
    apu.dmc_dma = apu.dmc_dma_halt = apu.dmc_playing = 1;
    apu.dmc_bytes = 5;
  }
};

struct PhaseCase {
  u8 first_cycle_put;
  size_t dma_cycles;
};

class BusOamDmaLength : public BusDma, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(BusOamDmaLength, DependsOnThePhaseOfItsFirstCycle) {
  fill_page_two(0x40);
  place(kCodeStart, {0x8D, 0x14, 0x40});  // STA $4014; then a NOP
  cpu.a = 0x02;
  execute_instruction();
  apu.put = GetParam().first_cycle_put;
  start_recording();
  execute_instruction();
  EXPECT_EQ(dma_cycles(), GetParam().dma_cycles);
  EXPECT_EQ(cycles_seen().size(), GetParam().dma_cycles + 2) << "then the NOP's own two cycles";
  EXPECT_EQ(cycles_seen().back().kind, kCycleRead);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(oam[i], oam_byte(u8(0x40 + i), i)) << i;
  EXPECT_FALSE(apu.oam_dma);
}

INSTANTIATE_TEST_SUITE_P(Phases, BusOamDmaLength, ::testing::Values(PhaseCase{1, 513}, PhaseCase{0, 514}));

// The audio unit stands still during extra scanlines, so the cycle count's parity decides put and get.
TEST_P(BusOamDmaLength, DuringAnExtraScanlineFollowsTheCycleParity) {
  fill_page_two(0x40);
  place(kCodeStart, {0x8D, 0x14, 0x40});
  cpu.a = 0x02;
  execute_instruction();
  extra.scanlines = 1;
  extra.active = 1;
  apu.put = !GetParam().first_cycle_put;
  if ((hw.cycles & 1) != GetParam().first_cycle_put) ++hw.cycles;
  start_recording();
  execute_instruction();
  extra = {};
  EXPECT_EQ(dma_cycles(), GetParam().dma_cycles);
}

TEST_F(BusDma, PalWaitsForTheNextOpcodeFetch) {
  ASSERT_TRUE(set_region(kPal));
  power_on(0);
  place(kCodeStart, {0xA5, 0x10, 0xEA});  // LDA $10; NOP
  start_recording();
  after_cycle() = [](size_t n) {
    if (n == 1) start_dmc_fetch();
  };
  execute_instruction();
  EXPECT_EQ(dma_cycles(), 0u);
  EXPECT_EQ(cycles_seen().size(), 3u);
  execute_instruction();
  EXPECT_GE(dma_cycles(), 3u);
  EXPECT_TRUE(cycles_seen()[3].dma);
}

TEST_F(BusDma, WritesAreNeverDelayed) {
  place(kCodeStart, {0x8D, 0x14, 0x40, 0x85, 0x10});  // STA $4014; STA $10
  cpu.a = 0x02;
  execute_instruction();
  start_recording();
  execute_instruction();
  ASSERT_FALSE(cycles_seen().empty());
  EXPECT_TRUE(cycles_seen().front().dma) << "the opcode fetch is a read";
  EXPECT_FALSE(cycles_seen().back().dma);
  EXPECT_EQ(cycles_seen().back().kind, kCycleWrite);
}

struct DmcCase {
  u8 first_cycle_put;
  size_t dma_cycles;
};

class BusDmcDmaLength : public BusDma, public ::testing::WithParamInterface<DmcCase> {};

TEST_P(BusDmcDmaLength, HaltAlignmentAndFetch) {
  apu.put = GetParam().first_cycle_put;
  start_dmc_fetch();
  apu.dmc_addr = 0xC100;
  start_recording();
  read_cycle(0x0000, 0);
  EXPECT_EQ(dma_cycles(), GetParam().dma_cycles);
  EXPECT_EQ(apu.dmc_have_buffer, 1);
  EXPECT_EQ(apu.dmc_buffer, 0xEA);
  EXPECT_EQ(apu.dmc_addr, 0xC101);
  EXPECT_EQ(apu.dmc_bytes, 4);
  EXPECT_EQ(apu.dmc_dma, 0);
  const BusCycleRecord& fetch = cycles_seen()[GetParam().dma_cycles - 1];
  EXPECT_EQ(fetch.address, 0xC100);
  EXPECT_FALSE(fetch.halt);
  EXPECT_TRUE(cycles_seen().front().halt);
}

INSTANTIATE_TEST_SUITE_P(Phases, BusDmcDmaLength, ::testing::Values(DmcCase{0, 3}, DmcCase{1, 4}));

TEST_F(BusDma, LastDmcByteRaisesTheInterruptOrLoops) {
  apu.dmc_irq_enable = 1;
  start_dmc_fetch();
  apu.dmc_bytes = 1;
  read_cycle(0x0000, 0);
  EXPECT_EQ(apu.dmc_playing, 0);
  EXPECT_EQ(apu.dmc_irq, 1);

  apu.dmc_loop = 1;
  apu.dmc_sample_addr = 0xC400;
  apu.dmc_sample_len = 17;
  start_dmc_fetch();
  apu.dmc_bytes = 1;
  apu.dmc_addr = 0xFFFF;
  read_cycle(0x0000, 0);
  EXPECT_EQ(apu.dmc_addr, 0xC400);
  EXPECT_EQ(apu.dmc_bytes, 17);
}

TEST_F(BusDma, DmcFetchInsideSpriteDmaCostsOneGetPutPair) {
  fill_page_two(0x10);
  place(kCodeStart, {0x8D, 0x14, 0x40});
  cpu.a = 0x02;
  execute_instruction();
  apu.put = 1;
  start_recording();
  after_cycle() = [](size_t n) {
    if (n == 100) start_dmc_fetch();
  };
  execute_instruction();
  EXPECT_EQ(dma_cycles(), 513u + 2u);
  EXPECT_EQ(apu.dmc_have_buffer, 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(oam[i], oam_byte(u8(0x10 + i), i)) << i;
}

// Halted on its read of $4016, the CPU still addresses $4000-$401F: a sprite DMA byte read from
// $0215 comes from the audio status register, while $0216 and $0217 keep the RAM byte on the bus.
TEST_F(BusDma, SpriteDmaWhileHaltedOnThePortRead) {
  fill_page_two(0x80);
  apu.len[0] = 1;
  apu.len[10] = 1;
  place(kCodeStart, {0xAD, 0x16, 0x40});  // LDA $4016
  start_recording();
  after_cycle() = [](size_t n) {
    if (n == 3) start_oam_dma(0x02);
  };
  execute_instruction();
  EXPECT_EQ(oam[0x14], 0x94);
  EXPECT_EQ(oam[0x15], 0x05);
  EXPECT_EQ(oam[0x16], oam_byte(0x96, 0x16));
  EXPECT_EQ(oam[0x17], 0x97);
}

}  // namespace
}  // namespace tw::test
