#pragma once
// The bus trace: every bus cycle and instruction folded into the trace hash, and printed during the
// trace frame. All of it sits behind the trace switch, so runs without hashing pay nothing.
#include <cstdio>

#include "core/types.h"

namespace tw {

struct TraceState {
  bool on;            // the trace switch: --hash-out, or --trace-out with --trace-frame
  u64 hash;           // cleared at power-on
  u32 counter;        // traced bus cycles, cleared at power-on
  std::FILE* sink;    // the trace file during the trace frame, else none
  u16 address;        // last recorded access; kept across cycles for cycles without one
  u8 value;
  bool is_write;
  bool accessed;      // an access was recorded in the current cycle
  bool dma;           // the current cycle belongs to a DMA unit
  bool halt;          // the current cycle is a DMA halt cycle
};
extern TraceState trace;

void trace_power_on();

void record_access(u16 address, u8 value, bool is_write);
void record_cycle(bool done, u8 data_bus);
void record_instruction(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p);

}  // namespace tw
