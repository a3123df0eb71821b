/*
 * Compiles the 6502 code that a capture log saw running from RAM into view functions: C++ that
 * repeats the interpreter's bus cycles and register effects for each captured instruction.
 * read_capture gathers each address's instruction-byte variants and each 1 KiB snapshot with the
 * PCs seen executing in it. compile_snapshot decodes those PCs through op_info and emits one
 * switch case per instruction with body and view_function. It also records the bytes the view
 * depends on, as address runs with expected values and a hash. compile_views drops snapshots that
 * yield a view already kept and names the rest in order, writing each name over the '@' left in
 * the code.
 */
#include "tools/native_emitter/view_compiler.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "base/hashes.h"
#include "native/capture_log.h"
#include "native/instruction_length.h"
#include "native/log_file.h"
#include "native/ram_views.h"
#include "tools/native_emitter/emit_text.h"

namespace tw {

namespace {

// Each captured snapshot covers 1024 bytes from its start; only PCs whose offset is below this are
// compiled.
constexpr u32 kChunkSize = 1024;
// The two extra bytes let an instruction whose opcode sits in the chunk's last byte still read
// both operands: offset 1023 plus 2 is 1025, the array's last index.
constexpr u32 kSnapshotSize = kChunkSize + 2;

// One "code" record: the chunk's first address, the PCs seen executing in it, and its bytes.
struct CapturedSnapshot {
  u16 start;
  std::vector<u16> pcs;
  std::array<u8, kSnapshotSize> memory;
};

// The variants map is shared by every snapshot when deciding whether an instruction's operands are
// fixed.
struct CaptureRecords {
  std::map<u16, std::set<std::string>> variants;  // address -> instruction bytes as hex
  std::vector<CapturedSnapshot> snapshots;
};

// A field that parse_hex_field rejects is dropped without failing the list, and a trailing comma
// ends the loop because begin passes the size.
std::vector<u16> parse_pcs(std::string_view list) {
  std::vector<u16> pcs;
  for (size_t begin = 0; begin < list.size();) {
    size_t end = list.find(',', begin);
    if (end == std::string_view::npos) end = list.size();
    u32 pc = 0;
    if (parse_hex_field(list.substr(begin, end - begin), 0xFFFF, pc)) pcs.push_back(u16(pc));
    begin = end + 1;
  }
  return pcs;
}

// Fails only when the log can't be read, lacks its header, or is empty; unrecognised or malformed
// lines are skipped.
bool read_capture(const std::string& path, CaptureRecords& records, std::string& error) {
  std::vector<u8> bytes;
  if (!read_existing_log(path.c_str(), kCaptureLogHeader, bytes) || bytes.empty()) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<std::string_view> lines;
  for_each_line(bytes, [&](std::string_view line) { lines.push_back(line); });
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> f = line_fields(lines[i]);
    u32 address = 0;
    // An "insn" line adds one byte string per address, with the set removing repeats; a "code"
    // line needs at least five fields and takes its memory from the line after it.
    if (f.size() >= 3 && f[0] == "insn" && parse_hex_field(f[1], 0xFFFF, address)) {
      records.variants[u16(address)].insert(std::string(f[2]));
    } else if (f.size() >= 5 && f[0] == "code" && parse_hex_field(f[1], 0xFFFF, address) && i + 1 < lines.size()) {
      CapturedSnapshot snapshot{u16(address), parse_pcs(f[4]), {}};
      // A snapshot whose data line doesn't parse is dropped, but the ++i still consumes that line
      // so it is never read as a record.
      if (parse_snapshot_data(lines[i + 1], snapshot.memory.data())) records.snapshots.push_back(snapshot);
      ++i;
    }
  }
  return true;
}

// Operands that changed under the same opcode at an address are not compiled in.
bool operands_vary(const CaptureRecords& records, u16 address, u8 opcode) {
  const auto found = records.variants.find(address);
  if (found == records.variants.end()) return false;
  char prefix[3];
  std::snprintf(prefix, sizeof prefix, "%02X", opcode);
  int same_opcode = 0;
  // The first two hex characters of each variant are its opcode: "A910" and "A920" at one address
  // give two matches, so that LDA's operand is read live.
  for (const std::string& bytes : found->second) same_opcode += bytes.compare(0, 2, prefix) == 0;
  return same_opcode > 1;
}

// --- Instructions the stand-in compiles ------------------------------------------------------------

enum class Shape { implied, immediate, zero_page, absolute, branch, jmp, jsr, rts };
enum class Access { none, read, store, modify };

struct OpInfo {
  Shape shape;
  Access access;
  const char* op;  // the operation, or the register a store writes, or a branch condition
};

// Opcodes missing from the table return false and are left out of the view. Implied entries carry
// statement text with ZN placeholders, and read and modify entries name the operation.
bool op_info(u8 opcode, OpInfo& info) {
  static const std::map<u8, OpInfo> kOps = {
      {0x18, {Shape::implied, Access::none, "cpu.c = 0;"}},
      {0x38, {Shape::implied, Access::none, "cpu.c = 1;"}},
      {0x58, {Shape::implied, Access::none, "cpu.i = 0;"}},
      {0x78, {Shape::implied, Access::none, "cpu.i = 1;"}},
      {0xB8, {Shape::implied, Access::none, "cpu.v = 0;"}},
      {0xD8, {Shape::implied, Access::none, "cpu.d = 0;"}},
      {0xF8, {Shape::implied, Access::none, "cpu.d = 1;"}},
      {0xEA, {Shape::implied, Access::none, ""}},
      {0xAA, {Shape::implied, Access::none, "cpu.x = cpu.a; ZN(cpu.x)"}},
      {0x8A, {Shape::implied, Access::none, "cpu.a = cpu.x; ZN(cpu.a)"}},
      {0xA8, {Shape::implied, Access::none, "cpu.y = cpu.a; ZN(cpu.y)"}},
      {0x98, {Shape::implied, Access::none, "cpu.a = cpu.y; ZN(cpu.a)"}},
      {0xBA, {Shape::implied, Access::none, "cpu.x = cpu.s; ZN(cpu.x)"}},
      {0x9A, {Shape::implied, Access::none, "cpu.s = cpu.x;"}},
      {0xE8, {Shape::implied, Access::none, "cpu.x = u8(cpu.x + 1); ZN(cpu.x)"}},
      {0xC8, {Shape::implied, Access::none, "cpu.y = u8(cpu.y + 1); ZN(cpu.y)"}},
      {0xCA, {Shape::implied, Access::none, "cpu.x = u8(cpu.x - 1); ZN(cpu.x)"}},
      {0x88, {Shape::implied, Access::none, "cpu.y = u8(cpu.y - 1); ZN(cpu.y)"}},
      {0x0A, {Shape::implied, Access::modify, "asl"}},
      {0x4A, {Shape::implied, Access::modify, "lsr"}},
      {0x2A, {Shape::implied, Access::modify, "rol"}},
      {0x6A, {Shape::implied, Access::modify, "ror"}},
      {0xA9, {Shape::immediate, Access::read, "lda"}},
      {0xA2, {Shape::immediate, Access::read, "ldx"}},
      {0xA0, {Shape::immediate, Access::read, "ldy"}},
      {0x69, {Shape::immediate, Access::read, "adc"}},
      {0xE9, {Shape::immediate, Access::read, "sbc"}},
      {0x29, {Shape::immediate, Access::read, "and"}},
      {0x09, {Shape::immediate, Access::read, "ora"}},
      {0x49, {Shape::immediate, Access::read, "eor"}},
      {0xC9, {Shape::immediate, Access::read, "cmp"}},
      {0xE0, {Shape::immediate, Access::read, "cpx"}},
      {0xC0, {Shape::immediate, Access::read, "cpy"}},
      {0xA5, {Shape::zero_page, Access::read, "lda"}},
      {0xA6, {Shape::zero_page, Access::read, "ldx"}},
      {0xA4, {Shape::zero_page, Access::read, "ldy"}},
      {0x65, {Shape::zero_page, Access::read, "adc"}},
      {0xE5, {Shape::zero_page, Access::read, "sbc"}},
      {0x25, {Shape::zero_page, Access::read, "and"}},
      {0x05, {Shape::zero_page, Access::read, "ora"}},
      {0x45, {Shape::zero_page, Access::read, "eor"}},
      {0xC5, {Shape::zero_page, Access::read, "cmp"}},
      {0xE4, {Shape::zero_page, Access::read, "cpx"}},
      {0xC4, {Shape::zero_page, Access::read, "cpy"}},
      {0x24, {Shape::zero_page, Access::read, "bit"}},
      {0x85, {Shape::zero_page, Access::store, "cpu.a"}},
      {0x86, {Shape::zero_page, Access::store, "cpu.x"}},
      {0x84, {Shape::zero_page, Access::store, "cpu.y"}},
      {0xE6, {Shape::zero_page, Access::modify, "inc"}},
      {0xC6, {Shape::zero_page, Access::modify, "dec"}},
      {0x06, {Shape::zero_page, Access::modify, "asl"}},
      {0x46, {Shape::zero_page, Access::modify, "lsr"}},
      {0x26, {Shape::zero_page, Access::modify, "rol"}},
      {0x66, {Shape::zero_page, Access::modify, "ror"}},
      {0xAD, {Shape::absolute, Access::read, "lda"}},
      {0xAE, {Shape::absolute, Access::read, "ldx"}},
      {0xAC, {Shape::absolute, Access::read, "ldy"}},
      {0x6D, {Shape::absolute, Access::read, "adc"}},
      {0xED, {Shape::absolute, Access::read, "sbc"}},
      {0x2D, {Shape::absolute, Access::read, "and"}},
      {0x0D, {Shape::absolute, Access::read, "ora"}},
      {0x4D, {Shape::absolute, Access::read, "eor"}},
      {0xCD, {Shape::absolute, Access::read, "cmp"}},
      {0xEC, {Shape::absolute, Access::read, "cpx"}},
      {0xCC, {Shape::absolute, Access::read, "cpy"}},
      {0x2C, {Shape::absolute, Access::read, "bit"}},
      {0x8D, {Shape::absolute, Access::store, "cpu.a"}},
      {0x8E, {Shape::absolute, Access::store, "cpu.x"}},
      {0x8C, {Shape::absolute, Access::store, "cpu.y"}},
      {0xEE, {Shape::absolute, Access::modify, "inc"}},
      {0xCE, {Shape::absolute, Access::modify, "dec"}},
      {0x0E, {Shape::absolute, Access::modify, "asl"}},
      {0x4E, {Shape::absolute, Access::modify, "lsr"}},
      {0x2E, {Shape::absolute, Access::modify, "rol"}},
      {0x6E, {Shape::absolute, Access::modify, "ror"}},
      {0x10, {Shape::branch, Access::none, "!cpu.n"}},
      {0x30, {Shape::branch, Access::none, "cpu.n"}},
      {0x50, {Shape::branch, Access::none, "!cpu.v"}},
      {0x70, {Shape::branch, Access::none, "cpu.v"}},
      {0x90, {Shape::branch, Access::none, "!cpu.c"}},
      {0xB0, {Shape::branch, Access::none, "cpu.c"}},
      {0xD0, {Shape::branch, Access::none, "!cpu.z"}},
      {0xF0, {Shape::branch, Access::none, "cpu.z"}},
      {0x4C, {Shape::jmp, Access::none, ""}},
      {0x20, {Shape::jsr, Access::none, ""}},
      {0x60, {Shape::rts, Access::none, ""}},
  };
  const auto found = kOps.find(opcode);
  if (found == kOps.end()) return false;
  info = found->second;
  return true;
}

std::string zn(const std::string& reg) { return "cpu.z = " + reg + " == 0; cpu.n = " + reg + " >> 7;"; }

// Register and flag effects of a read operation on `v`, as the interpreter applies them.
std::string read_effect(const std::string& op) {
  // Carry is set when the register is not below v, and Z and N come from the 8-bit difference:
  // A=$10, v=$20 gives C=0 and r=$F0, so N=1.
  const auto compare = [](const char* reg) {
    return std::string("cpu.c = ") + reg + " >= v; { const u8 r = u8(" + reg + " - v); " + zn("r") + " }";
  };
  // SBC reuses this with v inverted, since A - v - (1 - C) equals A + ~v + C in 8 bits. Overflow
  // is set when both inputs share a sign the sum lacks: A=$50, w=$50, C=0 gives sum $A0, V=1, C=0.
  const auto add = [](const char* value) {
    return std::string("{ const u8 w = ") + value +
           "; const unsigned sum = cpu.a + w + cpu.c; "
           "cpu.v = (~(cpu.a ^ w) & (cpu.a ^ sum) & 0x80) != 0; cpu.c = sum > 0xFF; cpu.a = u8(sum); " +
           zn("cpu.a") + " }";
  };
  if (op == "lda") return "cpu.a = v; " + zn("cpu.a");
  if (op == "ldx") return "cpu.x = v; " + zn("cpu.x");
  if (op == "ldy") return "cpu.y = v; " + zn("cpu.y");
  if (op == "adc") return add("v");
  if (op == "sbc") return add("u8(~v)");
  if (op == "and") return "cpu.a = u8(cpu.a & v); " + zn("cpu.a");
  if (op == "ora") return "cpu.a = u8(cpu.a | v); " + zn("cpu.a");
  if (op == "eor") return "cpu.a = u8(cpu.a ^ v); " + zn("cpu.a");
  if (op == "cmp") return compare("cpu.a");
  if (op == "cpx") return compare("cpu.x");
  if (op == "cpy") return compare("cpu.y");
  // Z tests A AND v, while N and V copy bits 7 and 6 of v itself.
  return "cpu.z = (cpu.a & v) == 0; cpu.n = v >> 7; cpu.v = v >> 6 & 1;";  // bit
}

// The result `r` of a read-modify-write operation on `v`, with its flags.
std::string modify_effect(const std::string& op) {
  std::string code;
  // ROL and ROR build r from the old carry before overwriting it; swapping the two statements
  // would shift in the new carry. ROR of $01 with C=1 gives r=$80 and C=1.
  if (op == "inc")
    code = "const u8 r = u8(v + 1);";
  else if (op == "dec")
    code = "const u8 r = u8(v - 1);";
  else if (op == "asl")
    code = "cpu.c = v >> 7; const u8 r = u8(v << 1);";
  else if (op == "lsr")
    code = "cpu.c = v & 1; const u8 r = u8(v >> 1);";
  else if (op == "rol")
    code = "const u8 r = u8(v << 1 | cpu.c); cpu.c = v >> 7;";
  else
    code = "const u8 r = u8(v >> 1 | cpu.c << 7); cpu.c = v & 1;";  // ror
  return code + " " + zn("r");
}

// Each ZN(reg) becomes zn(reg)'s flag statements, so "cpu.x = cpu.a; ZN(cpu.x)" gains "cpu.z =
// cpu.x == 0; cpu.n = cpu.x >> 7;". The loop ends because the inserted text holds no "ZN(".
std::string expand_zn(std::string text) {
  for (size_t at; (at = text.find("ZN(")) != std::string::npos;) {
    const size_t end = text.find(')', at);
    text.replace(at, end - at + 1, zn(text.substr(at + 3, end - at - 3)));
  }
  return text;
}

// operands_known is false when the log saw different operands under this opcode at this address;
// those bytes are then read live and left out of the view's expected bytes.
struct Compiled {
  u16 address;
  u8 length;
  u8 bytes[3];
  bool operands_known;
  OpInfo info;
};

// An operand byte of the instruction: a byte the view was validated against, or one read as it is now.
std::string operand(const Compiled& in, int index, const char* options) {
  const u16 address = u16(in.address + index);
  const std::string name = "b" + std::to_string(index);
  // Unknown operands come from a plain read of whatever RAM holds now; known ones pass through
  // read_known_cycle and are then used as constants.
  if (!in.operands_known) return "    const u8 " + name + " = read_cycle(" + hex4(address) + ", " + options + ");\n";
  return "    read_known_cycle(" + hex4(address) + ", " + hex2(in.bytes[index]) + ", " + options + ");\n    const u8 " +
         name + " = " + hex2(in.bytes[index]) + ";\n";
}

std::string body(const Compiled& in) {
  const std::string next = hex4(u16(in.address + in.length));
  // A store to the cartridge may switch banks; the step loop looks at the mapping again.
  const std::string end_on_rom_store = "    if (address >= 0x8000) { cpu.pc = " + next + "; return; }\n";
  switch (in.info.shape) {
    case Shape::implied: {
      // Implied instructions make a dummy read of the byte after the opcode as their last cycle;
      // the accumulator shifts then run modify_effect on A.
      std::string code = "    read_cycle(" + hex4(u16(in.address + 1)) + ", kLastCycle);\n";
      if (in.info.access == Access::modify)
        return code + "    { const u8 v = cpu.a; " + modify_effect(in.info.op) + " cpu.a = r; }\n";
      return code + (*in.info.op ? "    " + expand_zn(in.info.op) + "\n" : "");
    }
    case Shape::immediate:
      return operand(in, 1, "kLastCycle") + "    { const u8 v = b1; " + read_effect(in.info.op) + " }\n";
    case Shape::zero_page:
    case Shape::absolute: {
      std::string code;
      if (in.info.shape == Shape::zero_page) {
        // A zero-page address is the operand byte alone; an absolute one joins low and high bytes,
        // each read in its own cycle before the access.
        code = operand(in, 1, "0") + "    const u16 address = b1;\n";
      } else {
        code = operand(in, 1, "0") + operand(in, 2, "0") + "    const u16 address = u16(b1 | b2 << 8);\n";
      }
      if (in.info.access == Access::read)
        return code + "    const u8 v = read_cycle(address, kLastCycle);\n    " + read_effect(in.info.op) + "\n";
      if (in.info.access == Access::store)
        return code + "    write_cycle(address, " + in.info.op + ", kLastCycle);\n" + end_on_rom_store;
      // A read-modify-write takes three cycles on its target: the read, a write-back of the
      // unchanged value, then the write of the result, which alone is the last cycle.
      return code + "    const u8 v = read_cycle(address, 0);\n    write_cycle(address, v, 0);\n    " +
             modify_effect(in.info.op) + "\n    write_cycle(address, r, kLastCycle);\n" + end_on_rom_store;
    }
    case Shape::branch:
      // A taken branch reads its offset with an interrupt poll, and a page crossing adds a read at
      // the uncorrected address. With next=$02F0 and b1=$20 the target $0310 crosses, so reads go
      // to $02F0 then $0210; with b1=$F0 the target $02E0 needs one read. An untaken branch only
      // reads its offset, as the last cycle.
      return "    if (" + std::string(in.info.op) + ") {\n" + operand(in, 1, "kPoll") + "    const u16 target = u16(" +
             next +
             " + i8(b1));\n"
             "    if (((" +
             next +
             " ^ target) & 0xFF00) != 0) {\n"
             "      read_cycle(" +
             next +
             ", 0);\n"
             "      read_cycle(u16((" +
             next +
             " & 0xFF00) | (target & 0x00FF)), kPollKeep | kDone);\n"
             "    } else {\n      read_cycle(" +
             next +
             ", kDone);\n    }\n"
             "    cpu.pc = target;\n    continue;\n    }\n" +
             operand(in, 1, "kLastCycle") + "    (void)b1;\n";
    case Shape::jmp:
      return operand(in, 1, "0") + operand(in, 2, "kLastCycle") + "    cpu.pc = u16(b1 | b2 << 8);\n    continue;\n";
    case Shape::jsr:
      // After the low target byte come a dummy stack read and pushes of the address of JSR's own
      // last byte, high first: JSR at $0300 with S=$FD writes $03 to $01FD and $02 to $01FC,
      // leaving S=$FB.
      return operand(in, 1, "0") +
             "    read_cycle(u16(0x100 | cpu.s), 0);\n"
             "    write_cycle(u16(0x100 | cpu.s), " +
             hex2(u16(in.address + 2) >> 8) +
             ", 0);\n    --cpu.s;\n"
             "    write_cycle(u16(0x100 | cpu.s), " +
             hex2(u16(in.address + 2)) + ", 0);\n    --cpu.s;\n" + operand(in, 2, "kLastCycle") +
             "    cpu.pc = u16(b1 | b2 << 8);\n    continue;\n";
    case Shape::rts:
      // Pulls low then high, makes a dummy read at that address, and resumes one past it, undoing
      // JSR's push of its last byte.
      return "    read_cycle(" + hex4(u16(in.address + 1)) +
             ", 0);\n    read_cycle(u16(0x100 | cpu.s), 0);\n"
             "    ++cpu.s;\n    const u8 low = read_cycle(u16(0x100 | cpu.s), 0);\n"
             "    ++cpu.s;\n    const u8 high = read_cycle(u16(0x100 | cpu.s), 0);\n"
             "    const u16 address = u16(low | high << 8);\n    read_cycle(address, kLastCycle);\n"
             "    cpu.pc = u16(address + 1);\n    continue;\n";
  }
  return "";
}

// Only these end a case unconditionally; an untaken branch goes on to the next instruction, so
// branches don't count.
bool transfers_control(const Compiled& in) {
  return in.info.shape == Shape::jmp || in.info.shape == Shape::jsr || in.info.shape == Shape::rts;
}

// Prefixes two spaces to each line; every text passed in ends its lines with a newline.
std::string indented(const std::string& lines) {
  std::string text;
  for (size_t begin = 0; begin < lines.size();) {
    const size_t end = lines.find('\n', begin);
    text += "  " + lines.substr(begin, end - begin + 1);
    begin = end + 1;
  }
  return text;
}

// Straight-line code falls through to the next instruction's case; every jump goes back to the switch,
// which leaves the view when the target is not one of its entries.
std::string view_function(const std::string& name, const std::vector<Compiled>& code) {
  std::string text = "void " + name + "() {\n  for (;;) {\n    switch (cpu.pc) {\n";
  for (size_t i = 0; i < code.size(); ++i) {
    const Compiled& in = code[i];
    const u16 next = u16(in.address + in.length);
    const std::string at = hex4(in.address);
    // Each instruction start checks frame.stop and view_code_stored first, saving this pc so
    // execution resumes at the same instruction.
    std::string code_of_case = "    if (frame.stop || view_code_stored) { cpu.pc = " + at + "; return; }\n";
    // When fetch_opcode returns true, the pc is set to this instruction before interrupt_sequence
    // runs.
    code_of_case += "    if (fetch_opcode(" + at + ", " + hex2(in.bytes[0]) + ")) { cpu.pc = " + at +
                    "; interrupt_sequence(false); return; }\n";
    code_of_case += body(in);
    // When the next captured instruction isn't the next case, control re-enters the switch at the
    // following address. Two-byte code at $0300 followed by a case at $0310 sets pc=$0302, which
    // leaves through default unless $0302 is an entry.
    if (!transfers_control(in) && !(i + 1 < code.size() && code[i + 1].address == next))
      code_of_case += "    cpu.pc = " + hex4(next) + ";\n    continue;\n";
    text += "    case " + at + ": {\n" + indented(code_of_case) + "    }\n";
    // Only instructions adjacent in capture order share straight-line flow by falling through.
    if (!transfers_control(in) && i + 1 < code.size() && code[i + 1].address == next) text += "    [[fallthrough]];\n";
  }
  return text + "    default:\n      return;\n    }\n  }\n}\n";
}

// The last address an instruction may reach: the end of CPU RAM or of the disk's program RAM.
bool fits_region(u16 address, u8 length, bool disk) {
  // Both ends must have a non-negative offset with no gap between them, so last - first equals
  // length - 1; the stack page $0100-$01FF is excluded outright.
  const int first = covered_offset(address, disk);
  const int last = covered_offset(u16(address + length - 1), disk);
  return first >= 0 && last >= 0 && last - first == length - 1 && !(address >= 0x100 && address < 0x200);
}

// Returns false when no captured PC yields a compilable instruction, and compile_views then skips
// the snapshot.
bool compile_snapshot(const CaptureRecords& records, const CapturedSnapshot& snapshot, bool disk, CompiledView& view) {
  std::vector<Compiled> code;
  std::set<u16> known;
  for (const u16 pc : snapshot.pcs) {
    const u32 at = u32(pc - snapshot.start);
    if (pc < snapshot.start || at >= kChunkSize) continue;
    Compiled in{pc, instruction_length(snapshot.memory[at]), {snapshot.memory[at], 0, 0}, true, {}};
    // Instructions left out here get no case, so a jump to one leaves the view through default.
    if (!op_info(in.bytes[0], in.info) || !fits_region(pc, in.length, disk)) continue;
    for (u32 i = 1; i < in.length; ++i) in.bytes[i] = snapshot.memory[at + i];
    in.operands_known = !operands_vary(records, pc, in.bytes[0]);
    // The opcode byte is always an expected byte; operand bytes join only when fixed, so operands
    // that vary are not checked.
    known.insert(pc);
    for (u32 i = 1; in.operands_known && i < in.length; ++i) known.insert(u16(pc + i));
    code.push_back(in);
  }
  if (code.empty()) return false;
  for (const Compiled& in : code) view.entries.push_back(in.address);
  // Known addresses come in ascending order and consecutive ones merge into (start, count) runs,
  // with expected bytes in the same order: $0300-$0302 and $0305 give {$0300,3}, {$0305,1} and
  // four bytes.
  for (const u16 address : known) {
    if (!view.runs.empty() && view.runs.back().first + view.runs.back().second == address)
      ++view.runs.back().second;
    else
      view.runs.push_back({address, 1});
    view.expected.push_back(snapshot.memory[address - snapshot.start]);
  }
  u32 hash = fnv1a32(view.expected.data(), view.expected.size());
  // The hash continues over each entry's two bytes as they lie in memory, in entry order.
  for (const u16 entry : view.entries) hash = fnv1a32(&entry, sizeof entry, hash);
  view.hash = hash;
  // "@" stands for the function name, written in once the view's index among kept views is known.
  view.code = view_function("@", code);
  return true;
}

}  // namespace

// Returns false only when the capture can't be read; snapshots that compile to nothing are
// skipped.
bool compile_views(const std::string& capture_log, bool disk, std::vector<CompiledView>& views, std::string& error) {
  CaptureRecords records;
  if (!read_capture(capture_log, records, error)) return false;
  for (const CapturedSnapshot& snapshot : records.snapshots) {
    CompiledView view;
    if (!compile_snapshot(records, snapshot, disk, view)) continue;
    bool seen = false;
    // A view equal in entries, runs and expected bytes to one already kept is dropped, so names
    // count only kept views and run from ram_view_0 without gaps.
    for (const CompiledView& other : views)
      seen = seen || (other.entries == view.entries && other.runs == view.runs && other.expected == view.expected);
    if (seen) continue;
    view.function = "ram_view_" + std::to_string(views.size());
    // The first '@' in the text is the name placeholder that view_function put after "void ".
    view.code.replace(view.code.find('@'), 1, view.function);
    views.push_back(view);
  }
  return true;
}

}  // namespace tw
