#include "machine/cpu.h"

#include <array>
#include <utility>

#include "machine/alu.h"
#include "machine/instruction_forms.h"
#include "machine/machine.h"

namespace tw {

namespace {

void set_zn(u8 value) { alu::set_zn(cpu, value); }

// ---------------------------------------------------------------------------------------------
// Addressing modes: every cycle up to the instruction's final access, which the caller makes.

u8 fetch_byte() { return read_cycle(cpu.pc++, 0); }

u16 fetch_word() {
  const u8 low = fetch_byte();
  return u16(low | fetch_byte() << 8);
}

// The address with the index added to the low byte only, before the carry reaches the high byte.
u16 uncarried(u16 base, u16 address) { return u16((base & 0xFF00) | (address & 0x00FF)); }
bool crosses_page(u16 base, u16 address) { return ((base ^ address) & 0xFF00) != 0; }

u16 immediate() { return cpu.pc++; }
u16 zero_page() { return fetch_byte(); }

u16 zero_page_indexed(u8 index) {
  const u8 base = fetch_byte();
  read_cycle(base, 0);
  return u8(base + index);
}
u16 zero_page_x() { return zero_page_indexed(cpu.x); }
u16 zero_page_y() { return zero_page_indexed(cpu.y); }

u16 absolute() { return fetch_word(); }

// Reads make the dummy access only when the index crosses a page; stores and read-modify-write
// instructions always make it.
template <bool kAlwaysDummy>
u16 indexed(u16 base, u8 index) {
  const u16 address = u16(base + index);
  if (kAlwaysDummy || crosses_page(base, address)) read_cycle(uncarried(base, address), 0);
  return address;
}

u16 absolute_x() { return indexed<false>(fetch_word(), cpu.x); }
u16 absolute_y() { return indexed<false>(fetch_word(), cpu.y); }
u16 absolute_x_always() { return indexed<true>(fetch_word(), cpu.x); }
u16 absolute_y_always() { return indexed<true>(fetch_word(), cpu.y); }

u16 indirect_x() {
  const u8 base = fetch_byte();
  read_cycle(base, 0);
  const u8 pointer = u8(base + cpu.x);
  const u8 low = read_cycle(pointer, 0);
  return u16(low | read_cycle(u8(pointer + 1), 0) << 8);
}

u16 indirect_pointer() {
  const u8 pointer = fetch_byte();
  const u8 low = read_cycle(pointer, 0);
  return u16(low | read_cycle(u8(pointer + 1), 0) << 8);
}

u16 indirect_y() { return indexed<false>(indirect_pointer(), cpu.y); }
u16 indirect_y_always() { return indexed<true>(indirect_pointer(), cpu.y); }

// ---------------------------------------------------------------------------------------------
// Instruction shapes.

// Implied instructions read the byte after the opcode; flag changes follow the poll.
void implied() { read_cycle(cpu.pc, kLastCycle); }

// The operand read polls. A taken branch that stays in its page does not poll again, so an
// interrupt that arrives during it waits for one more instruction.
void branch(bool taken) {
  if (!taken) {
    read_cycle(cpu.pc++, kLastCycle);
    return;
  }
  const u8 offset = read_cycle(cpu.pc++, kPoll);
  const u16 next = cpu.pc;
  const u16 target = u16(next + i8(offset));
  if (crosses_page(next, target)) {
    read_cycle(next, 0);
    read_cycle(uncarried(next, target), kPollKeep | kDone);
  } else {
    read_cycle(next, kDone);
  }
  cpu.pc = target;
}

void push(u8 value, u8 options) {
  write_cycle(u16(0x100 | cpu.s), value, options);
  --cpu.s;
}

u8 pull(u8 options) {
  ++cpu.s;
  return read_cycle(u16(0x100 | cpu.s), options);
}

void stack_dummy_read() { read_cycle(u16(0x100 | cpu.s), 0); }

void jsr() {
  const u8 low = fetch_byte();
  stack_dummy_read();
  push(u8(cpu.pc >> 8), 0);
  push(u8(cpu.pc), 0);
  const u8 high = read_cycle(cpu.pc, kLastCycle);
  cpu.pc = u16(low | high << 8);
}

void rts() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  const u8 low = pull(0);
  const u16 address = u16(low | pull(0) << 8);
  read_cycle(address, kLastCycle);
  cpu.pc = u16(address + 1);
}

void rti() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  unpack_status(pull(0));
  const u8 low = pull(0);
  cpu.pc = u16(low | pull(kLastCycle) << 8);
}

void pha() {
  read_cycle(cpu.pc, 0);
  push(cpu.a, kLastCycle);
}

void php() {
  read_cycle(cpu.pc, 0);
  push(packed_status(1), kLastCycle);
}

void pla() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  set_zn(cpu.a = pull(kLastCycle));
}

void plp() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  unpack_status(pull(kLastCycle));
}

void jmp_absolute() {
  const u8 low = fetch_byte();
  cpu.pc = u16(low | read_cycle(cpu.pc, kLastCycle) << 8);
}

// The high byte comes from the same page as the low byte.
void jmp_indirect() {
  const u16 pointer = fetch_word();
  const u8 low = read_cycle(pointer, 0);
  cpu.pc = u16(low | read_cycle(uncarried(pointer, u16(pointer + 1)), kLastCycle) << 8);
}

void brk() {
  --cpu.pc;
  interrupt_sequence(true);
}

void jam() {
  read_cycle(cpu.pc, 0);
  read_cycle(0xFFFF, 0);
  read_cycle(0xFFFE, 0);
  read_cycle(0xFFFE, kDone);
  --cpu.pc;
  cpu.jammed = 1;
}

// SHA, TAS, SHX, SHY: the stored value is ANDed with the base's high byte plus one, unless a DMA
// took the bus just before the dummy read (then the high byte floats to $FF); on a page crossing
// the stored register also lands on the address's high byte.
void store_high_and(u16 base, u8 index, u8 value, u8 address_mask) {
  const u16 address = u16(base + index);
  read_cycle(uncarried(base, address), 0);
  const u8 high = frame.halt_cycles != 0 ? 0xFF : u8((base >> 8) + 1);
  const u16 target =
      crosses_page(base, address) ? u16((address & 0xFF) | ((address >> 8) & address_mask) << 8) : address;
  write_cycle(target, value & high, kLastCycle);
}

u8 sha_value() { return cpu.a & (cpu.x | 0xF5); }

void sha_indirect_y() { store_high_and(indirect_pointer(), cpu.y, sha_value(), cpu.x); }
void sha_absolute_y() { store_high_and(fetch_word(), cpu.y, sha_value(), cpu.x); }
void shx() { store_high_and(fetch_word(), cpu.y, cpu.x, cpu.x); }
void shy() { store_high_and(fetch_word(), cpu.x, cpu.y, cpu.y); }

void tas() {
  const u16 base = fetch_word();
  cpu.s = cpu.a & cpu.x;
  store_high_and(base, cpu.y, sha_value(), cpu.x);
}

template <AddressMode kMode, bool kAlwaysDummy>
u16 operand_address() {
  if constexpr (kMode == AddressMode::immediate) return immediate();
  if constexpr (kMode == AddressMode::zero_page) return zero_page();
  if constexpr (kMode == AddressMode::zero_page_x) return zero_page_x();
  if constexpr (kMode == AddressMode::zero_page_y) return zero_page_y();
  if constexpr (kMode == AddressMode::absolute) return absolute();
  if constexpr (kMode == AddressMode::absolute_x) return kAlwaysDummy ? absolute_x_always() : absolute_x();
  if constexpr (kMode == AddressMode::absolute_y) return kAlwaysDummy ? absolute_y_always() : absolute_y();
  if constexpr (kMode == AddressMode::indirect_x) return indirect_x();
  if constexpr (kMode == AddressMode::indirect_y) return kAlwaysDummy ? indirect_y_always() : indirect_y();
}

// The value read is written back unchanged before the result.
template <AddressMode kMode>
void modify(alu::ModifyOp op) {
  const u16 address = operand_address<kMode, true>();
  const u8 value = read_cycle(address, 0);
  write_cycle(address, value, 0);
  write_cycle(address, alu::apply_modify(op, cpu, value), kLastCycle);
}

template <u8 kOpcode>
void execute_form() {
  constexpr InstructionForm form = kInstructionForms[kOpcode];
  constexpr AddressMode mode = form.mode;
  if constexpr (form.shape == Shape::read) {
    alu::apply_read(alu::ReadOp(form.op), cpu, read_cycle(operand_address<mode, false>(), kLastCycle));
  } else if constexpr (form.shape == Shape::store) {
    const u16 address = operand_address<mode, true>();
    write_cycle(address, alu::store_value(alu::StoreSource(form.op), cpu), kLastCycle);
  } else if constexpr (form.shape == Shape::modify) {
    modify<mode>(alu::ModifyOp(form.op));
  } else if constexpr (form.shape == Shape::modify_a) {
    implied();
    cpu.a = alu::apply_modify(alu::ModifyOp(form.op), cpu, cpu.a);
  } else if constexpr (form.shape == Shape::implied) {
    implied();
    alu::apply_implied(alu::ImpliedOp(form.op), cpu);
  } else if constexpr (form.shape == Shape::branch) {
    branch(alu::branch_taken(alu::Condition(form.op), cpu));
  } else if constexpr (form.shape == Shape::jsr) {
    jsr();
  } else if constexpr (form.shape == Shape::rts) {
    rts();
  } else if constexpr (form.shape == Shape::rti) {
    rti();
  } else if constexpr (form.shape == Shape::pha) {
    pha();
  } else if constexpr (form.shape == Shape::php) {
    php();
  } else if constexpr (form.shape == Shape::pla) {
    pla();
  } else if constexpr (form.shape == Shape::plp) {
    plp();
  } else if constexpr (form.shape == Shape::jmp) {
    jmp_absolute();
  } else if constexpr (form.shape == Shape::jmp_indirect) {
    jmp_indirect();
  } else if constexpr (form.shape == Shape::brk) {
    brk();
  } else if constexpr (form.shape == Shape::jam) {
    jam();
  } else if constexpr (form.shape == Shape::sha && mode == AddressMode::indirect_y) {
    sha_indirect_y();
  } else if constexpr (form.shape == Shape::sha) {
    sha_absolute_y();
  } else if constexpr (form.shape == Shape::shx) {
    shx();
  } else if constexpr (form.shape == Shape::shy) {
    shy();
  } else {
    static_assert(form.shape == Shape::tas);
    tas();
  }
}

using FormExecutor = void (*)();

template <size_t... kOpcodes>
constexpr std::array<FormExecutor, 256> form_executors(std::index_sequence<kOpcodes...>) {
  return {&execute_form<u8(kOpcodes)>...};
}

constexpr std::array<FormExecutor, 256> kFormExecutors = form_executors(std::make_index_sequence<256>());

}  // namespace

void interrupt_sequence(bool brk) {
  read_cycle(brk ? u16(cpu.pc + 1) : cpu.pc, 0);
  const u16 return_address = brk ? u16(cpu.pc + 2) : cpu.pc;
  if (cpu.reset_pending) {
    // Reset runs the same cycles with the writes turned into reads: nothing is pushed.
    for (int i = 0; i < 3; ++i) {
      read_cycle(u16(0x100 | cpu.s), i == 2 ? kPoll : 0);
      --cpu.s;
    }
  } else {
    push(u8(return_address >> 8), 0);
    push(u8(return_address), 0);
    // An NMI that has arrived by this poll takes over a BRK or IRQ sequence.
    push(packed_status(brk ? 1 : 0), kPoll);
  }
  u16 vector = 0xFFFE;
  if (cpu.nmi_pending) {
    vector = 0xFFFA;
    cpu.nmi_edge = 0;
  } else if (cpu.reset_pending) {
    vector = 0xFFFC;
  }
  const u8 low = read_cycle(vector, 0);
  const u8 high = read_cycle(u16(vector + 1), kDone);
  cpu.nmi_pending = cpu.irq_pending = cpu.reset_pending = 0;
  cpu.pc = u16(low | high << 8);
  cpu.i = 1;
}

void execute_instruction() {
  if (cpu.jammed) {
    read_cycle(0xFFFF, 0);
    return;
  }
  begin_opcode_fetch(cpu.pc);
  const u8 opcode = read(cpu.pc);
  end_cycle(false);
  if (interrupt_pending()) {
    interrupt_sequence(false);
    return;
  }
  ++cpu.pc;
  kFormExecutors[opcode]();
}

}  // namespace tw
