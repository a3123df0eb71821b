// A stand-in for the code generator: compiles straight-line 6502 functions of a cartridge into
// the generated-program form the run-time hosts (quarter functions plus a build record).
// It knows only the few instructions that start-up stubs use and refuses anything else.
// Given a capture log, it also compiles RAM views of the code the log saw running from RAM.
//
// Usage: native_emitter IMAGE OUT_DIR PROGRAM_NAME [START_ADDRESS...] [--views CAPTURE_LOG]
// Each function starts at a hexadecimal CPU address and runs through to a JMP absolute.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "core/hashes.h"
#include "core/machine.h"
#include "native/build_record.h"
#include "run/image_file.h"
#include "tools/native_emitter/emit_text.h"
#include "tools/native_emitter/view_compiler.h"

namespace tw {
namespace {

struct Instruction {
  u16 address;
  u8 opcode;
  u8 operand[2];
  int length;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "native_emitter: %s\n", message.c_str());
  return 2;
}

u8 rom_byte(u16 address) {
  u8 value = 0;
  prg_window_read(address, value);
  return value;
}

// Instruction lengths of the subset this stand-in compiles; 0 for anything else.
int instruction_length(u8 opcode) {
  switch (opcode) {
    case 0x78: case 0x58: case 0xD8: case 0x18: case 0x38: case 0xEA: case 0xCA: case 0x88:
    case 0xE8: case 0xC8: case 0x9A: case 0xAA: case 0x8A: case 0xA8: case 0x98:
      return 1;
    case 0xA9: case 0xA2: case 0xA0:
      return 2;
    case 0x8D: case 0x8E: case 0x8C: case 0x4C:
      return 3;
    default:
      return 0;
  }
}

std::string set_zn(const char* reg) {
  return std::string("  cpu.z = ") + reg + " == 0;\n  cpu.n = " + reg + " >> 7;\n";
}

// The effect after the dummy read of an implied instruction, as the interpreter applies it.
std::string implied_effect(u8 opcode) {
  switch (opcode) {
    case 0x78: return "  cpu.i = 1;\n";
    case 0x58: return "  cpu.i = 0;\n";
    case 0xD8: return "  cpu.d = 0;\n";
    case 0x18: return "  cpu.c = 0;\n";
    case 0x38: return "  cpu.c = 1;\n";
    case 0xCA: return "  cpu.x = u8(cpu.x - 1);\n" + set_zn("cpu.x");
    case 0x88: return "  cpu.y = u8(cpu.y - 1);\n" + set_zn("cpu.y");
    case 0xE8: return "  cpu.x = u8(cpu.x + 1);\n" + set_zn("cpu.x");
    case 0xC8: return "  cpu.y = u8(cpu.y + 1);\n" + set_zn("cpu.y");
    case 0x9A: return "  cpu.s = cpu.x;\n";
    case 0xAA: return "  cpu.x = cpu.a;\n" + set_zn("cpu.x");
    case 0x8A: return "  cpu.a = cpu.x;\n" + set_zn("cpu.a");
    case 0xA8: return "  cpu.y = cpu.a;\n" + set_zn("cpu.y");
    case 0x98: return "  cpu.a = cpu.y;\n" + set_zn("cpu.a");
    default: return "";
  }
}

const char* register_of(u8 opcode) {
  switch (opcode) {
    case 0xA9: case 0x8D: return "cpu.a";
    case 0xA2: case 0x8E: return "cpu.x";
    default: return "cpu.y";
  }
}

std::string known_read(u16 address, u8 value, const char* options) {
  return "  read_known_cycle(" + hex4(address) + ", " + hex2(value) + ", " + options + ");\n";
}

std::string compile_body(const Instruction& in) {
  const u16 next = u16(in.address + in.length);
  std::string code = "case " + hex4(in.address) + ":\n";
  code += "  if (frame.stop) { cpu.pc = " + hex4(in.address) + "; return; }\n";
  code += "  if (fetch_opcode(" + hex4(in.address) + ", " + hex2(in.opcode) + ")) { cpu.pc = " + hex4(in.address) +
          "; interrupt_sequence(false); return; }\n";
  if (in.length == 1) return code + known_read(u16(in.address + 1), rom_byte(u16(in.address + 1)), "kLastCycle") +
                             implied_effect(in.opcode);
  if (in.length == 2) {
    const char* reg = register_of(in.opcode);
    return code + known_read(u16(in.address + 1), in.operand[0], "kLastCycle") + "  " + reg + " = " +
           hex2(in.operand[0]) + ";\n" + set_zn(reg);
  }
  const u16 target = u16(in.operand[0] | in.operand[1] << 8);
  code += known_read(u16(in.address + 1), in.operand[0], "0");
  if (in.opcode == 0x4C) {
    return code + known_read(u16(in.address + 2), in.operand[1], "kLastCycle") + "  cpu.pc = " + hex4(target) +
           ";\n  return;\n";
  }
  code += known_read(u16(in.address + 2), in.operand[1], "0");
  code += "  write_cycle(" + hex4(target) + ", " + register_of(in.opcode) + ", kLastCycle);\n";
  // A store to the cartridge's bank registers may switch the PRG mapping under this code.
  if (target >= 0x8000) code += "  cpu.pc = " + hex4(next) + ";\n  return;\n";
  return code;
}

// Straight-line code falls through to the next instruction's case.
std::string compile(const Instruction& in) {
  const std::string code = compile_body(in);
  const std::string last = "return;\n";
  const bool returns = code.size() >= last.size() && code.compare(code.size() - last.size(), last.size(), last) == 0;
  return returns ? code : code + "  [[fallthrough]];\n";
}

struct Slot {
  u8 bitmap[512] = {};
  std::map<int, std::string> quarters;  // quarter -> function name
};

bool decode_function(u16 start, std::vector<Instruction>& out, std::string& error) {
  for (u16 address = start;;) {
    Instruction in{address, rom_byte(address), {rom_byte(u16(address + 1)), rom_byte(u16(address + 2))}, 0};
    in.length = instruction_length(in.opcode);
    if (in.length == 0) {
      error = "unsupported opcode " + hex2(in.opcode) + " at " + hex4(address);
      return false;
    }
    if (in.opcode >= 0x8C && in.opcode <= 0x8E) {
      const u16 target = u16(in.operand[0] | in.operand[1] << 8);
      if (target >= 0x4020 && target < 0x8000) {
        error = "stores to " + hex4(target) + " may switch banks; not supported";
        return false;
      }
    }
    if (((address ^ start) & 0xFC00) != 0) {
      error = "function at " + hex4(start) + " leaves its 1 KiB quarter";
      return false;
    }
    out.push_back(in);
    if (in.opcode == 0x4C) return true;
    address = u16(address + in.length);
  }
}

bool write_text(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fputs(text.c_str(), file);
  return std::fclose(file) == 0;
}

const char* kGeneratedIncludes =
    "// Generated by tools/native_emitter; do not edit.\n"
    "#include \"core/bus.h\"\n#include \"core/cpu.h\"\n#include \"core/machine.h\"\n"
    "#include \"native/build_record.h\"\n#include \"native/native_code.h\"\n\n";

// The view table of the build record, or "nullptr, 0" without views.
std::string view_table_source(const std::vector<CompiledView>& views, std::string& declarations) {
  if (views.empty()) return "nullptr, 0";
  u32 image = kFnvOffsetBasis;
  for (const CompiledView& view : views) image = fnv1a32_u32(image, view.hash);
  std::string table = "\nstatic const RamView ram_views[] = {\n";
  for (size_t v = 0; v < views.size(); ++v) {
    const CompiledView& view = views[v];
    const std::string id = std::to_string(v);
    declarations += "\nstatic const u16 view_entries_" + id + "[] = {";
    for (size_t i = 0; i < view.entries.size(); ++i) declarations += (i ? ", " : "") + hex4(view.entries[i]);
    declarations += "};\nstatic const ViewRun view_runs_" + id + "[] = {";
    for (size_t i = 0; i < view.runs.size(); ++i)
      declarations += (i ? ", {" : "{") + hex4(view.runs[i].first) + ", " + std::to_string(view.runs[i].second) + "}";
    declarations += "};\nstatic const u8 view_bytes_" + id + "[] = {";
    for (size_t i = 0; i < view.expected.size(); ++i)
      declarations += (i % 16 ? " " : "\n    ") + hex2(view.expected[i]) + ",";
    declarations += "\n};\n";
    char row[256];
    std::snprintf(row, sizeof row,
                  "    {%s, %zu, view_entries_%s, %zu, view_runs_%s, view_bytes_%s, 0x%08XU, 0x%08XU},\n",
                  view.function.c_str(), view.entries.size(), id.c_str(), view.runs.size(), id.c_str(), id.c_str(),
                  view.hash, image);
    table += row;
  }
  declarations += table + "};\n";
  return "ram_views, " + std::to_string(views.size());
}

std::string build_record_source(const std::map<u32, Slot>& slots, const std::vector<CompiledView>& views,
                                const std::string& name) {
  std::string text = kGeneratedIncludes;
  text += "namespace tw {\n\n";
  for (const auto& [index, slot] : slots) {
    for (const auto& [quarter, function] : slot.quarters) text += "void " + function + "();\n";
  }
  for (const CompiledView& view : views) text += "void " + view.function + "();\n";
  std::string view_declarations;
  const std::string view_table = view_table_source(views, view_declarations);
  text += view_declarations;
  for (const auto& [index, slot] : slots) {
    const std::string id = std::to_string(index);
    text += "\nstatic const u8 entries_" + id + "[512] = {";
    for (int i = 0; i < 512; ++i) text += (i % 16 ? " " : "\n    ") + hex2(slot.bitmap[i]) + ",";
    text += "\n};\nstatic const QuarterFunction quarters_" + id + "[4] = {";
    for (int q = 0; q < 4; ++q) {
      const auto found = slot.quarters.find(q);
      text += found == slot.quarters.end() ? "nullptr" : found->second;
      text += q < 3 ? ", " : "";
    }
    text += "};\n";
  }
  text += "\nstatic NativeSlot make_slot(u32 index) {\n  switch (index) {\n";
  for (const auto& [index, slot] : slots) {
    const std::string id = std::to_string(index);
    text += "    case " + id + ": return {entries_" + id + ", quarters_" + id + "};\n";
  }
  text += "    default: return {nullptr, nullptr};\n  }\n}\n\n";
  text += "static const NativeSlot* native_slots() {\n  static NativeSlot table[kNativeSlots];\n"
          "  static bool filled = false;\n  if (!filled) {\n"
          "    for (u32 i = 0; i < kNativeSlots; ++i) table[i] = make_slot(i);\n    filled = true;\n  }\n"
          "  return table;\n}\n\n";
  char record[512];
  std::snprintf(record, sizeof record,
                "const BuildRecord* compiled_program() {\n"
                "  static const BuildRecord record = {0x%08XU, 0x%08XU, 0, 0, %s, 0, nullptr, native_slots(), "
                "\"%s\"};\n  return &record;\n}\n\n}  // namespace tw\n",
                prg_rom_hash(), metadata_fingerprint(cart.header, cart.header.nes2, cart.header.timing),
                view_table.c_str(), name.c_str());
  return text + record;
}

const char* kViewIncludes =
    "// Generated by tools/native_emitter; do not edit.\n"
    "#include \"core/bus.h\"\n#include \"core/cpu.h\"\n#include \"core/machine.h\"\n"
    "#include \"native/build_record.h\"\n#include \"native/native_code.h\"\n#include \"native/ram_views.h\"\n\n";

bool write_views(const std::string& out_dir, const std::vector<CompiledView>& views) {
  for (const CompiledView& view : views) {
    const std::string text = std::string(kViewIncludes) + "namespace tw {\n\n" + view.code + "\n}  // namespace tw\n";
    if (!write_text(out_dir + "/" + view.function + ".cpp", text)) return false;
  }
  return true;
}

int emit(int argc, char** argv) {
  static const char* const kUsage =
      "usage: native_emitter IMAGE OUT_DIR PROGRAM_NAME [START_ADDRESS...] [--views CAPTURE_LOG]";
  std::vector<std::string> starts;
  std::string capture_log;
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) != "--views") starts.push_back(argv[i]);
    else if (i + 1 < argc) capture_log = argv[++i];
    else return fail(kUsage);
  }
  if (argc < 4 || (starts.empty() && capture_log.empty())) return fail(kUsage);
  std::vector<u8> image;
  if (read_image_file(argv[1], image) != FileError::none || !load_cartridge(image.data(), image.size()))
    return fail(std::string("cannot load ") + argv[1]);
  const std::string out_dir = argv[2];
  std::map<u32, Slot> slots;
  std::map<std::string, std::string> functions;  // name -> switch body
  for (const std::string& start_text : starts) {
    const u16 start = u16(std::strtoul(start_text.c_str(), nullptr, 16));
    if (!mapped_to_prg_rom(start)) return fail("address " + hex4(start) + " is not in PRG ROM");
    std::vector<Instruction> code;
    std::string error;
    if (!decode_function(start, code, error)) return fail(error);
    const u32 page = prg_page_of(start);
    if (page >= kNativePages) return fail("page of " + hex4(start) + " is beyond the native table");
    const u32 index = page * 8 + ((start >> 12) & 7);
    const int quarter = (start >> 10) & 3;
    const std::string name = "native_p" + std::to_string(page) + "_w" + std::to_string((start >> 12) & 7) + "_q" +
                             std::to_string(quarter);
    Slot& slot = slots[index];
    slot.quarters[quarter] = name;
    std::string& body = functions[name];
    for (const Instruction& in : code) {
      slot.bitmap[(in.address & 0xFFF) >> 3] |= u8(1 << (in.address & 7));
      body += compile(in);
    }
  }
  for (const auto& [name, body] : functions) {
    const std::string text = std::string(kGeneratedIncludes) + "namespace tw {\n\nvoid " + name +
                             "() {\n  switch (cpu.pc) {\n" + body + "  default:\n    return;\n  }\n}\n\n}  // namespace tw\n";
    if (!write_text(out_dir + "/" + name + ".cpp", text)) return fail("cannot write " + out_dir);
  }
  std::vector<CompiledView> views;
  std::string error;
  if (!capture_log.empty() && !compile_views(capture_log, cart.is_disk != 0, views, error)) return fail(error);
  if (!write_views(out_dir, views)) return fail("cannot write " + out_dir);
  if (!write_text(out_dir + "/build_record.cpp", build_record_source(slots, views, argv[3])))
    return fail("cannot write " + out_dir);
  return 0;
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) { return tw::emit(argc, argv); }
