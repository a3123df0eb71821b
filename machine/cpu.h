#pragma once
// The 6502 interpreter (a 2A03: NMOS 6502 without decimal arithmetic). Every bus cycle of an
// instruction, dummy accesses included, goes through the bus cycle engine on its exact cycle.
#include "base/types.h"
#include "machine/bus.h"
#include "machine/trace.h"

namespace tw {

// One instruction, or the interrupt sequence when an interrupt is pending; returns after the last
// bus cycle. A halted CPU makes one read of $FFFF instead.
void execute_instruction();

// The six cycles after an opcode fetch that enter an interrupt handler; `pc` is the address of the
// fetched opcode. Reset, NMI and IRQ share it with BRK.
void interrupt_sequence(bool brk);

// begin_cycle of an opcode fetch, shared by the interpreter and generated code: the one place where
// an instruction's start meets the bus, which is where the instruction trace record belongs.
inline void begin_opcode_fetch(u16 address) {
  begin_cycle(address, kCycleOpcode);
  if (trace.on) [[unlikely]]
    record_instruction(address, cpu.a, cpu.x, cpu.y, cpu.s, traced_status());
}

// Whether the next opcode fetch is to be discarded for an interrupt sequence.
inline bool interrupt_pending() { return cpu.reset_pending | cpu.irq_pending | cpu.nmi_pending; }

}  // namespace tw
