// The controller ports behind $4016/$4017: open-bus bits, the delayed shift, the strobe and the
// Zapper.
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

class BusControllerPorts : public BusMachineTest {
 protected:
  // Latches the buttons the way a game does: strobe high across a get cycle, then low.
  static void strobe_buttons(u8 buttons) {
    apu.buttons[0] = buttons;
    write_cycle(0x4016, 1, 0);
    idle(2);
    write_cycle(0x4016, 0, 0);
  }
  static void idle(int cycles) {
    for (int i = 0; i < cycles; ++i) read_cycle(0x0000, 0);
  }
  static u8 read_port_bit() { return read_cycle(0x4016, 0) & 1; }
};

TEST_F(BusControllerPorts, ReadKeepsOpenBusBitsFiveToSeven) {
  place(kCodeStart, {0xAD, 0x16, 0x40, 0xAD, 0x16, 0x40});  // LDA $4016 twice
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x40) << "bits 5-7 from the operand's high byte, bit 0 from an empty port";
  strobe_buttons(0x80);
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x41);
}

TEST_F(BusControllerPorts, ReadsOnConsecutiveCyclesShiftOnce) {
  strobe_buttons(0xA0);
  EXPECT_EQ(read_port_bit(), 1);
  EXPECT_EQ(read_port_bit(), 1) << "the shift lands two cycles after a read";
  idle(2);
  EXPECT_EQ(read_port_bit(), 0);
  idle(2);
  EXPECT_EQ(read_port_bit(), 1);
}

TEST_F(BusControllerPorts, AfterEightBitsThePortReturnsOnes) {
  strobe_buttons(0x00);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(read_port_bit(), 0) << i;
    idle(2);
  }
  EXPECT_EQ(read_port_bit(), 1);
}

TEST_F(BusControllerPorts, HeldStrobeFollowsTheAButton) {
  apu.buttons[0] = 0x80;
  write_cycle(0x4016, 1, 0);
  idle(2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_port_bit(), 1);
  apu.buttons[0] = 0x7F;
  idle(2);
  EXPECT_EQ(read_port_bit(), 0) << "reloaded on the next get cycle";
}

TEST_F(BusControllerPorts, ZapperReportsLightAndTrigger) {
  ASSERT_TRUE(set_zapper_port(2));
  zapper.trigger = 1;
  EXPECT_EQ(read_cycle(0x4017, 0) & 0x1F, 0x18) << "no light: bit 3 set; trigger: bit 4";
  zapper.light_until = zapper.dot_clock + 1000;
  EXPECT_EQ(read_cycle(0x4017, 0) & 0x1F, 0x10);
}

// While the CPU is halted on its read of $4016, the DMC fetch from $C016 reads port 0 too: the byte
// fetched is the port bit with the cartridge byte's ($EA) bits 5-7.
TEST_F(BusControllerPorts, DmcFetchDuringAPortReadAlsoReadsThePort) {
  strobe_buttons(0x80);
  place(kCodeStart, {0xAD, 0x16, 0x40});  // LDA $4016
  start_recording();
  after_cycle() = [](size_t n) {
    if (n != 3) return;
    apu.dmc_dma = apu.dmc_dma_halt = apu.dmc_playing = 1;
    apu.dmc_addr = 0xC016;
    apu.dmc_bytes = 1;
  };
  execute_instruction();
  EXPECT_GE(dma_cycles(), 3u);
  EXPECT_EQ(apu.dmc_buffer, 0xE1);
  EXPECT_EQ(cpu.a, 0xE1) << "the repeated reads kept restarting the shift delay";
  idle(2);
  EXPECT_EQ(read_port_bit(), 0);
}

}  // namespace
}  // namespace tw::test
