/*
 * Folds each bus cycle and each instruction into trace.hash through combine and, while a sink is
 * open, prints a line for it. record_access keeps only the first access of a cycle. record_cycle
 * consumes that access together with the dma and halt flags, then clears all three for the next
 * cycle.
 */
#include "run/trace.h"

#include "core/hashes.h"

namespace tw {

TraceState trace;

void trace_power_on() {
  trace.hash = 0;
  trace.counter = 0;
}

void record_access(u16 address, u8 value, bool is_write) {
  if (trace.accessed) return;  // the first access of a cycle stands for it
  trace.address = address;
  trace.value = value;
  trace.is_write = is_write;
  trace.accessed = true;
}

void record_cycle(bool done, u8 data_bus) {
  char letter;
  u64 v;
  if (trace.dma && trace.halt) {
    letter = 'H';
    // A halt cycle hashes only this constant, so its address and data bus do not affect the hash.
    v = 1ull << 49;
  } else {
    if (!trace.accessed)
      letter = trace.dma ? 'M' : '-';
    else if (trace.is_write)
      letter = trace.dma ? 'w' : 'W';
    else
      letter = trace.dma ? 'r' : 'R';
    // Packing: letter at bit 40, address in bits 16 to 39, value in bits 8 to 15, data bus in the
    // low byte; a CPU cycle adds `done` at bit 48.
    v = u64(u8(letter)) << 40 | u64(trace.address) << 16 | u64(trace.value) << 8 | data_bus;
    if (!trace.dma) v |= u64(done) << 48;
  }
  trace.hash = combine(trace.hash, v);
  if (trace.sink) {
    if (letter == 'H')
      std::fprintf(trace.sink, "%u H (%04X)\n", trace.counter, trace.address);
    else
      std::fprintf(trace.sink, "%u %c %04X %02X db=%02X%s\n", trace.counter, letter, trace.address, trace.value,
                   data_bus, done && !trace.dma ? " done" : "");
  }
  trace.counter += 1;
  trace.accessed = trace.dma = trace.halt = false;
}

void record_instruction(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p) {
  // Bit 48 marks an instruction word; the status byte p is combined as a second step.
  trace.hash = combine(combine(trace.hash, 1ull << 48 | u64(pc) << 32 | u64(a) << 24 | u64(x) << 16 |
                                               u64(y) << 8 | s),
                       p);
  if (trace.sink)
    std::fprintf(trace.sink, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n", trace.counter, pc, a, x, y, s,
                 p);
}

}  // namespace tw
