#include "machine/bus.h"

#include "apu/apu.h"
#include "apu/apu_catch_up.h"
#include "cart/board_table.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "fds/fds_drive.h"
#include "machine/dma.h"
#include "machine/ram_code_watch.h"
#include "ppu/ppu.h"
#include "ppu/ppu_catch_up.h"

namespace tw {

IsolatedMode isolated;

namespace bus_detail {

u8 observed = 0;
u8 cycle_kind = kCycleNone;

namespace {

BusCycleObserver observer = nullptr;
BusCycleRecord pending{};

void sample_nmi() {
  const u8 level = ppu_nmi_output() ? 1 : 0;
  if (level && !cpu.nmi_line) cpu.nmi_edge = 1;
  cpu.nmi_line = level;
}

// The CPU takes in both interrupt inputs at the same point of its cycle.
void sample_interrupt_inputs() {
  sample_nmi();
  apu_irq_update();
}

void clock_board() {
  if (cart.cpu_clock) cart_cpu_cycle();
}

// The disk drive runs on the last tick of every cycle, on its own rather than through the board's
// per-cycle hook, so that a cartridge never pays for it.
inline void clock_disk_drive() {
  if (cart.is_disk) [[unlikely]]
    fds_drive_clock();
}

// The audio unit (and with it the controller ports) stands still during extra scanlines.
void clock_audio() {
  if (extra.active) return;
  apu_catch_up();
  apu_clock();
}

// The NTSC end tick's audio cycle, held back while it is a quiet one.
void clock_audio_or_defer() {
  if (!extra.active && apu_defer()) return;
  clock_audio();
}

// NTSC cycles from tick 1 to the access, one sequence per alignment: the PPU half-steps fall where
// (tick + align) mod 4 is 0 (dot begin) or 2 (dot end). NMI and IRQ are sampled at tick 3, before a
// half-step of the same tick. Where that point falls within the dot is what sets the alignments
// apart: with it, each alignment sees the PPU's events at the offsets measured on the console.
void ntsc_ticks_align0() {
  ppu_dot_end();              // 2
  sample_interrupt_inputs();  // 3
  ppu_dot_begin();            // 4
  ppu_dot_end();              // 6
  ppu_dot_begin();            // 8
  ppu_dot_end();              // 10
}

void ntsc_ticks_align1() {
  ppu_dot_end();              // 1
  sample_interrupt_inputs();  // 3
  ppu_dot_begin();            // 3
  ppu_dot_end();              // 5
  ppu_dot_begin();            // 7
  ppu_dot_end();              // 9
  ppu_dot_begin();            // 11
}

void ntsc_ticks_align2() {
  ppu_dot_begin();            // 2
  sample_interrupt_inputs();  // 3
  ppu_dot_end();              // 4
  ppu_dot_begin();            // 6
  ppu_dot_end();              // 8
  ppu_dot_begin();            // 10
}

void ntsc_ticks_align3() {
  ppu_dot_begin();            // 1
  sample_interrupt_inputs();  // 3
  ppu_dot_end();              // 3
  ppu_dot_begin();            // 5
  ppu_dot_end();              // 7
  ppu_dot_begin();            // 9
  ppu_dot_end();              // 11
}

u8 last_tick() { return region.region == kPal ? 15 : 11; }

// The work of one master tick, for PAL and for cycles that do not start at tick 1.
void run_tick(u8 t) {
  u8 dot_phase;
  if (region.region == kPal) {
    if (t == 6)
      sample_nmi();
    else if (t == 9)
      apu_irq_update();
    else if (t == 0)
      clock_board();
    dot_phase = u8((t + region.phase) % 5);
  } else {
    if (t == 3)
      sample_interrupt_inputs();
    else if (t == 0)
      clock_board();
    dot_phase = u8((t + hw.align) & 3);
  }
  if (dot_phase == 0)
    ppu_dot_begin();
  else if (dot_phase == 2)
    ppu_dot_end();
  if (t == 0)
    clock_audio();
  else if (t == last_tick())
    clock_disk_drive();
}

// Runs the tick at hw.tick and moves to the next one; the PAL dot grid shifts by one master tick
// after the last tick of every cycle.
void step_tick() {
  const u8 t = hw.tick;
  run_tick(t);
  if (t == last_tick()) {
    if (region.region == kPal) region.phase = u8((region.phase + 1) % 5);
    hw.tick = 0;
  } else {
    hw.tick = u8(t + 1);
  }
}

// $4016/$4017 through the port; false when an OAM DMA's byte stays on the bus instead.
bool read_controller_port(int port) {
  apu_catch_up();
  const u8 bit = apu.shift[port] >> 7;
  apu.shift_delay[port] = 2;
  apu.strobed = 0;
  if (apu.oam_dma && hw.data_driven) return false;
  // The light sensor answers for the dot being drawn now.
  if (zapper.port) ppu_catch_up();
  u8 value = bit;
  if (zapper.port == port + 1) {
    const bool light = zapper.dot_clock < zapper.light_until;
    value = u8((light ? 0 : 0x08) | (zapper.trigger ? 0x10 : 0));
  }
  hw.data_bus = u8(value | (hw.data_bus & 0xE0));
  return true;
}

void drive(u8 value) {
  hw.data_bus = value;
  hw.data_driven = 1;
}

void read_prg_window(u16 address) {
  u8 value = hw.data_bus;
  if (prg_window_read(address, value)) drive(value);
  cart_read_notify(address, hw.data_bus);
}

void dispatch_over_map(u16 address) {
  if (address < 0x2000) {
    drive(hw.ram[address & 0x7FF]);
  } else if (address < 0x4000) {
    drive(ppu_read_register(address));
  } else if (address < 0x4020) {
    // Nothing answers here; only the CPU's internal registers below.
  } else if (address < 0x8000) {
    // The board may answer from what the PPU's fetches told it.
    ppu_catch_up();
    u8 value = hw.data_bus;
    if (cart_read(address, value)) drive(value);
  } else {
    read_prg_window(address);
  }
}

}  // namespace

void note_access(u16 address, u8 value, u8 access) {
  if (pending.access != 0) return;
  pending.access = access;
  pending.address = address;
  pending.value = value;
}

void note_cycle(bool done, bool dma) {
  pending.kind = dma ? pending.access : cycle_kind;
  pending.data_bus = hw.data_bus;
  pending.done = done;
  pending.dma = dma;
  if (observer) observer(pending);
  pending = {};
}

void note_halt() { pending.halt = 1; }

// PPU half-steps in ticks 1-11 of an NTSC cycle, and whether the first of them is a dot end.
constexpr u8 kHalfStepsToAccess[4] = {5, 6, 5, 6};
bool starts_with_dot_end() { return hw.align <= 1; }

void run_ticks_to_access() {
  if (hw.tick == 1 && region.region == kNtsc) {
    if (ppu_defer(kHalfStepsToAccess[hw.align], starts_with_dot_end())) {
      sample_interrupt_inputs();
      clock_disk_drive();
      hw.tick = 0;
      return;
    }
    ppu_catch_up();
    switch (hw.align) {
      case 0: ntsc_ticks_align0(); break;
      case 1: ntsc_ticks_align1(); break;
      case 2: ntsc_ticks_align2(); break;
      default: ntsc_ticks_align3(); break;
    }
    clock_disk_drive();  // 11
    hw.tick = 0;
    return;
  }
  // Only after a register access's run-ahead, which caught the picture unit up; PAL never holds it back.
  while (hw.tick != 0) step_tick();
}

void run_end_tick() {
  if (region.region == kNtsc) {
    clock_board();
    // Alignment 0 begins a dot on this tick, alignment 2 ends one.
    if ((hw.align & 1) == 0 && !ppu_defer(1, hw.align == 2)) {
      ppu_catch_up();
      if (hw.align == 0)
        ppu_dot_begin();
      else
        ppu_dot_end();
    }
    clock_audio_or_defer();
    hw.tick = 1;
    ppu_look_ahead();
    apu_look_ahead();
    return;
  }
  step_tick();
}

void take_bus_for_dma(u8 kind) {
  // The PAL CPU only lets DMA in on an opcode fetch.
  if (region.region == kPal && kind != kCycleOpcode) return;
  do {
    dma_cycle();
    if (apu.dmc_dma && apu.implicit_abort) apu.implicit_abort = 0;
    if (observed) note_cycle(false, true);
    ++hw.cycles;
    if (hw.tick == 0) run_end_tick();
    ++frame.halt_cycles;
    run_ticks_to_access();
  } while (dma_wants_bus());
}

void count_isolated_cycle() {
  if (++isolated.cycles > isolated.limit) frame.stop = 1;
}

u8 read_prg(u16 address) {
  hw.data_driven = 0;
  read_prg_window(address);
  hw.internal_bus = hw.data_bus;
  return hw.data_bus;
}

u8 read_dispatch(u16 address) {
  hw.data_driven = 0;
  dispatch_over_map(address);
  // While the CPU's own cycle addresses $4000-$401F, its internal registers answer any read that
  // is not a PPU register, a DMA read at another address included.
  if ((hw.cpu_addr & 0xFFE0) == 0x4000 && (address & 0xE000) != 0x2000) {
    const u8 reg = address & 0x1F;
    if (reg == 0x15) {
      const u8 status = apu_read_status();
      hw.internal_bus = status;
      if (observed) note_access(address, status, kCycleRead);
      return status;
    }
    if ((reg == 0x16 || reg == 0x17) && !read_controller_port(reg & 1)) {
      if (observed) note_access(address, hw.data_bus, kCycleRead);
      return hw.data_bus;
    }
  }
  hw.internal_bus = hw.data_bus;
  if (observed) note_access(address, hw.data_bus, kCycleRead);
  return hw.data_bus;
}

}  // namespace bus_detail

void catch_up_units() {
  ppu_catch_up();
  apu_catch_up();
}

void set_bus_cycle_observer(BusCycleObserver observer) {
  bus_detail::observer = observer;
  bus_detail::observed = observer != nullptr;
  bus_detail::pending = {};
}

void read_known(u16 address, u8 value) {
  if (address >= 0x8000) cart_read_notify(address, value);
  hw.data_bus = hw.internal_bus = value;
  hw.data_driven = 1;
  if (bus_detail::observed) bus_detail::note_access(address, value, kCycleRead);
}

void write(u16 address, u8 value) {
  if (isolated.on && address >= 0x2000) {
    const u16 work_ram_end = cart.is_disk ? 0xE000 : 0x8000;
    if (address < 0x6000 || address >= work_ram_end) ++isolated.hardware_writes;
  }
  dma_write(address, value);
}

void dma_write(u16 address, u8 value) {
  if (bus_detail::observed) bus_detail::note_access(address, value, kCycleWrite);
  // MMC5 listens to the PPU and audio registers as well.
  if (address < 0x4020 && board_has(kHearsLowRegisters)) cart_write(address, value);
  // Stores into code that RAM views were compiled from reach the views before memory changes.
  if (address < 0x2000) {
    note_ram_store(address, value);
    hw.ram[address & 0x7FF] = value;
  } else if (address < 0x4000) {
    ppu_write_register(address, value);
  } else if (address < 0x4018) {
    apu_write(address, value);
  } else if (address >= 0x4020) {
    // A bank or mirroring change must not reach fetches the PPU has yet to catch up on.
    ppu_catch_up();
    if (cart.is_disk) [[unlikely]]
      note_disk_ram_store(address, value);
    cart_write(address, value);
  }
  hw.data_bus = hw.internal_bus = value;
}

u8 read_cycle(u16 address, u8 options) {
  begin_cycle(address, kCycleRead);
  if (options & (kPoll | kPollKeep)) interrupt_poll(options);
  const u8 value = read(address);
  end_cycle(options & kDone);
  return value;
}

void write_cycle(u16 address, u8 value, u8 options) {
  begin_cycle(address, kCycleWrite);
  if (options & kPoll) interrupt_poll(options);
  write(address, value);
  end_cycle(options & kDone);
}

void advance_master_clock(int ticks) {
  if (isolated.on) return;
  ppu_catch_up();
  for (; ticks > 0; --ticks) bus_detail::step_tick();
}

}  // namespace tw
