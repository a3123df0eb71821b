// Where interrupts are polled and taken: flag-changing instructions, branches, the interrupt sequence
// itself, reset, the SH family under DMA, and the halted CPU.
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

using CpuInterrupts = BusMachineTest;

// Reads the return address an interrupt pushes with S at $FD: the high byte goes to $1FD and the
// low byte to $1FC, with P following at $1FB.
u16 pushed_return_address() { return u16(hw.ram[0x1FC] | hw.ram[0x1FD] << 8); }

TEST_F(CpuInterrupts, IrqDuringCliWaitsForTheNextInstruction) {
  place(kCodeStart, {0x58, 0xEA, 0xEA});  // CLI; NOP; NOP
  assert_irq(true);
  execute_instruction();
  EXPECT_EQ(cpu.pc, 0x0301);
  EXPECT_FALSE(cpu.irq_pending);
  execute_instruction();
  EXPECT_EQ(cpu.pc, 0x0302);
  EXPECT_TRUE(cpu.irq_pending);
  execute_instruction();
  EXPECT_EQ(cpu.pc, kIrqHandler);
  EXPECT_EQ(pushed_return_address(), 0x0302);
}

TEST_F(CpuInterrupts, IrqPolledBySeiIsTakenWithIPushedSet) {
  place(kCodeStart, {0x78, 0xEA});  // SEI; NOP
  cpu.i = 0;
  assert_irq(true);
  execute_instruction();
  execute_instruction();
  EXPECT_EQ(cpu.pc, kIrqHandler);
  EXPECT_EQ(pushed_return_address(), 0x0301);
  // Mask $34 keeps bits 5, 4 and 2. $24 has bits 5 and 2 set.
  EXPECT_EQ(hw.ram[0x1FB] & 0x34, 0x24) << "I set, B clear";
}

// irq_taken_after_branch says whether an IRQ raised after cycle 2 interrupts straight after the
// branch or one instruction later.
struct BranchCase {
  const char* name;
  u16 origin;
  u8 opcode;
  u8 zero;
  u8 offset;
  u16 target;
  bool irq_taken_after_branch;
};

class CpuBranchPoll : public BusMachineTest, public ::testing::WithParamInterface<BranchCase> {};

// The IRQ line rises after the operand read, so only a poll on a later cycle can see it.
TEST_P(CpuBranchPoll, IrqArrivingAfterTheOperand) {
  const BranchCase& c = GetParam();
  place(c.origin, {c.opcode, c.offset});
  cpu.pc = c.origin;
  cpu.i = 0;
  cpu.z = c.zero;
  start_recording();
  // The hook runs after each recorded cycle, counted from 1. Cycle 2 is the one that read the
  // offset.
  after_cycle() = [](size_t n) {
    if (n == 2) assert_irq(true);
  };
  execute_instruction();
  EXPECT_EQ(cpu.pc, c.target);
  execute_instruction();
  // Only the four-cycle page-crossing branch ($03F2 + $20 = $0412) polls after cycle 2. The
  // in-page taken branch ($0302 + $10 = $0312) and the untaken one (to $0302) let one more
  // instruction run.
  if (c.irq_taken_after_branch) {
    EXPECT_EQ(cpu.pc, kIrqHandler);
    EXPECT_EQ(pushed_return_address(), c.target);
  } else {
    EXPECT_EQ(cpu.pc, c.target + 1) << "one more instruction runs first";
    execute_instruction();
    EXPECT_EQ(cpu.pc, kIrqHandler);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuBranchPoll,
                         ::testing::Values(BranchCase{"taken_in_page", kCodeStart, 0xD0, 0, 0x10, 0x0312, false},
                                           BranchCase{"taken_across_page", 0x03F0, 0xD0, 0, 0x20, 0x0412, true},
                                           BranchCase{"not_taken", kCodeStart, 0xD0, 1, 0x10, 0x0302, false}),
                         [](const ::testing::TestParamInfo<BranchCase>& param) {
                           return std::string(param.param.name);
                         });

// Here the IRQ is raised after the opcode fetch instead. The untaken branch's poll on its operand
// cycle sees it, so it is pending when the branch ends.
TEST_F(CpuInterrupts, NotTakenBranchPollsOnItsOperand) {
  place(kCodeStart, {0xD0, 0x10});
  cpu.i = 0;
  cpu.z = 1;
  start_recording();
  after_cycle() = [](size_t n) {
    if (n == 1) assert_irq(true);
  };
  execute_instruction();
  EXPECT_TRUE(cpu.irq_pending);
  execute_instruction();
  EXPECT_EQ(cpu.pc, kIrqHandler);
}

// nmi_after_cycle is the cycle after which the NMI edge is raised. vector_target is where BRK must
// leave pc.
struct BrkCase {
  const char* name;
  size_t nmi_after_cycle;
  u16 vector_target;
};

class CpuNmiDuringBrk : public BusMachineTest, public ::testing::WithParamInterface<BrkCase> {};

TEST_P(CpuNmiDuringBrk, TakesOverOnlyUpToThePushOfP) {
  const BrkCase& c = GetParam();
  place(kCodeStart, {0x00, 0x00});
  // The hook lambda captures nothing, so it reads the cycle number through this static, which is
  // reassigned for each case.
  static size_t nmi_cycle;
  nmi_cycle = c.nmi_after_cycle;
  start_recording();
  after_cycle() = [](size_t n) {
    // BRK pushes P on its fifth cycle. An edge raised after cycle 4 turns BRK into the NMI
    // sequence. An edge raised after cycle 5 is too late and waits for the IRQ handler's first
    // instruction.
    if (n == nmi_cycle) cpu.nmi_edge = 1;
  };
  execute_instruction();
  EXPECT_EQ(cpu.pc, c.vector_target);
  EXPECT_EQ(hw.ram[0x1FB] & 0x10, 0x10) << "B is pushed by BRK whichever vector it takes";
  EXPECT_EQ(pushed_return_address(), 0x0302);
  if (c.vector_target == kNmiHandler) {
    // The hijack consumed the edge.
    EXPECT_FALSE(cpu.nmi_edge);
  } else {
    execute_instruction();
    EXPECT_EQ(cpu.pc, kIrqHandler + 1) << "the handler's first instruction runs";
    execute_instruction();
    EXPECT_EQ(cpu.pc, kNmiHandler);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuNmiDuringBrk,
                         ::testing::Values(BrkCase{"before_the_p_push", 4, kNmiHandler},
                                           BrkCase{"after_the_p_push", 5, kIrqHandler}),
                         [](const ::testing::TestParamInfo<BrkCase>& param) { return std::string(param.param.name); });

// Reset runs the seven-cycle sequence with its pushes turned into reads. The reads at $0100, $01FF
// and $01FE show S stepping down three times from $00 to $FD, and the bytes placed there survive.
TEST_F(CpuInterrupts, ResetReadsTheStackAndPushesNothing) {
  hw.ram[0x100] = 0x11;
  hw.ram[0x1FF] = 0x22;
  hw.ram[0x1FE] = 0x33;
  request_reset();
  const u64 start = hw.cycles;
  start_recording();
  // The first of the seven cycles is opened and closed by hand with no bus access.
  begin_cycle(0x0000, kCycleNone);
  end_cycle(false);
  interrupt_sequence(false);

  EXPECT_EQ(hw.cycles - start, 7u);
  EXPECT_EQ(cpu.pc, kResetHandler);
  EXPECT_EQ(cpu.s, 0xFD);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_FALSE(cpu.reset_pending);
  EXPECT_EQ(hw.ram[0x100], 0x11);
  EXPECT_EQ(hw.ram[0x1FF], 0x22);
  EXPECT_EQ(hw.ram[0x1FE], 0x33);
  // The first cycle has no access; the dummy read is at pc, which the reset request cleared to 0.
  const u16 addresses[] = {0, 0x0000, 0x0100, 0x01FF, 0x01FE, 0xFFFC, 0xFFFD};
  const u8 kinds[] = {kCycleNone, kCycleRead, kCycleRead, kCycleRead, kCycleRead, kCycleRead, kCycleRead};
  ASSERT_EQ(cycles_seen().size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(cycles_seen()[i].kind, kinds[i]) << i;
    // access must agree with kind on every cycle.
    EXPECT_EQ(cycles_seen()[i].access, kinds[i]) << i;
    if (kinds[i] != kCycleNone) {
      EXPECT_EQ(cycles_seen()[i].address, addresses[i]) << i;
    }
  }
}

// In the bus-cycle table the same SHX writes $01 to $0110. A DMC fetch before the dummy read
// leaves that address alone but stores all of X, $05.
TEST_F(CpuInterrupts, ShxAfterDmaKeepsTheWholeRegister) {
  place(kCodeStart, {0x9E, 0xF0, 0x12});  // SHX $12F0,Y
  cpu.x = 0x05;
  cpu.y = 0x20;
  start_recording();
  // A DMC fetch takes the bus just before the dummy read.
  after_cycle() = [](size_t n) {
    if (n != 3) return;
    // With one byte left, these flags start one DMC fetch.
    apu.dmc_dma = apu.dmc_dma_halt = apu.dmc_playing = 1;
    apu.dmc_bytes = 1;
  };
  execute_instruction();
  // This shows the fetch really happened, so the write check below is not vacuous.
  EXPECT_GT(dma_cycles(), 0u);
  EXPECT_EQ(hw.ram[0x110], 0x05) << "high byte $FF instead of $13; the address keeps X AND $13";
}

// Opcode $12 halts without advancing pc. After that, each execute_instruction call is a single
// read of $FFFF, and a raised NMI edge never becomes pending.
TEST_F(CpuInterrupts, HaltedCpuOnlyReadsFfffAndIgnoresNmi) {
  place(kCodeStart, {0x12});
  execute_instruction();
  EXPECT_TRUE(cpu.jammed);
  EXPECT_EQ(cpu.pc, kCodeStart);
  cpu.nmi_edge = 1;
  start_recording();
  for (int i = 0; i < 3; ++i) execute_instruction();
  ASSERT_EQ(cycles_seen().size(), 3u);
  for (const BusCycleRecord& r : cycles_seen()) {
    EXPECT_EQ(r.kind, kCycleRead);
    EXPECT_EQ(r.address, 0xFFFF);
  }
  EXPECT_EQ(cpu.pc, kCodeStart);
  EXPECT_FALSE(cpu.nmi_pending);
}

// This is the binary sum $19 + $19 = $32 with D set. A decimal sum would give $38.
TEST_F(CpuInterrupts, DecimalFlagDoesNotChangeArithmetic) {
  place(kCodeStart, {0xF8, 0x69, 0x19});  // SED; ADC #$19
  cpu.a = 0x19;
  execute_instruction();
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x32);
  EXPECT_EQ(cpu.d, 1);
}

}  // namespace
}  // namespace tw::test
