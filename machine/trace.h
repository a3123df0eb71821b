#pragma once
// The bus trace: every bus cycle and instruction folded into the trace hash, and printed during the
// trace frame. It listens to the bus engine only while switched on, so runs without hashing pay nothing.
#include <cstdio>

#include "base/types.h"

namespace tw {

struct TraceState {
  bool on;          // the trace switch: --hash-out, or --trace-out with --trace-frame
  u64 hash;         // cleared at power-on
  u32 counter;      // traced bus cycles, cleared at power-on
  std::FILE* sink;  // the trace file during the trace frame, else none
  u16 address;      // last recorded access; a cycle without one repeats it
  u8 value;
};
extern TraceState trace;

void trace_power_on();
// The "TRAC" save-state image: the trace hash and counter.
constexpr size_t kTraceImageSize = 12;
void store_trace_image(u8* image);
void load_trace_image(const u8* image);
void set_trace_switch(bool on);
void record_instruction(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p);

}  // namespace tw
