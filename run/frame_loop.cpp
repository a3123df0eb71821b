#include "run/frame_loop.h"

#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "diagnostics/session_log.h"
#include "fds/disk_save.h"
#include "fds/fds_hle.h"
#include "fds/fds_sound.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "mods/hook_sites.h"
#include "native/capture_log.h"
#include "native/miss_log.h"
#include "native/native_code.h"
#include "native/ram_views.h"
#include "present/presentation.h"

namespace tw {

bool native_enabled = true;
CycleAccounts cycle_accounts;
FrameCallback frame_callback = nullptr;

namespace {

// What the code generator's logs learn from an instruction about to be interpreted: ROM starts, and
// RAM code (below $2000, or at $6000 and above where no PRG ROM is mapped).
void note_interpreted_start(u16 p) {
  if (p >= 0x2000 && p < 0x6000) return;
  const bool rom = mapped_to_prg_rom(p);
  if (miss_log_on()) note_miss(p, rom, !rom);
  if (!rom) note_ram_instruction(p);
}

void interpret_one_instruction() {
  const u16 p = cpu.pc;
  const u64 c0 = hw.cycles;
  note_interpreted_start(p);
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

void end_frame() {
  record_view_frame();
  end_frame_hooks();
  if (cart.is_disk) {
    fds_sound_frame();
    fds_hle_frame();
    disk_save_frame(long(frame.frames));
  }
  presentation_frame_ended();
  frame.frames += 1;
  heartbeat(frame.frames, hw.cycles, cpu.pc);
}

// Fires the mod hooks of the instruction about to run; false when one of them stopped the frame.
bool fire_hooks_before_step() {
  while (hook_site_hit(cpu.pc)) {
    catch_up_units();
    fire_hooks(cpu.pc);
    if (frame.stop) return false;
  }
  return true;
}

// One instruction, or one block of native code; the picture and audio units may be left behind the
// clock.
void run_step() {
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
  if (native_enabled && views_usable()) {
    const int view = find_view(cpu.pc);
    if (view >= 0) {
      const u64 c0 = hw.cycles;
      run_view(view);
      cycle_accounts.native += hw.cycles - c0;
      cycle_accounts.ram_view += hw.cycles - c0;
      return;
    }
  }
  interpret_one_instruction();
}

}  // namespace

void prepare_frames() {
  request_reset();
  reset_build_views();
  presentation_frame_ended();
}

void step() {
  run_step();
  catch_up_units();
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
    while (!frame.stop) {
      if (hooks_armed) [[unlikely]] {
        if (!fire_hooks_before_step()) break;
        run_step();
        left_hook_site();
        continue;
      }
      run_step();
    }
    catch_up_units();
    if (!frame.boundary) break;
    frame.boundary = 0;
    if (frame_callback) frame_callback();
    if (frame.frame_end) break;
    frame.stop = 0;
  }
  end_frame();
}

}  // namespace tw
