/*
 * Turns one 6502 instruction, read from a 4 KiB window of known code bytes, into C++ source that
 * replays its bus cycles one at a time through read_cycle and write_cycle. emit_instruction writes
 * a label, a stop check and the opcode fetch, then emit_body picks an emitter by the form's shape.
 * Memory operands go through operand(), which emits the address cycles and says whether the
 * effective address is fixed at generation time. go_to turns a jump into a goto when the target is
 * in code.starts, and otherwise into leave(r, target) back to the dispatcher. A write that may
 * reach the cartridge also leaves, so the dispatcher sees the current mapping.
 */
#include "tools/native_emitter/instruction_emitter.h"

#include "machine/instruction_forms.h"
#include "tools/native_emitter/emit_text.h"

namespace tw {

// An address is known when its high four bits equal window_base: with window_base 0xE000, 0xE123
// is known and 0xD123 is not.
bool known_address(const QuarterCode& code, u16 address) { return (address & 0xF000) == code.window_base; }

// Indexes by the low 12 bits only, so it gives the window byte at that offset whatever the high
// bits are.
u8 known_byte(const QuarterCode& code, u16 address) { return code.window[address & 0xFFF]; }

// True when the whole instruction ends inside the window: a 3-byte form at offset 0xFFE gives
// 0xFFE + 3 = 0x1001, which is past 0x1000, so false.
bool fits_window(const QuarterCode& code, u16 address) {
  const int length = form_length(kInstructionForms[known_byte(code, address)]);
  return (address & 0xFFF) + length <= 0x1000;
}

// "L_" and four uppercase hex digits, e.g. L_E014; the 8-byte buffer holds "L_FFFF" and its
// terminator.
std::string label_of(u16 address) {
  char text[8];
  std::snprintf(text, sizeof text, "L_%04X", address);
  return text;
}

namespace {

// Option text for a cycle with no flags; it is pasted into the emitted argument list as is.
const char* kNoOptions = "0";

std::string word(u16 value) { return hex4(value); }

// A read whose value is not used: a known byte of the window needs no dispatch.
std::string dummy_read(const QuarterCode& code, u16 address, const char* options) {
  // A window address gets read_known_cycle with its byte baked in, so the emitted code already has
  // the value.
  if (known_address(code, address))
    return "    read_known_cycle(" + word(address) + ", " + hex2(known_byte(code, address)) + ", " + options + ");\n";
  return "    read_cycle(" + word(address) + ", " + options + ");\n";
}

// A read of a fixed address into the constant `name`.
std::string read_into(const QuarterCode& code, u16 address, const char* options, const std::string& name) {
  // For a window address the bus cycle is still emitted, through dummy_read, and the constant is
  // then bound to the known byte.
  if (known_address(code, address))
    return dummy_read(code, address, options) + "    const u8 " + name + " = " + hex2(known_byte(code, address)) +
           ";\n";
  return "    const u8 " + name + " = read_cycle(" + word(address) + ", " + options + ");\n";
}

// Where control goes next: straight on inside the function, else back to the dispatcher.
std::string go_to(const QuarterCode& code, u16 target) {
  // Any target not listed in code.starts leaves the function, even one that lies inside the
  // window.
  if (code.starts.count(target)) return "goto " + label_of(target) + ";";
  return "return leave(r, " + word(target) + ");";
}

// The effective address of a memory operand, after every cycle before the final access.
struct Operand {
  // Emitted code for the cycles up to, but not including, the final access.
  std::string lines;
  bool constant;
  u16 value;  // when constant
  // Fixed addresses are written as a literal; otherwise the emitted local ea is used.
  std::string expression() const { return constant ? word(value) : "ea"; }
};

// The read at the uncarried address is emitted every time for stores and modifies (always_dummy)
// and only on a page cross for reads.
Operand indexed_absolute(const std::string& fetch, u16 base, const char* index, bool always_dummy) {
  Operand out{fetch, false, 0};
  out.lines += "    const u16 ea = u16(" + word(base) + " + r." + index + ");\n";
  const std::string dummy = "read_cycle(uncarried(" + word(base) + ", ea), 0);\n";
  out.lines += always_dummy ? "    " + dummy : "    if (crosses_page(" + word(base) + ", ea)) " + dummy;
  return out;
}

// The first operand byte is always fetched as a dummy read at pc+1; zero-page modes stop after it,
// absolute modes fetch pc+2 as well.
Operand operand(const QuarterCode& code, AddressMode mode, u16 pc, bool always_dummy) {
  const u8 low = known_byte(code, u16(pc + 1));
  const u16 zero_page = low;
  std::string fetch = dummy_read(code, u16(pc + 1), kNoOptions);
  switch (mode) {
    case AddressMode::zero_page: return {fetch, true, zero_page};
    case AddressMode::zero_page_x:
    case AddressMode::zero_page_y:
      fetch += "    read_cycle(" + word(zero_page) + ", 0);\n";
      // u8 makes the indexed address wrap inside page zero: low 0xF0 with X 0x20 gives 0x0010.
      return {fetch + "    const u16 ea = u8(" + hex2(low) + " + r." + (mode == AddressMode::zero_page_x ? "x" : "y") +
                  ");\n",
              false, 0};
    case AddressMode::indirect_x:
      fetch += "    read_cycle(" + word(zero_page) + ", 0);\n";
      fetch += "    const u8 pointer = u8(" + hex2(low) + " + r.x);\n";
      fetch += "    const u8 low = read_cycle(pointer, 0);\n";
      // Both pointer reads wrap in page zero, so pointer 0xFF takes its high byte from 0x0000.
      return {fetch + "    const u16 ea = u16(low | read_cycle(u8(pointer + 1), 0) << 8);\n", false, 0};
    case AddressMode::indirect_y: {
      fetch += "    const u8 low = read_cycle(" + word(zero_page) + ", 0);\n";
      // The pointer's high byte comes from u8(low + 1), worked out here from the known operand;
      // low 0xFF reads it from 0x0000.
      fetch += "    const u16 base = u16(low | read_cycle(" + word(u8(low + 1)) + ", 0) << 8);\n";
      fetch += "    const u16 ea = u16(base + r.y);\n";
      const std::string dummy = "read_cycle(uncarried(base, ea), 0);\n";
      return {fetch + (always_dummy ? "    " + dummy : "    if (crosses_page(base, ea)) " + dummy), false, 0};
    }
    default: break;
  }
  // Little-endian operand: bytes 0x34 0x12 give base 0x1234.
  const u16 base = u16(low | known_byte(code, u16(pc + 2)) << 8);
  fetch += dummy_read(code, u16(pc + 2), kNoOptions);
  if (mode == AddressMode::absolute_x) return indexed_absolute(fetch, base, "x", always_dummy);
  if (mode == AddressMode::absolute_y) return indexed_absolute(fetch, base, "y", always_dummy);
  return {fetch, true, base};
}

// After a write that may reach the cartridge, the dispatcher must see the mapping again.
std::string bank_check(const Operand& target, u16 next) {
  // A fixed target at 0x4020 or above always leaves, e.g. 0x8000; below it, e.g. 0x2000, nothing
  // is emitted. A run-time ea asks may_switch_banks.
  const std::string leave = "return leave(r, " + word(next) + ");\n";
  if (target.constant) return target.value >= 0x4020 ? "    " + leave : "";
  return "    if (may_switch_banks(ea)) " + leave;
}

// cast("ReadOp", 3) gives "alu::ReadOp(3)".
std::string cast(const char* type, u8 op) { return std::string("alu::") + type + "(" + std::to_string(op) + ")"; }

// For immediate mode the operand fetch is itself the last cycle and carries kLastCycle; the value
// is baked in as hex.
std::string emit_read(const QuarterCode& code, const InstructionForm& form, u16 pc) {
  const std::string apply = "    alu::apply_read(" + cast("ReadOp", form.op) + ", r, ";
  if (form.mode == AddressMode::immediate) {
    const u8 value = known_byte(code, u16(pc + 1));
    return dummy_read(code, u16(pc + 1), "kLastCycle") + apply + hex2(value) + ");\n";
  }
  const Operand address = operand(code, form.mode, pc, false);
  if (address.constant)
    return address.lines + read_into(code, address.value, "kLastCycle", "value") + apply + "value);\n";
  return address.lines + apply + "read_cycle(ea, kLastCycle));\n";
}

std::string emit_store(const QuarterCode& code, const InstructionForm& form, u16 pc, u16 next) {
  // always_dummy is true, so indexed stores always do the extra read at the uncarried address.
  const Operand address = operand(code, form.mode, pc, true);
  return address.lines + "    write_cycle(" + address.expression() + ", alu::store_value(" +
         cast("StoreSource", form.op) + ", r), kLastCycle);\n" + bank_check(address, next);
}

// The value read is written back unchanged before the result.
std::string emit_modify(const QuarterCode& code, const InstructionForm& form, u16 pc, u16 next) {
  // The final write carries kLastCycle; the earlier read and the first write pass no options.
  const Operand address = operand(code, form.mode, pc, true);
  std::string out = address.lines;
  out += address.constant ? read_into(code, address.value, kNoOptions, "value")
                          : "    const u8 value = read_cycle(ea, 0);\n";
  out += "    write_cycle(" + address.expression() + ", value, 0);\n";
  out += "    write_cycle(" + address.expression() + ", alu::apply_modify(" + cast("ModifyOp", form.op) +
         ", r, value), kLastCycle);\n";
  return out + bank_check(address, next);
}

// The operand read polls; a taken branch that stays in its page does not poll again.
std::string emit_branch(const QuarterCode& code, const InstructionForm& form, u16 pc, u16 next) {
  // Signed offset from next: next 0xE010 with byte 0xFE gives 0xE00E.
  const u16 target = u16(next + i8(known_byte(code, u16(pc + 1))));
  std::string out = "    if (!alu::branch_taken(" + cast("Condition", form.op) + ", r)) {\n";
  // Not taken: the operand read is the last cycle and control goes to next.
  out += "  " + dummy_read(code, u16(pc + 1), "kLastCycle") + "      " + go_to(code, next) + "\n    }\n";
  out += dummy_read(code, u16(pc + 1), "kPoll");
  // Page cross: next 0xE0F0 and target 0xE110 add a read at 0xE010, the target's low byte in
  // next's page.
  if (((next ^ target) & 0xFF00) != 0) {
    out += dummy_read(code, next, kNoOptions);
    out += dummy_read(code, u16((next & 0xFF00) | (target & 0xFF)), "kPollKeep | kDone");
  } else {
    out += dummy_read(code, next, "kDone");
  }
  return out + "    " + go_to(code, target) + "\n";
}

// Writes at S, then decrements; pull increments first, then reads.
std::string push(const std::string& value, const char* options) {
  return "    write_cycle(stack_address(r.s), " + value + ", " + options + ");\n    --r.s;\n";
}

std::string pull(const std::string& name, const char* options) {
  return "    ++r.s;\n    const u8 " + name + " = read_cycle(stack_address(r.s), " + options + ");\n";
}

// Read at the current stack slot with no change to S, emitted ahead of the stack accesses of JSR,
// RTS, RTI, PLA and PLP.
const char* kStackDummy = "    read_cycle(stack_address(r.s), 0);\n";

std::string emit_jsr(const QuarterCode& code, u16 pc) {
  // ret is the address of the last operand byte, pushed high byte first.
  const u16 ret = u16(pc + 2);
  // The target comes from the operand bytes and becomes a goto when it is in code.starts.
  const u16 target = u16(known_byte(code, u16(pc + 1)) | known_byte(code, ret) << 8);
  std::string out = dummy_read(code, u16(pc + 1), kNoOptions) + kStackDummy;
  out += push(hex2(ret >> 8), kNoOptions) + push(hex2(ret & 0xFF), kNoOptions);
  return out + dummy_read(code, ret, "kLastCycle") + "    " + go_to(code, target) + "\n";
}

std::string emit_rts(const QuarterCode& code, u16 pc) {
  std::string out = dummy_read(code, u16(pc + 1), kNoOptions) + kStackDummy;
  out += pull("low", kNoOptions) + pull("high", kNoOptions);
  // The pulled address is read once more as the last cycle, then control goes to address + 1.
  out += "    const u16 address = u16(low | high << 8);\n    read_cycle(address, kLastCycle);\n";
  return out + "    return leave(r, u16(address + 1));\n";
}

// P is restored before the last cycle, whose poll sees the new I flag.
std::string emit_rti(const QuarterCode& code, u16 pc) {
  std::string out = dummy_read(code, u16(pc + 1), kNoOptions) + kStackDummy;
  // cpu.i is copied from the unpacked flags before the two address pulls.
  out += pull("status", kNoOptions) + "    alu::unpack_status(r, status);\n    cpu.i = r.i;\n";
  out += pull("low", kNoOptions) + pull("high", "kLastCycle");
  return out + "    return leave(r, u16(low | high << 8));\n";
}

std::string emit_jmp_indirect(const QuarterCode& code, u16 pc) {
  const u16 pointer = u16(known_byte(code, u16(pc + 1)) | known_byte(code, u16(pc + 2)) << 8);
  // High byte stays in the pointer's page: pointer 0x10FF takes its high byte from 0x1000.
  const u16 high_address = u16((pointer & 0xFF00) | ((pointer + 1) & 0xFF));
  std::string out = dummy_read(code, u16(pc + 1), kNoOptions) + dummy_read(code, u16(pc + 2), kNoOptions);
  // With both pointer bytes in the window the target is known now, so go_to may make it a plain
  // goto.
  if (known_address(code, pointer) && known_address(code, high_address)) {
    const u16 target = u16(known_byte(code, pointer) | known_byte(code, high_address) << 8);
    return out + dummy_read(code, pointer, kNoOptions) + dummy_read(code, high_address, "kLastCycle") + "    " +
           go_to(code, target) + "\n";
  }
  out += "    const u8 low = read_cycle(" + word(pointer) + ", 0);\n";
  out += "    const u8 high = read_cycle(" + word(high_address) + ", kLastCycle);\n";
  return out + "    return leave(r, u16(low | high << 8));\n";
}

std::string emit_jam(const QuarterCode& code, u16 pc) {
  std::string out = dummy_read(code, u16(pc + 1), kNoOptions) + dummy_read(code, 0xFFFF, kNoOptions);
  out += dummy_read(code, 0xFFFE, kNoOptions) + dummy_read(code, 0xFFFE, "kDone");
  // leave(r, pc) runs before cpu.jammed is set and the function returns.
  return out + "    leave(r, " + word(pc) + ");\n    cpu.jammed = 1;\n    return;\n";
}

// SHA, SHX, SHY and TAS.
std::string emit_high_and_store(const QuarterCode& code, const InstructionForm& form, u16 pc, u16 next) {
  std::string out;
  if (form.mode == AddressMode::indirect_y) {
    const u8 low = known_byte(code, u16(pc + 1));
    out = dummy_read(code, u16(pc + 1), kNoOptions);
    out += "    const u8 low = read_cycle(" + word(low) + ", 0);\n";
    out += "    const u16 base = u16(low | read_cycle(" + word(u8(low + 1)) + ", 0) << 8);\n";
  } else {
    const u16 base = u16(known_byte(code, u16(pc + 1)) | known_byte(code, u16(pc + 2)) << 8);
    out = dummy_read(code, u16(pc + 1), kNoOptions) + dummy_read(code, u16(pc + 2), kNoOptions);
    out += "    const u16 base = " + word(base) + ";\n";
  }
  // SHY indexes by X, and the others by Y; sh_store_address gets the other register.
  const bool index_x = form.shape == Shape::shy;
  const char* stored = form.shape == Shape::shx ? "r.x" : form.shape == Shape::shy ? "r.y" : "u8(r.a & (r.x | 0xF5))";
  // TAS sets S to A & X before the address and stored value are formed.
  if (form.shape == Shape::tas) out += "    r.s = r.a & r.x;\n";
  out += std::string("    const u16 ea = u16(base + r.") + (index_x ? "x" : "y") + ");\n";
  out += "    read_cycle(uncarried(base, ea), 0);\n";
  out += std::string("    const u8 value = u8(") + stored + " & sh_high_mask(base));\n";
  out += std::string("    const u16 target = sh_store_address(base, ea, ") + (index_x ? "r.y" : "r.x") + ");\n";
  out += "    write_cycle(target, value, kLastCycle);\n";
  return out + "    if (may_switch_banks(target)) return leave(r, " + word(next) + ");\n";
}

// The body of the instruction after its opcode fetch; empty `falls_through` means control never
// reaches the next instruction from here.
std::string emit_body(const QuarterCode& code, const InstructionForm& form, u16 pc, u16 next, bool& falls_through) {
  // Shapes in this first switch continue to the next instruction; emit_instruction appends the
  // jump there.
  falls_through = true;
  const std::string implied_read = dummy_read(code, u16(pc + 1), "kLastCycle");
  switch (form.shape) {
    case Shape::read: return emit_read(code, form, pc);
    case Shape::store: return emit_store(code, form, pc, next);
    case Shape::modify: return emit_modify(code, form, pc, next);
    case Shape::modify_a:
      return implied_read + "    r.a = alu::apply_modify(" + cast("ModifyOp", form.op) + ", r, r.a);\n";
    case Shape::implied: {
      std::string out = implied_read + "    alu::apply_implied(" + cast("ImpliedOp", form.op) + ", r);\n";
      const auto op = alu::ImpliedOp(form.op);
      if (op == alu::ImpliedOp::cli || op == alu::ImpliedOp::sei) out += "    cpu.i = r.i;\n";
      return out;
    }
    case Shape::pha: return dummy_read(code, u16(pc + 1), kNoOptions) + push("r.a", "kLastCycle");
    case Shape::php: return dummy_read(code, u16(pc + 1), kNoOptions) + push("alu::pack_status(r, 1)", "kLastCycle");
    case Shape::pla:
      return dummy_read(code, u16(pc + 1), kNoOptions) + kStackDummy + pull("value", "kLastCycle") +
             "    alu::apply_read(" + cast("ReadOp", u8(alu::ReadOp::lda)) + ", r, value);\n";
    case Shape::plp:
      return dummy_read(code, u16(pc + 1), kNoOptions) + kStackDummy + pull("status", "kLastCycle") +
             "    alu::unpack_status(r, status);\n    cpu.i = r.i;\n";
    case Shape::sha:
    case Shape::shx:
    case Shape::shy:
    case Shape::tas: return emit_high_and_store(code, form, pc, next);
    default: break;
  }
  // Every shape from here on transfers control itself, so nothing is appended after it.
  falls_through = false;
  switch (form.shape) {
    case Shape::branch: return emit_branch(code, form, pc, next);
    case Shape::jsr: return emit_jsr(code, pc);
    case Shape::rts: return emit_rts(code, pc);
    case Shape::rti: return emit_rti(code, pc);
    case Shape::jmp: {
      const u16 target = u16(known_byte(code, u16(pc + 1)) | known_byte(code, u16(pc + 2)) << 8);
      return dummy_read(code, u16(pc + 1), kNoOptions) + dummy_read(code, u16(pc + 2), "kLastCycle") + "    " +
             go_to(code, target) + "\n";
    }
    case Shape::jmp_indirect: return emit_jmp_indirect(code, pc);
    // leave(r, pc) is emitted before interrupt_sequence(true).
    case Shape::brk: return "    leave(r, " + word(pc) + ");\n    interrupt_sequence(true);\n    return;\n";
    // Any shape not listed in either switch is emitted as a jam.
    default: return emit_jam(code, pc);
  }
}

// Gives the instruction bytes as " A9 80" for the label's comment.
std::string bytes_comment(const QuarterCode& code, u16 pc, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", known_byte(code, u16(pc + i)));
    text += byte;
  }
  return text;
}

}  // namespace

// Each instruction begins with its label so go_to can jump to it; the stop check comes before the
// fetch, and fetch_opcode returning true enters the interrupt at pc.
std::string emit_instruction(const QuarterCode& code, u16 pc) {
  const u8 opcode = known_byte(code, pc);
  const InstructionForm& form = kInstructionForms[opcode];
  const int length = form_length(form);
  const u16 next = u16(pc + length);
  std::string out = label_of(pc) + ":  //" + bytes_comment(code, pc, length) + "\n";
  out += "  if (frame.stop) return leave(r, " + word(pc) + ");\n";
  out +=
      "  if (fetch_opcode(r, " + word(pc) + ", " + hex2(opcode) + ")) return enter_interrupt(r, " + word(pc) + ");\n";
  bool falls_through = false;
  // The braces keep locals such as ea, value and low apart from those of other instructions in the
  // same function.
  out += "  {\n" + emit_body(code, form, pc, next, falls_through) + "  }\n";
  if (falls_through) out += "  " + go_to(code, next) + "\n";
  return out;
}

}  // namespace tw
