/*
 * Records the bus trace. record_cycle is the bus cycle observer only while set_trace_switch is on,
 * and it and record_instruction fold each event into trace.hash and print it when a sink is open.
 * The hash and counter are cleared at power-on and carried through a 12-byte image.
 */
#include "machine/trace.h"

#include <cstring>

#include "base/field_table.h"
#include "base/hashes.h"
#include "machine/bus.h"

namespace tw {

TraceState trace;

namespace {

const Field kTraceFields[] = {
    TW_FIELD(TraceState, hash, 0, FieldText::none),
    TW_FIELD(TraceState, counter, 8, FieldText::none),
};

// Upper case marks a CPU access and lower case a DMA one; a cycle with no access shows '-', or 'M'
// for DMA.
char cycle_letter(const BusCycleRecord& r) {
  if (r.access == kCycleWrite) return r.dma ? 'w' : 'W';
  if (r.access == kCycleRead) return r.dma ? 'r' : 'R';
  return r.dma ? 'M' : '-';
}

// A cycle with no access repeats the last address and value. A DMA halt folds only bit 49, and the
// done bit enters only for CPU cycles.
void record_cycle(const BusCycleRecord& r) {
  if (r.access != 0) {
    trace.address = r.address;
    trace.value = r.value;
  }
  const bool halt = r.dma && r.halt;
  const char letter = halt ? 'H' : cycle_letter(r);
  u64 v = 1ull << 49;
  if (!halt) {
    v = u64(u8(letter)) << 40 | u64(trace.address) << 16 | u64(trace.value) << 8 | r.data_bus;
    if (!r.dma) v |= u64(r.done) << 48;
  }
  trace.hash = combine(trace.hash, v);
  if (trace.sink) {
    if (halt)
      std::fprintf(trace.sink, "%u H (%04X)\n", trace.counter, trace.address);
    else
      std::fprintf(trace.sink, "%u %c %04X %02X db=%02X%s\n", trace.counter, letter, trace.address, trace.value,
                   r.data_bus, r.done && !r.dma ? " done" : "");
  }
  trace.counter += 1;
}

}  // namespace

void trace_power_on() {
  trace.hash = 0;
  trace.counter = 0;
}

void store_trace_image(u8* image) {
  std::memset(image, 0, kTraceImageSize);
  store_fields(kTraceFields, &trace, image);
}

void load_trace_image(const u8* image) { load_fields(kTraceFields, image, &trace); }

void set_trace_switch(bool on) {
  trace.on = on;
  set_bus_cycle_observer(on ? record_cycle : nullptr);
}

// Bit 48 sets instruction words apart from cycle words, whose letter fills bits 40 to 47, and P is
// folded as a second step. The counter is not advanced, so the line shares the number of the next
// cycle.
void record_instruction(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p) {
  trace.hash =
      combine(combine(trace.hash, 1ull << 48 | u64(pc) << 32 | u64(a) << 24 | u64(x) << 16 | u64(y) << 8 | s), p);
  if (trace.sink)
    std::fprintf(trace.sink, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n", trace.counter, pc, a, x, y, s, p);
}

}  // namespace tw
