#pragma once
// The bus cycle engine: every CPU bus cycle, whoever issues it, advances the master clock through
// the cycle, lets DMA take the bus before a read, dispatches the access over the CPU address map
// and keeps the open-bus latches.
#include "apu/apu.h"
#include "base/master_clock.h"
#include "base/types.h"
#include "machine/machine.h"

namespace tw {

enum CycleKind : u8 { kCycleNone = 0, kCycleRead = 1, kCycleWrite = 2, kCycleOpcode = 3 };

// Options of read_cycle / write_cycle.
enum CycleOption : u8 {
  kPoll = 1,      // interrupt poll on this cycle
  kPollKeep = 2,  // poll, but never clear an IRQ that is already pending
  kDone = 4,      // the instruction's last cycle
};
constexpr u8 kLastCycle = kPoll | kDone;

// Isolated calls of the mod layer run the bus without the clock.
struct IsolatedMode {
  u8 on;
  u64 cycles;
  u64 limit;            // past this many cycles the frame loop is asked to stop
  u64 hardware_writes;  // writes that reached something other than RAM or work RAM
};
extern IsolatedMode isolated;

// One bus cycle as an observer sees it: the first access of the cycle.
struct BusCycleRecord {
  u8 kind;    // cycle kind given to begin_cycle; for DMA cycles 1 (read) or 2 (write)
  u8 access;  // 0 none, 1 read, 2 write
  u16 address;
  u8 value;
  u8 data_bus;
  u8 done;
  u8 dma;   // a DMA cycle inserted before the CPU's access
  u8 halt;  // the DMA cycle was a halt read
};
using BusCycleObserver = void (*)(const BusCycleRecord&);
// Every bus cycle is reported to the observer until it is set back to null.
void set_bus_cycle_observer(BusCycleObserver observer);

namespace bus_detail {
extern u8 observed;
extern u8 cycle_kind;
void note_access(u16 address, u8 value, u8 access);
void note_cycle(bool done, bool dma);
void note_halt();
// Master ticks from `hw.tick` up to the access point; `hw.tick` is 0 afterwards.
void run_ticks_to_access();
// Tick 0, the tick that follows the access; `hw.tick` is 1 afterwards.
void run_end_tick();
void take_bus_for_dma(u8 kind);
void count_isolated_cycle();
u8 read_dispatch(u16 address);
u8 read_prg(u16 address);
}  // namespace bus_detail

inline bool dma_wants_bus() {
  return hw.cpu_reading && ((apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort)) || apu.oam_dma);
}

inline void begin_cycle(u16 address, u8 kind) {
  hw.cpu_addr = address;
  hw.cpu_reading = kind & 1;
  frame.halt_cycles = 0;
  if (isolated.on) [[unlikely]] {
    bus_detail::count_isolated_cycle();
    return;
  }
  if (bus_detail::observed) [[unlikely]]
    bus_detail::cycle_kind = kind;
  bus_detail::run_ticks_to_access();
  if (dma_wants_bus()) [[unlikely]]
    bus_detail::take_bus_for_dma(kind);
}

inline void end_cycle(bool done) {
  if (isolated.on) [[unlikely]]
    return;
  if (apu.dmc_dma && apu.implicit_abort) apu.implicit_abort = 0;
  if (bus_detail::observed) [[unlikely]]
    bus_detail::note_cycle(done, false);
  ++hw.cycles;
  // A register access may already have run this tick as part of its catch-up.
  if (hw.tick == 0) bus_detail::run_end_tick();
}

// The access of a CPU read over the address map. RAM and the cartridge's PRG windows, the bulk of all
// reads, skip the general dispatch when the internal registers are not involved.
inline u8 read(u16 address) {
  if ((hw.cpu_addr & 0xFFE0) == 0x4000) [[unlikely]]
    return bus_detail::read_dispatch(address);
  u8 value;
  if (address < 0x2000) {
    value = hw.ram[address & 0x7FF];
    hw.data_bus = hw.internal_bus = value;
    hw.data_driven = 1;
  } else if (address >= 0x8000) {
    value = bus_detail::read_prg(address);
  } else {
    return bus_detail::read_dispatch(address);
  }
  if (bus_detail::observed) [[unlikely]]
    bus_detail::note_access(address, value, kCycleRead);
  return value;
}

// A read whose value the code generator knew (a PRG ROM byte compiled into native code).
void read_known(u16 address, u8 value);
// The access of a CPU write over the address map.
void write(u16 address, u8 value);
// The same without the isolated-mode accounting, for the DMA units.
void dma_write(u16 address, u8 value);

// Interrupt poll of a cycle with kPoll or kPollKeep, after the cycle's master ticks.
inline void interrupt_poll(u8 options) {
  if (cpu.nmi_edge) cpu.nmi_pending = 1;
  if ((options & kPoll) || !cpu.irq_pending) cpu.irq_pending = hw.irq_line && !cpu.i;
}

u8 read_cycle(u16 address, u8 options);
void write_cycle(u16 address, u8 value, u8 options);

// Brings the picture and audio units, which may run behind the clock, up to it: for whoever looks
// at them from outside the bus engine.
void catch_up_units();

}  // namespace tw
