#pragma once
// A powered-on console with a 16 KiB NROM cartridge of NOPs for the CPU and bus tests. Code runs from
// RAM: zero page and stack cleared, the rest NOPs. The vectors point into the cartridge: NMI $9000,
// reset $8000, IRQ/BRK $A000.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "cart/cart_image.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "tests/test_support.h"

namespace tw::test {

constexpr u16 kNmiHandler = 0x9000;
constexpr u16 kResetHandler = 0x8000;
constexpr u16 kIrqHandler = 0xA000;
constexpr u16 kCodeStart = 0x0300;

class BusMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<u8> image = make_ines_image(0, 1, 1);
    const size_t vectors = 16 + 0x3FFA;
    const u16 targets[] = {kNmiHandler, kResetHandler, kIrqHandler};
    for (size_t i = 0; i < 3; ++i) {
      image[vectors + 2 * i] = u8(targets[i]);
      image[vectors + 2 * i + 1] = u8(targets[i] >> 8);
    }
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    set_region(kNtsc);
    power_on(0);
    request_reset();
    cpu.reset_pending = cpu.reset_due = 0;
    std::memset(hw.ram, 0, 0x200);
    std::memset(hw.ram + 0x200, 0xEA, sizeof hw.ram - 0x200);
    cpu.pc = kCodeStart;
    cpu.s = 0xFD;
    cpu.i = 1;
  }

  void TearDown() override {
    set_bus_cycle_observer(nullptr);
    cycles_seen().clear();
    after_cycle() = nullptr;
    isolated = {};
    set_zapper_port(0);
    set_region(kNtsc);
  }

  static void place(u16 address, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) hw.ram[address++ & 0x7FF] = b;
  }

  // Records every bus cycle from now on; `after_cycle` runs after each one with its index. It may
  // edit the machine from outside the bus engine, so the units catch up first.
  static void start_recording() {
    cycles_seen().clear();
    set_bus_cycle_observer([](const BusCycleRecord& r) {
      cycles_seen().push_back(r);
      if (!after_cycle()) return;
      catch_up_units();
      after_cycle()(cycles_seen().size());
    });
  }

  static std::vector<BusCycleRecord>& cycles_seen() {
    static std::vector<BusCycleRecord> seen;
    return seen;
  }

  static std::function<void(size_t)>& after_cycle() {
    static std::function<void(size_t)> hook;
    return hook;
  }

  static size_t dma_cycles() {
    size_t n = 0;
    for (const BusCycleRecord& r : cycles_seen()) n += r.dma;
    return n;
  }

  // Holds the CPU's IRQ line through the DMC interrupt flag.
  static void assert_irq(bool on) { apu.dmc_irq = on; }
};

}  // namespace tw::test
