/*
 * Records what note_ram_instruction reports at covered addresses outside the stack page, in two
 * forms: each distinct instruction (its exact bytes) per covered offset, and a mark in a 1026-byte
 * snapshot of the 1 KiB chunk around it. Stores passed to note_volatile_store go into a hash table
 * keyed by address, value and image. start_capture must run first, since it sizes every table the
 * note functions index. write_capture_log merges the existing file's insn, code/data and volatile
 * records into the same tables through the paths a run uses, then writes the tables back followed
 * by the lines it could not read. Counters saturate at 0xFFFFFFFF instead of wrapping.
 */
#include "native/capture_log.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/event_ring.h"
#include "base/hashes.h"
#include "native/instruction_length.h"
#include "native/log_file.h"
#include "native/ram_views.h"

namespace tw {

namespace {

constexpr u32 kChunkSize = 1024;
// Covered offsets are split into 1 KiB chunks, each with its own snapshot list; the chunk is
// offset / 1024 and the position inside it offset % 1024, so offset $0C05 is chunk 3, position 5.
constexpr u32 kChunks = kCoveredOffsets / kChunkSize;
// The starts bitmap still has only kChunkSize bits, because an instruction is marked only where it
// begins inside the chunk.
constexpr u32 kSnapshotSize = kChunkSize + 2;  // a 3-byte instruction at the chunk's last byte fits
constexpr u32 kMaxSnapshots = 256;
// Beyond this many distinct variants at one offset, a new variant is only counted in dropped.
constexpr u32 kMaxVariants = 32768;
// Must stay a power of two: volatile_slot masks with size - 1, and growth doubles the size.
constexpr u32 kFirstVolatileCapacity = 1024;

struct Instruction {
  u8 length;
  u8 bytes[3];
};

struct Variant {
  Instruction instruction;
  u32 count;
};

// count is how many instructions matched this snapshot; hash is FNV-1a of memory, set once when
// the snapshot is made and used by merging to find identical bytes quickly.
struct Snapshot {
  u8 memory[kSnapshotSize];
  u8 starts[kChunkSize / 8];  // chunk offsets at which an instruction started
  u32 count;
  u32 hash;
};

// An entry of the open-addressed table; used is 0 in an empty slot, as a value-initialized vector
// starts.
struct VolatileStore {
  u16 address;
  u8 value;
  u8 used;
  u32 image;
  u32 count;
};

// Opcodes that began an instruction at an offset, and those of them seen with several variants.
struct OpcodeSets {
  std::array<u8, 32> seen;
  std::array<u8, 32> several;
};

// variant_positions holds one key for each entry of all the variants lists, so an existing variant
// is found without scanning its list.
struct CaptureTables {
  bool on = false;
  std::vector<std::vector<Variant>> variants;      // per covered offset, in order of first sight
  std::unordered_map<u64, u32> variant_positions;  // variant key -> position in its offset's list
  std::vector<OpcodeSets> opcodes;                 // per covered offset
  std::vector<std::vector<Snapshot>> snapshots;    // per chunk, oldest first
  std::vector<VolatileStore> volatile_slots;
  u32 volatile_used = 0;
  u32 dropped = 0;
};
// Replaced whole by start_capture; until then the vectors are empty and on is false, so the note
// functions return before indexing them.
CaptureTables capture;
// Counted apart from the capture tables, so it grows with the capture off too.
u64 ram_instructions = 0;

// Saturating addition: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF rather than wrapping to 0x10.
void add_count(u32& counter, u32 count) { counter = count > 0xFFFFFFFFu - counter ? 0xFFFFFFFFu : counter + count; }

// Bit i lives in byte i / 8 at position i % 8; opcode $A9 is bit 1 of byte 21.
bool has_bit(const u8* bits, u32 i) { return (bits[i >> 3] >> (i & 7)) & 1; }
void set_bit(u8* bits, u32 i) { bits[i >> 3] |= u8(1 << (i & 7)); }

// Offset in the high 32 bits, length and the three bytes in the low; unused bytes are zero in
// every Instruction built here, so one instruction gives one key. Offset 5 with A9 07 is
// $0000000502A90700.
u64 variant_key(u32 offset, const Instruction& in) {
  return u64(offset) << 32 | u32(in.length) << 24 | u32(in.bytes[0]) << 16 | u32(in.bytes[1]) << 8 | in.bytes[2];
}

// An instruction as it stands in `memory` at index `at`; only its own bytes are kept.
Instruction instruction_at(const u8* memory, u32 at) {
  // The length comes from the opcode alone; the caller must supply that many bytes from at, which
  // is why snapshots hold two bytes past the chunk and note_ram_instruction reads three.
  Instruction in{instruction_length(memory[at]), {memory[at], 0, 0}};
  for (u32 i = 1; i < in.length; ++i) in.bytes[i] = memory[at + i];
  return in;
}

void add_variant(u32 offset, const Instruction& in, u32 count) {
  const u64 key = variant_key(offset, in);
  std::vector<Variant>& list = capture.variants[offset];
  if (const auto found = capture.variant_positions.find(key); found != capture.variant_positions.end()) {
    add_count(list[found->second].count, count);
    return;
  }
  // A new variant past the limit is neither listed nor entered into the opcode sets.
  if (list.size() >= kMaxVariants) {
    add_count(capture.dropped, 1);
    return;
  }
  OpcodeSets& sets = capture.opcodes[offset];
  // Tested before the opcode is added: the first variant with an opcode only sets seen, and a
  // second distinct variant with the same opcode (other operand bytes) marks it as several.
  if (has_bit(sets.seen.data(), in.bytes[0])) set_bit(sets.several.data(), in.bytes[0]);
  set_bit(sets.seen.data(), in.bytes[0]);
  capture.variant_positions.emplace(key, u32(list.size()));
  list.push_back({in, count});
}

void read_chunk(u32 chunk, u8* memory) {
  // Reads live memory through peek_memory from the chunk's first covered address; the u16 addition
  // wraps past $FFFF.
  const u16 start = covered_address(chunk * kChunkSize);
  for (u32 i = 0; i < kSnapshotSize; ++i) memory[i] = peek_memory(u16(start + i));
}

// Where only operands change at an address, snapshots are told apart by the opcode alone, so the
// program does not fill them with one copy per operand value.
void add_to_snapshots(u32 offset, const Instruction& in, u32 count, const u8* memory) {
  const u32 chunk = offset / kChunkSize;
  const u32 at = offset % kChunkSize;
  // Reads the several set as add_variant left it, so the variant must be added first.
  const bool operands_vary = has_bit(capture.opcodes[offset].several.data(), in.bytes[0]);
  // LDA #$05 and LDA #$07 at one offset make $A9 several, so only the opcode is compared and both
  // fit one snapshot; with one variant both bytes must match.
  const u32 compared = operands_vary ? 1 : in.length;
  std::vector<Snapshot>& list = capture.snapshots[chunk];
  // Newest first; at + compared is at most 1026, so the comparison stays inside memory.
  for (size_t i = list.size(); i-- > 0;) {
    if (std::memcmp(list[i].memory + at, in.bytes, compared) == 0) {
      set_bit(list[i].starts, at);
      add_count(list[i].count, count);
      return;
    }
  }
  if (list.size() >= kMaxSnapshots) {
    add_count(capture.dropped, 1);
    return;
  }
  if (list.capacity() == list.size()) list.reserve(list.empty() ? 2 : list.size() * 2);
  Snapshot& snapshot = list.emplace_back();
  // Merging passes the record's bytes; a run passes null and copies the chunk as memory holds it
  // at this moment.
  if (memory)
    std::memcpy(snapshot.memory, memory, kSnapshotSize);
  else
    read_chunk(chunk, snapshot.memory);
  set_bit(snapshot.starts, at);
  snapshot.count = count;
  snapshot.hash = fnv1a32(snapshot.memory, kSnapshotSize);
}

u32 volatile_slot(u16 address, u8 value, u32 image) {
  // The size is a power of two, so the mask keeps every probe inside the table.
  const u32 mask = u32(capture.volatile_slots.size()) - 1;
  u32 slot = (u32(value) * 0x9E37u ^ u32(address) * 0x9E3779B1u ^ image) & mask;
  // Linear probing returns the entry with this exact key or the first empty slot; it ends because
  // note_volatile_store keeps the table at most half full.
  for (;; slot = (slot + 1) & mask) {
    const VolatileStore& s = capture.volatile_slots[slot];
    if (!s.used || (s.address == address && s.value == value && s.image == image)) return slot;
  }
}

void grow_volatile_table() {
  // The doubled table is swapped in and each used old entry is placed again, since its slot
  // depends on the mask.
  std::vector<VolatileStore> old(capture.volatile_slots.size() * 2);
  old.swap(capture.volatile_slots);
  for (const VolatileStore& s : old)
    if (s.used) capture.volatile_slots[volatile_slot(s.address, s.value, s.image)] = s;
}

// --- Merging the old file -------------------------------------------------------------------------

bool parse_instruction_bytes(std::string_view digits, Instruction& in) {
  // Two to seven hex digits: length is digits / 2, so 2 or 3 digits give 1 byte and 6 or 7 give 3;
  // an odd last digit is checked but not stored.
  if (digits.size() < 2 || digits.size() > 7) return false;
  u32 ignored = 0;
  // Checks that every digit is hex in one call; the value is unused, and 0xFFFFFFF is the largest
  // seven digits can hold.
  if (!parse_hex_field(digits, 0xFFFFFFFu, ignored)) return false;
  in = {u8(digits.size() / 2), {0, 0, 0}};
  for (u32 i = 0; i < in.length; ++i) {
    u32 byte = 0;
    // Cannot fail after the check above, so its result is not tested.
    parse_hex_field(digits.substr(i * 2, 2), 0xFF, byte);
    in.bytes[i] = u8(byte);
  }
  return true;
}

MergedLine merge_instruction_line(const std::vector<std::string_view>& f) {
  u32 address = 0, count = 0;
  Instruction in{};
  if (f.size() < 4 || !parse_hex_field(f[1], 0xFFFF, address) || !parse_instruction_bytes(f[2], in) ||
      !parse_count_field(f[3], count))
    return MergedLine::unreadable;
  // Negative for addresses the capture does not cover; such records are left out of the rewritten
  // file.
  const int offset = covered_offset(u16(address));
  if (offset < 0) return MergedLine::skipped;
  add_variant(u32(offset), in, count);
  return MergedLine::taken;
}

MergedLine merge_volatile_line(const std::vector<std::string_view>& f) {
  u32 address = 0, value = 0, image = 0, count = 0;
  if (f.size() < 5 || !parse_hex_field(f[1], 0xFFFF, address) || !parse_hex_field(f[2], 0xFF, value) ||
      !parse_hex_field(f[3], 0xFFFFFFFFu, image) || !parse_count_field(f[4], count))
    return MergedLine::unreadable;
  // Goes through the same path as a run's store, so old and new counts for one key add up.
  note_volatile_store(u16(address), u8(value), image, count);
  return MergedLine::taken;
}

// Entries that are not hex, exceed $FFFF or lie outside the chunk's 1024 addresses are left out
// silently. The <= reads a last entry after a trailing comma; an empty list gives one empty piece
// that fails to parse.
std::vector<u32> chunk_pcs(std::string_view list, u32 chunk_start) {
  std::vector<u32> pcs;
  for (size_t begin = 0; begin <= list.size();) {
    size_t end = list.find(',', begin);
    if (end == std::string_view::npos) end = list.size();
    u32 pc = 0;
    if (parse_hex_field(list.substr(begin, end - begin), 0xFFFF, pc) && pc >= chunk_start &&
        pc < chunk_start + kChunkSize)
      pcs.push_back(pc);
    begin = end + 1;
  }
  return pcs;
}

// A snapshot that the run took again (the same bytes) takes the record whole, so that repeating a run
// doubles its counts; otherwise each PC goes where its own instruction bytes match, as in a run.
void merge_snapshot(u32 chunk, const u8* memory, const std::vector<u32>& pcs, u32 count) {
  const u32 hash = fnv1a32(memory, kSnapshotSize);
  std::vector<Snapshot>& list = capture.snapshots[chunk];
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].hash != hash || std::memcmp(list[i].memory, memory, kSnapshotSize) != 0) continue;
    for (const u32 pc : pcs) set_bit(list[i].starts, pc % kChunkSize);
    // Identical bytes: the PCs join the existing snapshot's starts, and the record's count is
    // added once, or not at all when no PC was read.
    add_count(list[i].count, pcs.empty() ? 0 : count);
    return;
  }
  const u32 chunk_offset = chunk * kChunkSize;
  // Otherwise each PC is matched as a run would match it, with the record's bytes as the memory of
  // any snapshot it must create; only the first PC carries the count, so the record adds it once.
  for (size_t i = 0; i < pcs.size(); ++i) {
    const u32 at = pcs[i] % kChunkSize;
    add_to_snapshots(chunk_offset + at, instruction_at(memory, at), i == 0 ? count : 0, memory);
  }
}

// A "code" line and the "data" line after it; a record without its data cannot be read. A record for
// no chunk start is passed over with its data.
MergedLine merge_code_record(const std::vector<std::string_view>& f, const std::string_view* next) {
  u32 start = 0, count = 0;
  std::array<u8, kSnapshotSize> memory;
  // The hash field is only length-checked: merge_snapshot computes the hash again from the data
  // line.
  if (f.size() < 4 || !parse_hex_field(f[1], 0xFFFF, start) || f[2].size() > 15 || !parse_count_field(f[3], count) ||
      !next || !parse_snapshot_data(*next, memory.data()))
    return MergedLine::unreadable;
  const int offset = covered_offset(u16(start));
  // Only records whose address is a chunk's first covered address are used.
  if (offset < 0 || offset % kChunkSize != 0) return MergedLine::skipped;
  // The PC list is optional; without it nothing is marked or counted.
  merge_snapshot(u32(offset) / kChunkSize, memory.data(), f.size() > 4 ? chunk_pcs(f[4], start) : std::vector<u32>{},
                 count);
  return MergedLine::taken;
}

void merge_capture_text(const std::vector<u8>& bytes, KeptLines& kept) {
  std::vector<std::string_view> lines;
  // All lines are gathered first so that a code record can take the line after it.
  for_each_line(bytes, [&](std::string_view line) { lines.push_back(line); });
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> f = line_fields(lines[i]);
    // Blank lines and comments, including those this function's writer adds, are dropped here and
    // written anew.
    if (f.empty() || f[0].front() == '#') continue;
    MergedLine merged = MergedLine::unreadable;
    if (f[0] == "insn") {
      merged = merge_instruction_line(f);
    } else if (f[0] == "volatile") {
      merged = merge_volatile_line(f);
    } else if (f[0] == "code") {
      merged = merge_code_record(f, i + 1 < lines.size() ? &lines[i + 1] : nullptr);
      // When the record cannot be read its data line is not skipped: it comes next as an unknown
      // keyword and is kept too, so the pair stays together.
      if (merged != MergedLine::unreadable) ++i;  // its data line
    }
    // Line numbers passed on are 1-based.
    if (merged == MergedLine::unreadable) keep_unread_line(kept, i + 1, lines[i]);
  }
}

// --- Writing --------------------------------------------------------------------------------------

long append_variants(std::string& text) {
  long lines = 0;
  for (u32 offset = 0; offset < kCoveredOffsets; ++offset) {
    for (const Variant& v : capture.variants[offset]) {
      // Offsets in increasing order, each offset's variants in first-sight order.
      append_format(text, "insn %04X ", covered_address(offset));
      append_hex_bytes(text, v.instruction.bytes, v.instruction.length);
      append_format(text, " %u\n", v.count);
      ++lines;
    }
  }
  return lines;
}

void append_snapshots(std::string& text) {
  for (u32 chunk = 0; chunk < kChunks; ++chunk) {
    const u16 start = covered_address(chunk * kChunkSize);
    for (const Snapshot& s : capture.snapshots[chunk]) {
      // PCS lists the CPU addresses of the starts bits, comma-separated; every snapshot has at
      // least one, as each is created with its start.
      append_format(text, "code %04X %08X %u ", start, s.hash, s.count);
      const char* separator = "";
      for (u32 at = 0; at < kChunkSize; ++at) {
        if (!has_bit(s.starts, at)) continue;
        append_format(text, "%s%04X", separator, u16(start + at));
        separator = ",";
      }
      text += "\ndata ";
      append_hex_bytes(text, s.memory, kSnapshotSize);
      text += '\n';
    }
  }
}

}  // namespace

bool parse_snapshot_data(std::string_view line, u8* memory) {
  const std::vector<std::string_view> f = line_fields(line);
  // Exactly the keyword and 2052 hex digits, two per byte.
  if (f.size() != 2 || f[0] != "data" || f[1].size() != kSnapshotSize * 2) return false;
  for (u32 i = 0; i < kSnapshotSize; ++i) {
    u32 byte = 0;
    if (!parse_hex_field(f[1].substr(i * 2, 2), 0xFF, byte)) return false;
    memory[i] = u8(byte);
  }
  return true;
}

u64 ram_instruction_count() { return ram_instructions; }

void reset_ram_instruction_count() { ram_instructions = 0; }

void start_capture() {
  // Assigning a fresh table clears everything, including dropped; a second call discards what was
  // captured.
  capture = {};
  capture.on = true;
  capture.variants.resize(kCoveredOffsets);
  capture.opcodes.resize(kCoveredOffsets);
  capture.snapshots.resize(kChunks);
  capture.volatile_slots.resize(kFirstVolatileCapacity);
}

bool capture_on() { return capture.on; }

void note_ram_instruction(u16 pc) {
  ++ram_instructions;
  // The second value is the 1 KiB block base: $0345 gives $0000, $0C05 gives $0C00.
  ring_event(kRingRamInterp, pc, pc & 0xFC00u);
  if (!capture.on) return;
  const int offset = covered_offset(pc);
  // Instructions in the stack page $0100–$01FF are counted but never captured.
  if (offset < 0 || (pc >= 0x100 && pc < 0x200)) return;
  // Three bytes are read whatever the length; instruction_at keeps only those the opcode uses.
  u8 bytes[3] = {peek_memory(pc), peek_memory(u16(pc + 1)), peek_memory(u16(pc + 2))};
  const Instruction in = instruction_at(bytes, 0);
  // Order matters: add_variant may mark the opcode as several, which add_to_snapshots then reads.
  add_variant(u32(offset), in, 1);
  add_to_snapshots(u32(offset), in, 1, nullptr);
}

void note_volatile_store(u16 address, u8 value, u32 image, u32 count) {
  if (!capture.on) return;
  u32 slot = volatile_slot(address, value, image);
  if (!capture.volatile_slots[slot].used) {
    // Grows before the table would pass half full: with 1024 slots the 512th entry fits and the
    // 513th doubles it to 2048.
    if ((capture.volatile_used + 1) * 2 > capture.volatile_slots.size()) {
      grow_volatile_table();
      // Slots move on growth, so the free slot is found again.
      slot = volatile_slot(address, value, image);
    }
    // A new entry starts at 0 and takes its count below, like an existing one.
    capture.volatile_slots[slot] = {address, value, 1, image, 0};
    ++capture.volatile_used;
  }
  add_count(capture.volatile_slots[slot].count, count);
}

bool check_capture_log_file(const char* path) {
  std::vector<u8> old;
  return read_existing_log(path, kCaptureLogHeader, old);
}

long write_capture_log(const char* path) {
  // Nothing is written when the capture never started.
  if (!capture.on) return -1;
  std::vector<u8> old;
  // An unreadable or foreign file is left untouched.
  if (!read_existing_log(path, kCaptureLogHeader, old)) return -1;
  KeptLines kept{path, 0, {}};
  // Old records merge into the live tables, so the written file holds the old counts plus this
  // run's.
  merge_capture_text(old, kept);
  std::string text(kCaptureLogHeader);
  text += "# Written by ";
  text += log_program_name();
  text += " --capture-log (merged across runs); game.toml [game] cycle_capture_file.\n";
  text +=
      "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE IMAGE "
      "COUNT\n";
  // Only insn lines count toward the result.
  const long variant_lines = append_variants(text);
  append_snapshots(text);
  // Volatile entries come out in table slot order.
  for (const VolatileStore& s : capture.volatile_slots)
    if (s.used) append_format(text, "volatile %04X %02X %08X %u\n", s.address, s.value, s.image, s.count);
  if (capture.dropped)
    append_format(text, "# %u captures dropped (too many snapshots of one chunk)\n", capture.dropped);
  append_kept_lines(text, kept);
  return replace_log(path, text) ? variant_lines : -1;
}

}  // namespace tw
