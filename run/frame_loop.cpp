#include "run/frame_loop.h"

#include "cart/mapper.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "frontend/presentation.h"
#include "native/native_code.h"
#include "run/event_ring.h"

namespace tw {

bool native_enabled = true;
CycleAccounts cycle_accounts;
FrameCallback frame_callback = nullptr;

namespace {

void interpret_one_instruction() {
  const u16 p = cpu.pc;
  const u64 c0 = hw.cycles;
  execute_instruction();
  const u64 spent = hw.cycles - c0;
  if (p < 0x2000)
    cycle_accounts.interpreted_ram += spent;
  else if (mapped_to_prg_rom(p))
    cycle_accounts.interpreted_rom += spent;
  else if (p < 0x6000)
    cycle_accounts.interpreted_io += spent;
  else
    cycle_accounts.interpreted_high += spent;
}

// RAM views are not compiled into this build, so every frame reports none entered or validated.
void end_frame() {
  ring_event(kRingViewFrame, 0, 0);
  presentation_frame_ended();
  frame.frames += 1;
}

}  // namespace

void prepare_frames() {
  request_reset();
  presentation_frame_ended();
}

void step() {
  if (cpu.jammed) {
    read_cycle(0xFFFF, 0);
    return;
  }
  if (native_enabled && is_native_entry(cpu.pc)) {
    const u64 c0 = hw.cycles;
    run_native();
    cycle_accounts.native += hw.cycles - c0;
    return;
  }
  interpret_one_instruction();
}

void run_frame() {
  frame.frame_end = 0;
  frame.stop = 0;
  if (cpu.reset_due) {
    cpu.reset_due = 0;
    begin_cycle(0x0000, kCycleNone);
    end_cycle(false);
    interrupt_sequence(false);
  }
  for (;;) {
    while (!frame.stop) step();
    if (!frame.boundary) break;
    frame.boundary = 0;
    if (frame_callback) frame_callback();
    if (frame.frame_end) break;
    frame.stop = 0;
  }
  end_frame();
}

}  // namespace tw
