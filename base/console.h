#pragma once
// The console's own records: the CPU's registers and bus latches, the region, the frame's signals and
// the Zapper. Every unit reads and drives them; the machine (machine/machine.h) powers them on.
#include "base/types.h"

namespace tw {

struct HardwareRecord {
  u8 tick;          // master-clock tick within the current CPU cycle
  u8 align;         // CPU/PPU alignment 0..3
  u64 cycles;       // CPU cycles completed since power-on
  u16 cpu_addr;     // address of the current CPU bus cycle
  u8 cpu_reading;   // current cycle is a read (kinds 1 and 3)
  u8 data_bus;      // open-bus value
  u8 internal_bus;  // last value the CPU received or drove
  u8 data_driven;   // something drove the data bus in the current read
  u8 irq_line;      // board IRQ | frame IRQ | DMC IRQ as last sampled
  u8 ram[2048];
};

enum Region : u8 { kNtsc = 0, kPal = 1 };

struct RegionRecord {
  u8 region;
  u8 phase;  // PAL: master-clock offset of the PPU dot grid, 0..4
};

struct ExtraScanlineRecord {
  u16 scanlines;  // configured count, 0..262
  u16 line;       // extra lines run in the current frame
  u8 active;      // an extra line is running
};

struct FrameControl {
  u8 frame_end;     // the PPU reached scanline 241 dot 1
  u8 boundary;      // the mid-frame hook line was reached
  u8 stop;          // the step loop must return to the frame loop
  u32 halt_cycles;  // DMA halt cycles inserted in the current bus cycle
  u32 frames;       // frames completed since power-on
};

struct CpuRegisters {
  u16 pc;
  u8 a, x, y, s;
  u8 c, z, i, d, v, n;
  u8 nmi_line, nmi_edge, nmi_pending, irq_pending;
  u8 reset_pending, jammed, reset_due;
};

// Dots the light sensor keeps reading light after a bright pixel near its aim: about as long as the
// phosphor glows.
constexpr u64 kZapperLightDots = 6820;

struct ZapperRecord {
  u8 port;   // 0 none, 1 or 2
  i16 x, y;  // aim; -1 both when off screen
  u8 trigger;
  u64 dot_clock;    // PPU dots counted while a Zapper is attached
  u64 light_until;  // dot-clock value until which light is sensed
};

enum RamFill : u8 { kFillPattern = 0, kFillZeros = 1, kFillOnes = 2 };
enum ConsoleKind : u8 { kConsoleDefault = 0, kConsoleNes = 1, kConsoleFamicom = 2 };

extern HardwareRecord hw;
extern RegionRecord region;
extern ExtraScanlineRecord extra;
extern FrameControl frame;
extern CpuRegisters cpu;
extern ZapperRecord zapper;

struct RegionConstants {
  u8 ticks_per_cycle;
  u8 ticks_per_dot;
  double cpu_clock_hz;
  double frame_period_s;
  u16 last_scanline;
  u8 max_align;
};
const RegionConstants& region_constants();

// Process settings read at power-on.
extern RamFill ram_fill_mode;
extern ConsoleKind console_kind;
// Every picture and audio step runs when the clock reaches it, never caught up in bulk: the
// reference path that the catch-up is checked against.
extern bool exact_steps;

}  // namespace tw
