#pragma once
// What generated quarter functions build on beyond the bus operations: a local copy of the register
// file that the C++ compiler can keep in machine registers across bus calls, and the few points where
// that copy must meet the real register file (the trace at an opcode fetch, interrupts, leaving).
// The interrupt poll reads `cpu.i`, so generated code stores `i` back at once when it changes it.
#include "machine/alu.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "native/native_code.h"

namespace tw {

struct Registers {
  u8 a, x, y, s;
  u8 c, z, i, d, v, n;
};

inline Registers load_registers() { return {cpu.a, cpu.x, cpu.y, cpu.s, cpu.c, cpu.z, cpu.i, cpu.d, cpu.v, cpu.n}; }

inline void store_registers(const Registers& r) {
  cpu.a = r.a;
  cpu.x = r.x;
  cpu.y = r.y;
  cpu.s = r.s;
  cpu.c = r.c;
  cpu.z = r.z;
  cpu.i = r.i;
  cpu.d = r.d;
  cpu.v = r.v;
  cpu.n = r.n;
}

// Hands control back to the dispatcher with `pc` at `address`.
inline void leave(const Registers& r, u16 address) {
  store_registers(r);
  cpu.pc = address;
}

// The opcode fetch; the instruction trace record wants this moment's registers.
inline bool fetch_opcode(const Registers& r, u16 address, u8 opcode) {
  if (trace.on) [[unlikely]]
    store_registers(r);
  return fetch_opcode(address, opcode);
}

// An interrupt found at the opcode fetch of the instruction at `address`.
inline void enter_interrupt(const Registers& r, u16 address) {
  leave(r, address);
  interrupt_sequence(false);
}

inline u16 stack_address(u8 s) { return u16(0x100 | s); }

// The address with the index added to the low byte only.
inline u16 uncarried(u16 base, u16 address) { return u16((base & 0xFF00) | (address & 0x00FF)); }
inline bool crosses_page(u16 base, u16 address) { return ((base ^ address) & 0xFF00) != 0; }

// The SH family's store: the value is ANDed with the base's high byte plus one unless a DMA took the
// bus just before the dummy read; on a page crossing the stored register lands on the high byte.
inline u16 sh_store_address(u16 base, u16 address, u8 address_mask) {
  return crosses_page(base, address) ? u16((address & 0xFF) | ((address >> 8) & address_mask) << 8) : address;
}
inline u8 sh_high_mask(u16 base) { return frame.halt_cycles != 0 ? 0xFF : u8((base >> 8) + 1); }

// Writes at $4020 and above reach the cartridge, which may switch the PRG mapping under the code.
inline bool may_switch_banks(u16 address) { return address >= 0x4020; }

}  // namespace tw
