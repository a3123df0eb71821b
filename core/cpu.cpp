/*
 * Emulates an 8-bit CPU one bus access at a time, undocumented opcodes included, and keeps all
 * registers and flags in the shared cpu object. execute_instruction fetches an opcode. If an
 * interrupt is pending after that fetch it runs interrupt_sequence; otherwise it advances pc and
 * dispatches through execute_opcode. Most cases pair an addressing-mode function, which makes
 * every access but the last, with a shape template (load, store, modify, modify_a) that makes the
 * final access, flagged kLastCycle, and applies an operation such as adc or asl. Control-flow,
 * stack and interrupt instructions spell out their cycles by hand, and BRK shares
 * interrupt_sequence with hardware interrupts.
 */
#include "core/cpu.h"

#include "core/machine.h"

namespace tw {

namespace {

// ---------------------------------------------------------------------------------------------
// Flags and arithmetic. Decimal mode does not exist on this CPU: D is only stored and pushed.

void set_zn(u8 value) {
  cpu.z = value == 0;
  // N takes bit 7 of the value; the shift of a u8 leaves only 0 or 1.
  cpu.n = value >> 7;
}

void lda(u8 value) { set_zn(cpu.a = value); }
void ldx(u8 value) { set_zn(cpu.x = value); }
void ldy(u8 value) { set_zn(cpu.y = value); }
// The chained assignment puts the same value in X and A, then sets Z and N from it.
void lax(u8 value) { set_zn(cpu.a = cpu.x = value); }
void ora(u8 value) { set_zn(cpu.a |= value); }
void and_a(u8 value) { set_zn(cpu.a &= value); }
void eor(u8 value) { set_zn(cpu.a ^= value); }
void ignore(u8) {}

void adc(u8 value) {
  // The sum is taken in unsigned so the carry out of bit 7 survives as bit 8: A=$FF, value=$01,
  // C=0 gives $100, so C becomes 1 and A becomes $00.
  const unsigned sum = cpu.a + value + cpu.c;
  // V is set when both inputs share a sign bit and the result's differs: $50+$50 gives $A0, where
  // a^value is 0 and a^sum has bit 7 set, so V=1.
  cpu.v = (~(cpu.a ^ value) & (cpu.a ^ sum) & 0x80) != 0;
  cpu.c = sum > 0xFF;
  set_zn(cpu.a = u8(sum));
}

// Subtraction is addition of the one's complement with C as the inverted borrow: A=5, value=3, C=1
// gives 5+$FC+1=$102, so A=2 and C=1 (no borrow).
void sbc(u8 value) { adc(u8(~value)); }

void compare(u8 reg, u8 value) {
  // C is an unsigned reg >= value test, and Z and N come from the 8-bit difference: reg=$10,
  // value=$20 gives C=0 and difference $F0, so N=1.
  cpu.c = reg >= value;
  set_zn(u8(reg - value));
}

void cmp(u8 value) { compare(cpu.a, value); }
void cpx(u8 value) { compare(cpu.x, value); }
void cpy(u8 value) { compare(cpu.y, value); }

// Only Z depends on A; N and V are copied from bits 7 and 6 of the operand itself.
void bit(u8 value) {
  cpu.z = (cpu.a & value) == 0;
  cpu.n = value >> 7;
  cpu.v = value >> 6 & 1;
}

void anc(u8 value) {
  and_a(value);
  // C copies bit 7 of the AND result, which and_a has just placed in N.
  cpu.c = cpu.n;
}

void alr(u8 value) {
  const u8 t = cpu.a & value;
  // The carry takes bit 0 of the AND result before the shift drops it.
  cpu.c = t & 1;
  set_zn(cpu.a = t >> 1);
}

void arr(u8 value) {
  // The AND result rotates right through the old carry.
  const u8 result = u8((cpu.a & value) >> 1 | cpu.c << 7);
  // C and V come from bits 6 and 5 of the rotated result, not from the shift: A&value=$FF with C=0
  // gives $7F, so C=1 and V=1^1=0.
  cpu.c = result >> 6 & 1;
  cpu.v = (result >> 6 ^ result >> 5) & 1;
  set_zn(cpu.a = result);
}

void ane(u8 value) { set_zn(cpu.a = cpu.x & value); }

// Like a compare on A AND X, but the difference is kept in X; V is left alone.
void axs(u8 value) {
  const u8 t = cpu.a & cpu.x;
  cpu.c = t >= value;
  set_zn(cpu.x = u8(t - value));
}

void las(u8 value) { set_zn(cpu.a = cpu.x = cpu.s = value & cpu.s); }

u8 asl(u8 value) {
  cpu.c = value >> 7;
  const u8 result = u8(value << 1);
  set_zn(result);
  return result;
}

u8 lsr(u8 value) {
  cpu.c = value & 1;
  const u8 result = value >> 1;
  set_zn(result);
  return result;
}

u8 rol(u8 value) {
  // The result is built before C is overwritten, so the old carry enters bit 0.
  const u8 result = u8(value << 1 | cpu.c);
  cpu.c = value >> 7;
  set_zn(result);
  return result;
}

u8 ror(u8 value) {
  // As in rol, the old carry enters bit 7 before C takes the bit shifted out.
  const u8 result = u8(value >> 1 | cpu.c << 7);
  cpu.c = value & 1;
  set_zn(result);
  return result;
}

// Unlike adc, inc and dec leave C and V untouched.
u8 inc(u8 value) {
  set_zn(++value);
  return value;
}

u8 dec(u8 value) {
  set_zn(--value);
  return value;
}

u8 slo(u8 value) {
  // The combined opcodes return the shifted or rotated byte for the caller to write back while
  // also folding it into A; the final flags are those of the A operation.
  const u8 result = asl(value);
  ora(result);
  return result;
}

u8 rla(u8 value) {
  const u8 result = rol(value);
  and_a(result);
  return result;
}

u8 sre(u8 value) {
  const u8 result = lsr(value);
  eor(result);
  return result;
}

u8 rra(u8 value) {
  const u8 result = ror(value);
  adc(result);
  return result;
}

u8 dcp(u8 value) {
  // The decrement sets no flags of its own; C, Z and N come only from comparing A with the
  // decremented byte.
  const u8 result = u8(value - 1);
  cmp(result);
  return result;
}

u8 isc(u8 value) {
  const u8 result = u8(value + 1);
  sbc(result);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Addressing modes: every cycle up to the instruction's final access, which the caller makes.

u8 fetch_byte() { return read_cycle(cpu.pc++, 0); }

u16 fetch_word() {
  // The low byte is read in its own statement because the evaluation order of two fetch_byte calls
  // in one expression is unspecified.
  const u8 low = fetch_byte();
  return u16(low | fetch_byte() << 8);
}

// The address with the index added to the low byte only, before the carry reaches the high byte.
u16 uncarried(u16 base, u16 address) { return u16((base & 0xFF00) | (address & 0x00FF)); }
// True when the two addresses differ in their high byte: $12F0 + $20 gives $1310, which crosses.
bool crosses_page(u16 base, u16 address) { return ((base ^ address) & 0xFF00) != 0; }

// Returns the operand's own address so the caller's final read fetches it; pc moves past it.
u16 immediate() { return cpu.pc++; }
u16 zero_page() { return fetch_byte(); }

u16 zero_page_indexed(u8 index) {
  const u8 base = fetch_byte();
  // A dummy read from the unindexed address fills the cycle spent adding the index.
  read_cycle(base, 0);
  // The sum wraps inside page zero: base $F0 with index $20 gives $0010, not $0110.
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
  // For base $12F0 and index $20 the dummy read hits $1210 and the real access goes to $1310;
  // within a page a read skips the dummy cycle, so a load is one cycle shorter.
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
  // The pointer and pointer+1 both wrap in page zero: a pointer of $FF takes its high byte from
  // $00.
  const u8 pointer = u8(base + cpu.x);
  const u8 low = read_cycle(pointer, 0);
  return u16(low | read_cycle(u8(pointer + 1), 0) << 8);
}

u16 indirect_pointer() {
  const u8 pointer = fetch_byte();
  const u8 low = read_cycle(pointer, 0);
  // The u8 cast keeps the high-byte read in page zero, as in indirect_x.
  return u16(low | read_cycle(u8(pointer + 1), 0) << 8);
}

u16 indirect_y() { return indexed<false>(indirect_pointer(), cpu.y); }
u16 indirect_y_always() { return indexed<true>(indirect_pointer(), cpu.y); }

// ---------------------------------------------------------------------------------------------
// Instruction shapes.

template <u16 (*Mode)(), void (*Op)(u8)>
void load() {
  // Mode() makes the earlier cycles; this read is the instruction's last and the operation sees
  // only its value.
  Op(read_cycle(Mode(), kLastCycle));
}

template <u16 (*Mode)()>
void store(u8 value) {
  write_cycle(Mode(), value, kLastCycle);
}

// The value read is written back unchanged before the result.
template <u16 (*Mode)(), u8 (*Op)(u8)>
void modify() {
  // Mode() runs once, so the address and its dummy cycles are not repeated for the three accesses
  // below.
  const u16 address = Mode();
  const u8 value = read_cycle(address, 0);
  write_cycle(address, value, 0);
  write_cycle(address, Op(value), kLastCycle);
}

template <u8 (*Op)(u8)>
void modify_a() {
  // The dummy read leaves pc unchanged: accumulator forms have no operand byte.
  read_cycle(cpu.pc, kLastCycle);
  cpu.a = Op(cpu.a);
}

// Implied instructions read the byte after the opcode; flag changes follow the poll.
void implied() { read_cycle(cpu.pc, kLastCycle); }

void transfer(u8& to, u8 value) {
  implied();
  set_zn(to = value);
}

void set_flag(u8& flag, u8 value) {
  implied();
  flag = value;
}

// The operand read polls. A taken branch that stays in its page does not poll again, so an
// interrupt that arrives during it waits for one more instruction.
void branch(bool taken) {
  if (!taken) {
    // Not taken: the operand read is the last cycle, and pc just steps over it.
    read_cycle(cpu.pc++, kLastCycle);
    return;
  }
  // Taken: the operand read carries kPoll even though more cycles follow.
  const u8 offset = read_cycle(cpu.pc++, kPoll);
  const u16 next = cpu.pc;
  // The offset is signed and counts from the next instruction: next=$10F0 with $20 gives $1110,
  // with $F0 (-16) gives $10E0.
  const u16 target = u16(next + i8(offset));
  if (crosses_page(next, target)) {
    // A page crossing costs two more reads: next, then the target with only its low byte changed,
    // $1010 for target $1110.
    read_cycle(next, 0);
    read_cycle(uncarried(next, target), kPollKeep | kDone);
  } else {
    read_cycle(next, kDone);
  }
  // pc changes only after the extra reads, which read from the old page.
  cpu.pc = target;
}

void push(u8 value, u8 options) {
  // The stack lives in page $01, and S is a u8, so it wraps within that page.
  write_cycle(u16(0x100 | cpu.s), value, options);
  --cpu.s;
}

u8 pull(u8 options) {
  // Pull increments S before reading, mirroring push, which writes before decrementing.
  ++cpu.s;
  return read_cycle(u16(0x100 | cpu.s), options);
}

void stack_dummy_read() { read_cycle(u16(0x100 | cpu.s), 0); }

void jsr() {
  // After the low byte pc points at the high byte, so the pushed address is the last byte of the
  // JSR, one short of the next instruction.
  const u8 low = fetch_byte();
  stack_dummy_read();
  push(u8(cpu.pc >> 8), 0);
  push(u8(cpu.pc), 0);
  // The high byte is read only after the pushes, as the last cycle.
  const u8 high = read_cycle(cpu.pc, kLastCycle);
  cpu.pc = u16(low | high << 8);
}

void rts() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  const u8 low = pull(0);
  const u16 address = u16(low | pull(0) << 8);
  read_cycle(address, kLastCycle);
  // Adds back the one that jsr left off the pushed address.
  cpu.pc = u16(address + 1);
}

void rti() {
  read_cycle(cpu.pc, 0);
  stack_dummy_read();
  // Status comes off the stack first, then the address; unlike rts, no one is added.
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
  // PHP pushes with the same argument as BRK, 1; hardware interrupts pass 0.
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
  // The carry of pointer+1 is dropped: pointer $12FF takes its low byte from $12FF and its high
  // byte from $1200.
  cpu.pc = u16(low | read_cycle(uncarried(pointer, u16(pointer + 1)), kLastCycle) << 8);
}

void brk() {
  // execute_instruction has already stepped pc past the opcode; moving it back gives
  // interrupt_sequence the same pc for BRK as for a hardware interrupt, taken before that step.
  --cpu.pc;
  interrupt_sequence(true);
}

void jam() {
  read_cycle(cpu.pc, 0);
  // Reads from the top of memory before the CPU stops.
  read_cycle(0xFFFF, 0);
  read_cycle(0xFFFE, 0);
  read_cycle(0xFFFE, kDone);
  // pc moves back onto the jam opcode; with jammed set, execute_instruction from then on only
  // reads $FFFF, one access per call.
  --cpu.pc;
  cpu.jammed = 1;
}

// SHA, TAS, SHX, SHY: the stored value is ANDed with the base's high byte plus one, unless a DMA
// took the bus just before the dummy read (then the high byte floats to $FF); on a page crossing
// the stored register also lands on the address's high byte.
void store_high_and(u16 base, u8 index, u8 value, u8 address_mask) {
  const u16 address = u16(base + index);
  // The dummy read always happens, page crossing or not.
  read_cycle(uncarried(base, address), 0);
  const u8 high = frame.halt_cycles != 0 ? 0xFF : u8((base >> 8) + 1);
  // On a page crossing the high byte is ANDed with the mask: base $12F0, Y=$20, X=$05 gives
  // address $1310, stored at $0110, since $13&$05=$01.
  const u16 target = crosses_page(base, address) ? u16((address & 0xFF) | ((address >> 8) & address_mask) << 8)
                                                  : address;
  write_cycle(target, value & high, kLastCycle);
}

u8 sha_value() { return cpu.a & (cpu.x | 0xF5); }

void sha_indirect_y() { store_high_and(indirect_pointer(), cpu.y, sha_value(), cpu.x); }
void sha_absolute_y() { store_high_and(fetch_word(), cpu.y, sha_value(), cpu.x); }
void shx() { store_high_and(fetch_word(), cpu.y, cpu.x, cpu.x); }
void shy() { store_high_and(fetch_word(), cpu.x, cpu.y, cpu.y); }

void tas() {
  const u16 base = fetch_word();
  // S is set from A AND X before the store, which then proceeds as SHA absolute,Y.
  cpu.s = cpu.a & cpu.x;
  store_high_and(base, cpu.y, sha_value(), cpu.x);
}

void execute_opcode(u8 opcode) {
  switch (opcode) {
    case 0x00: brk(); break;
    case 0x01: load<indirect_x, ora>(); break;
    case 0x03: modify<indirect_x, slo>(); break;
    // ignore turns load into the operand-reading NOPs: every read of the mode happens,
    // page-crossing dummies included, and the value is dropped.
    case 0x04: load<zero_page, ignore>(); break;
    case 0x05: load<zero_page, ora>(); break;
    case 0x06: modify<zero_page, asl>(); break;
    case 0x07: modify<zero_page, slo>(); break;
    case 0x08: php(); break;
    case 0x09: load<immediate, ora>(); break;
    case 0x0A: modify_a<asl>(); break;
    case 0x0B: load<immediate, anc>(); break;
    case 0x0C: load<absolute, ignore>(); break;
    case 0x0D: load<absolute, ora>(); break;
    case 0x0E: modify<absolute, asl>(); break;
    case 0x0F: modify<absolute, slo>(); break;

    case 0x10: branch(!cpu.n); break;
    case 0x11: load<indirect_y, ora>(); break;
    // Read-modify-write and store forms of indirect,Y always take the dummy cycle, so their timing
    // never depends on crossing a page.
    case 0x13: modify<indirect_y_always, slo>(); break;
    case 0x14: load<zero_page_x, ignore>(); break;
    case 0x15: load<zero_page_x, ora>(); break;
    case 0x16: modify<zero_page_x, asl>(); break;
    case 0x17: modify<zero_page_x, slo>(); break;
    case 0x18: set_flag(cpu.c, 0); break;
    case 0x19: load<absolute_y, ora>(); break;
    // One-byte NOPs share the implied dummy read of the following byte.
    case 0x1A: implied(); break;
    case 0x1B: modify<absolute_y_always, slo>(); break;
    case 0x1C: load<absolute_x, ignore>(); break;
    case 0x1D: load<absolute_x, ora>(); break;
    case 0x1E: modify<absolute_x_always, asl>(); break;
    case 0x1F: modify<absolute_x_always, slo>(); break;

    case 0x20: jsr(); break;
    case 0x21: load<indirect_x, and_a>(); break;
    case 0x23: modify<indirect_x, rla>(); break;
    case 0x24: load<zero_page, bit>(); break;
    case 0x25: load<zero_page, and_a>(); break;
    case 0x26: modify<zero_page, rol>(); break;
    case 0x27: modify<zero_page, rla>(); break;
    case 0x28: plp(); break;
    case 0x29: load<immediate, and_a>(); break;
    case 0x2A: modify_a<rol>(); break;
    case 0x2B: load<immediate, anc>(); break;
    case 0x2C: load<absolute, bit>(); break;
    case 0x2D: load<absolute, and_a>(); break;
    case 0x2E: modify<absolute, rol>(); break;
    case 0x2F: modify<absolute, rla>(); break;

    case 0x30: branch(cpu.n); break;
    case 0x31: load<indirect_y, and_a>(); break;
    case 0x33: modify<indirect_y_always, rla>(); break;
    case 0x34: load<zero_page_x, ignore>(); break;
    case 0x35: load<zero_page_x, and_a>(); break;
    case 0x36: modify<zero_page_x, rol>(); break;
    case 0x37: modify<zero_page_x, rla>(); break;
    case 0x38: set_flag(cpu.c, 1); break;
    case 0x39: load<absolute_y, and_a>(); break;
    case 0x3A: implied(); break;
    case 0x3B: modify<absolute_y_always, rla>(); break;
    case 0x3C: load<absolute_x, ignore>(); break;
    case 0x3D: load<absolute_x, and_a>(); break;
    case 0x3E: modify<absolute_x_always, rol>(); break;
    case 0x3F: modify<absolute_x_always, rla>(); break;

    case 0x40: rti(); break;
    case 0x41: load<indirect_x, eor>(); break;
    case 0x43: modify<indirect_x, sre>(); break;
    case 0x44: load<zero_page, ignore>(); break;
    case 0x45: load<zero_page, eor>(); break;
    case 0x46: modify<zero_page, lsr>(); break;
    case 0x47: modify<zero_page, sre>(); break;
    case 0x48: pha(); break;
    case 0x49: load<immediate, eor>(); break;
    case 0x4A: modify_a<lsr>(); break;
    case 0x4B: load<immediate, alr>(); break;
    case 0x4C: jmp_absolute(); break;
    case 0x4D: load<absolute, eor>(); break;
    case 0x4E: modify<absolute, lsr>(); break;
    case 0x4F: modify<absolute, sre>(); break;

    case 0x50: branch(!cpu.v); break;
    case 0x51: load<indirect_y, eor>(); break;
    case 0x53: modify<indirect_y_always, sre>(); break;
    case 0x54: load<zero_page_x, ignore>(); break;
    case 0x55: load<zero_page_x, eor>(); break;
    case 0x56: modify<zero_page_x, lsr>(); break;
    case 0x57: modify<zero_page_x, sre>(); break;
    case 0x58: set_flag(cpu.i, 0); break;
    case 0x59: load<absolute_y, eor>(); break;
    case 0x5A: implied(); break;
    case 0x5B: modify<absolute_y_always, sre>(); break;
    case 0x5C: load<absolute_x, ignore>(); break;
    case 0x5D: load<absolute_x, eor>(); break;
    case 0x5E: modify<absolute_x_always, lsr>(); break;
    case 0x5F: modify<absolute_x_always, sre>(); break;

    case 0x60: rts(); break;
    case 0x61: load<indirect_x, adc>(); break;
    case 0x63: modify<indirect_x, rra>(); break;
    case 0x64: load<zero_page, ignore>(); break;
    case 0x65: load<zero_page, adc>(); break;
    case 0x66: modify<zero_page, ror>(); break;
    case 0x67: modify<zero_page, rra>(); break;
    case 0x68: pla(); break;
    case 0x69: load<immediate, adc>(); break;
    case 0x6A: modify_a<ror>(); break;
    case 0x6B: load<immediate, arr>(); break;
    case 0x6C: jmp_indirect(); break;
    case 0x6D: load<absolute, adc>(); break;
    case 0x6E: modify<absolute, ror>(); break;
    case 0x6F: modify<absolute, rra>(); break;

    case 0x70: branch(cpu.v); break;
    case 0x71: load<indirect_y, adc>(); break;
    case 0x73: modify<indirect_y_always, rra>(); break;
    case 0x74: load<zero_page_x, ignore>(); break;
    case 0x75: load<zero_page_x, adc>(); break;
    case 0x76: modify<zero_page_x, ror>(); break;
    case 0x77: modify<zero_page_x, rra>(); break;
    case 0x78: set_flag(cpu.i, 1); break;
    case 0x79: load<absolute_y, adc>(); break;
    case 0x7A: implied(); break;
    case 0x7B: modify<absolute_y_always, rra>(); break;
    case 0x7C: load<absolute_x, ignore>(); break;
    case 0x7D: load<absolute_x, adc>(); break;
    case 0x7E: modify<absolute_x_always, ror>(); break;
    case 0x7F: modify<absolute_x_always, rra>(); break;

    case 0x80: load<immediate, ignore>(); break;
    case 0x81: store<indirect_x>(cpu.a); break;
    case 0x82: load<immediate, ignore>(); break;
    case 0x83: store<indirect_x>(cpu.a & cpu.x); break;
    case 0x84: store<zero_page>(cpu.y); break;
    case 0x85: store<zero_page>(cpu.a); break;
    case 0x86: store<zero_page>(cpu.x); break;
    case 0x87: store<zero_page>(cpu.a & cpu.x); break;
    // The new value is computed before implied() runs, and transfer then stores it and sets Z and
    // N after the cycle.
    case 0x88: transfer(cpu.y, u8(cpu.y - 1)); break;
    case 0x89: load<immediate, ignore>(); break;
    case 0x8A: transfer(cpu.a, cpu.x); break;
    case 0x8B: load<immediate, ane>(); break;
    case 0x8C: store<absolute>(cpu.y); break;
    case 0x8D: store<absolute>(cpu.a); break;
    case 0x8E: store<absolute>(cpu.x); break;
    case 0x8F: store<absolute>(cpu.a & cpu.x); break;

    case 0x90: branch(!cpu.c); break;
    case 0x91: store<indirect_y_always>(cpu.a); break;
    case 0x93: sha_indirect_y(); break;
    case 0x94: store<zero_page_x>(cpu.y); break;
    case 0x95: store<zero_page_x>(cpu.a); break;
    case 0x96: store<zero_page_y>(cpu.x); break;
    case 0x97: store<zero_page_y>(cpu.a & cpu.x); break;
    case 0x98: transfer(cpu.a, cpu.y); break;
    case 0x99: store<absolute_y_always>(cpu.a); break;
    // TXS goes through set_flag rather than transfer because it changes S without touching Z or N.
    case 0x9A: set_flag(cpu.s, cpu.x); break;
    case 0x9B: tas(); break;
    case 0x9C: shy(); break;
    case 0x9D: store<absolute_x_always>(cpu.a); break;
    case 0x9E: shx(); break;
    case 0x9F: sha_absolute_y(); break;

    case 0xA0: load<immediate, ldy>(); break;
    case 0xA1: load<indirect_x, lda>(); break;
    case 0xA2: load<immediate, ldx>(); break;
    case 0xA3: load<indirect_x, lax>(); break;
    case 0xA4: load<zero_page, ldy>(); break;
    case 0xA5: load<zero_page, lda>(); break;
    case 0xA6: load<zero_page, ldx>(); break;
    case 0xA7: load<zero_page, lax>(); break;
    case 0xA8: transfer(cpu.y, cpu.a); break;
    case 0xA9: load<immediate, lda>(); break;
    case 0xAA: transfer(cpu.x, cpu.a); break;
    case 0xAB: load<immediate, lax>(); break;
    case 0xAC: load<absolute, ldy>(); break;
    case 0xAD: load<absolute, lda>(); break;
    case 0xAE: load<absolute, ldx>(); break;
    case 0xAF: load<absolute, lax>(); break;

    case 0xB0: branch(cpu.c); break;
    case 0xB1: load<indirect_y, lda>(); break;
    case 0xB3: load<indirect_y, lax>(); break;
    case 0xB4: load<zero_page_x, ldy>(); break;
    case 0xB5: load<zero_page_x, lda>(); break;
    case 0xB6: load<zero_page_y, ldx>(); break;
    case 0xB7: load<zero_page_y, lax>(); break;
    case 0xB8: set_flag(cpu.v, 0); break;
    case 0xB9: load<absolute_y, lda>(); break;
    case 0xBA: transfer(cpu.x, cpu.s); break;
    case 0xBB: load<absolute_y, las>(); break;
    case 0xBC: load<absolute_x, ldy>(); break;
    case 0xBD: load<absolute_x, lda>(); break;
    case 0xBE: load<absolute_y, ldx>(); break;
    case 0xBF: load<absolute_y, lax>(); break;

    case 0xC0: load<immediate, cpy>(); break;
    case 0xC1: load<indirect_x, cmp>(); break;
    case 0xC2: load<immediate, ignore>(); break;
    case 0xC3: modify<indirect_x, dcp>(); break;
    case 0xC4: load<zero_page, cpy>(); break;
    case 0xC5: load<zero_page, cmp>(); break;
    case 0xC6: modify<zero_page, dec>(); break;
    case 0xC7: modify<zero_page, dcp>(); break;
    case 0xC8: transfer(cpu.y, u8(cpu.y + 1)); break;
    case 0xC9: load<immediate, cmp>(); break;
    case 0xCA: transfer(cpu.x, u8(cpu.x - 1)); break;
    case 0xCB: load<immediate, axs>(); break;
    case 0xCC: load<absolute, cpy>(); break;
    case 0xCD: load<absolute, cmp>(); break;
    case 0xCE: modify<absolute, dec>(); break;
    case 0xCF: modify<absolute, dcp>(); break;

    case 0xD0: branch(!cpu.z); break;
    case 0xD1: load<indirect_y, cmp>(); break;
    case 0xD3: modify<indirect_y_always, dcp>(); break;
    case 0xD4: load<zero_page_x, ignore>(); break;
    case 0xD5: load<zero_page_x, cmp>(); break;
    case 0xD6: modify<zero_page_x, dec>(); break;
    case 0xD7: modify<zero_page_x, dcp>(); break;
    case 0xD8: set_flag(cpu.d, 0); break;
    case 0xD9: load<absolute_y, cmp>(); break;
    case 0xDA: implied(); break;
    case 0xDB: modify<absolute_y_always, dcp>(); break;
    case 0xDC: load<absolute_x, ignore>(); break;
    case 0xDD: load<absolute_x, cmp>(); break;
    case 0xDE: modify<absolute_x_always, dec>(); break;
    case 0xDF: modify<absolute_x_always, dcp>(); break;

    case 0xE0: load<immediate, cpx>(); break;
    case 0xE1: load<indirect_x, sbc>(); break;
    case 0xE2: load<immediate, ignore>(); break;
    case 0xE3: modify<indirect_x, isc>(); break;
    case 0xE4: load<zero_page, cpx>(); break;
    case 0xE5: load<zero_page, sbc>(); break;
    case 0xE6: modify<zero_page, inc>(); break;
    case 0xE7: modify<zero_page, isc>(); break;
    case 0xE8: transfer(cpu.x, u8(cpu.x + 1)); break;
    case 0xE9: load<immediate, sbc>(); break;
    case 0xEA: implied(); break;
    // $EB repeats SBC immediate.
    case 0xEB: load<immediate, sbc>(); break;
    case 0xEC: load<absolute, cpx>(); break;
    case 0xED: load<absolute, sbc>(); break;
    case 0xEE: modify<absolute, inc>(); break;
    case 0xEF: modify<absolute, isc>(); break;

    case 0xF0: branch(cpu.z); break;
    case 0xF1: load<indirect_y, sbc>(); break;
    case 0xF3: modify<indirect_y_always, isc>(); break;
    case 0xF4: load<zero_page_x, ignore>(); break;
    case 0xF5: load<zero_page_x, sbc>(); break;
    case 0xF6: modify<zero_page_x, inc>(); break;
    case 0xF7: modify<zero_page_x, isc>(); break;
    case 0xF8: set_flag(cpu.d, 1); break;
    case 0xF9: load<absolute_y, sbc>(); break;
    case 0xFA: implied(); break;
    case 0xFB: modify<absolute_y_always, isc>(); break;
    case 0xFC: load<absolute_x, ignore>(); break;
    case 0xFD: load<absolute_x, sbc>(); break;
    case 0xFE: modify<absolute_x_always, inc>(); break;
    case 0xFF: modify<absolute_x_always, isc>(); break;

    // The halting opcodes: $02, $12, ... $72, $92, $B2, $D2, $F2.
    default: jam(); break;
  }
}

}  // namespace

void interrupt_sequence(bool brk) {
  // For BRK this reads the byte after the opcode, and for an interrupt the opcode byte again; pc
  // here is the opcode's address in both cases.
  read_cycle(brk ? u16(cpu.pc + 1) : cpu.pc, 0);
  // BRK returns past its opcode and the byte after it; an interrupt returns to the opcode it cut
  // off.
  const u16 return_address = brk ? u16(cpu.pc + 2) : cpu.pc;
  if (cpu.reset_pending) {
    // Reset runs the same cycles with the writes turned into reads: nothing is pushed.
    for (int i = 0; i < 3; ++i) {
      // S still drops by three, and the third access polls as the status push does.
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
  // NMI is checked first, then reset; otherwise BRK and IRQ share $FFFE.
  if (cpu.nmi_pending) {
    vector = 0xFFFA;
    // Taking the NMI clears its edge, so a later NMI needs a new edge.
    cpu.nmi_edge = 0;
  } else if (cpu.reset_pending) {
    vector = 0xFFFC;
  }
  const u8 low = read_cycle(vector, 0);
  const u8 high = read_cycle(u16(vector + 1), kDone);
  // Every pending request is cleared once the vector is read, so an IRQ pending during an NMI or
  // BRK is dropped too.
  cpu.nmi_pending = cpu.irq_pending = cpu.reset_pending = 0;
  cpu.pc = u16(low | high << 8);
  cpu.i = 1;
}

void execute_instruction() {
  if (cpu.jammed) {
    // A jammed CPU spends one read of $FFFF per call and never reaches an opcode.
    read_cycle(0xFFFF, 0);
    return;
  }
  begin_opcode_fetch(cpu.pc);
  const u8 opcode = read(cpu.pc);
  end_cycle(false);
  // The check comes after the opcode fetch cycle; pc has not moved, so the same opcode is fetched
  // again after the handler returns.
  if (interrupt_pending()) {
    interrupt_sequence(false);
    return;
  }
  ++cpu.pc;
  execute_opcode(opcode);
}

}  // namespace tw
