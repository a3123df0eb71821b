/*
 * Counts each call to note_miss while the miss log is on: in PRG ROM by 4 KiB page and CPU window,
 * and in RAM by address together with the set of opcode bytes seen there. start_miss_log must run
 * first, as it sizes the tables from the cartridge's PRG page count. write_miss_log merges the ROM
 * lines of the existing file into the ROM table, then writes every nonzero ROM counter as a
 * 4k:PAGE:ADDR line, the RAM addresses as comment lines, and the lines it could not read.
 */
#include "native/miss_log.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "native/log_file.h"
#include "native/ram_views.h"

namespace tw {

namespace miss_detail {
bool on = false;
}

namespace {

// Longer lines are cut to this length before parsing, so an overlong tail is dropped rather than
// making the line unreadable.
constexpr size_t kLineLimit = 127;

struct MissTables {
  u32 pages = 0;                            // 4 KiB pages of the PRG buffer
  // The low 15 bits equal address & $7FFF, so the index keeps the CPU address: page 3 at $C123
  // gives index $1C123.
  std::vector<u32> rom;                     // index page << 15 | window << 12 | address & $FFF
  std::vector<u32> ram;                     // per CPU address
  std::vector<std::array<u8, 32>> opcodes;  // per CPU address: opcodes that began an instruction
};
MissTables misses;

void add_count(u32& counter, u32 count) { counter = count > 0xFFFFFFFFu - counter ? 0xFFFFFFFFu : counter + count; }

u32 rom_index(u32 page, u16 address) { return page << 15 | u32((address >> 12) & 7) << 12 | (address & 0xFFFu); }

u32 opcode_count(const std::array<u8, 32>& set) {
  u32 n = 0;
  for (const u8 byte : set) n += u32(__builtin_popcount(byte));
  return n;
}

// "4k:PAGE:ADDR", "BANK:ADDR" (8 KiB bank) or "ADDR" (the page mapped there now), then a count that
// counts as 1 when missing or zero. Addresses outside PRG ROM and pages past the image are passed over.
MergedLine merge_miss_line(std::string_view line) {
  if (line.size() > kLineLimit) line = line.substr(0, kLineLimit);
  const std::vector<std::string_view> f = line_fields(line);
  // Comments, including the RAM section written below, are passed over, so RAM counts are not
  // carried from run to run.
  if (f.empty() || f[0].front() == '#') return MergedLine::skipped;
  u32 count = 0;
  // A missing, malformed or zero count counts as 1, so a bare address line is still taken.
  if (f.size() < 2 || !parse_count_field(f[1], count) || count == 0) count = 1;
  std::string_view where = f[0];
  const bool four_k = where.substr(0, 3) == "4k:";
  if (four_k) where.remove_prefix(3);
  const size_t colon = where.find(':');
  u32 page = 0, address = 0;
  if (colon == std::string_view::npos) {
    if (four_k || !parse_hex_field(where, 0xFFFF, address)) return MergedLine::unreadable;
    // Addresses below $8000 are not PRG ROM.
    if (address < 0x8000) return MergedLine::skipped;
    page = prg_page_of(u16(address));
  } else {
    u32 bank = 0;
    if (!parse_hex_field(where.substr(0, colon), 0xFFFFFFFu, bank) ||
        !parse_hex_field(where.substr(colon + 1), 0xFFFF, address))
      return MergedLine::unreadable;
    if (address < 0x8000) return MergedLine::skipped;
    if (four_k) {
      page = bank;
    } else {
      // An 8 KiB bank is two 4 KiB pages and bit 12 of the address picks the half: bank 2 at $A800
      // is page 4, at $B000 page 5.
      if (bank >= misses.pages / 2) return MergedLine::skipped;
      page = (bank * 2 + ((address >> 12) & 1)) & (misses.pages - 1);
    }
  }
  // Pages beyond the image, including any 4k: page number, are passed over.
  if (page >= misses.pages) return MergedLine::skipped;
  add_count(misses.rom[rom_index(page, u16(address))], count);
  return MergedLine::taken;
}

void append_ram_section(std::string& text) {
  u32 addresses = 0, one_opcode = 0;
  for (u32 a = 0; a < misses.ram.size(); ++a) {
    if (!misses.ram[a]) continue;
    ++addresses;
    // Each RAM miss sets its opcode's bit, so every counted address has at least one opcode.
    if (opcode_count(misses.opcodes[a]) <= 1) ++one_opcode;
  }
  if (addresses == 0) return;
  // Every line of this section begins with '#', so merging skips it.
  append_format(text,
                "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                "# there; 1 means only operands change at that address.\n# address count opcodes\n",
                addresses);
  for (u32 a = 0; a < misses.ram.size(); ++a)
    if (misses.ram[a]) append_format(text, "# %04X %u %u\n", a, misses.ram[a], opcode_count(misses.opcodes[a]));
  append_format(text, "# %u addresses with one opcode, %u with several\n", one_opcode, addresses - one_opcode);
}

}  // namespace

void start_miss_log() {
  misses = {};
  miss_detail::on = true;
  misses.pages = cart.prg_pages;
  // One counter per address in each of the eight 4 KiB windows, for every page.
  misses.rom.assign(size_t(misses.pages) << 15, 0);
  // The RAM tables cover all 65536 CPU addresses and are indexed by pc directly.
  misses.ram.assign(0x10000, 0);
  misses.opcodes.assign(0x10000, {});
}

void note_miss(u16 pc, bool rom, bool ram_code) {
  if (rom) {
    const u32 page = prg_page_of(pc);
    // A page outside the table is not counted.
    if (page < misses.pages) add_count(misses.rom[rom_index(page, pc)], 1);
  } else if (ram_code) {
    add_count(misses.ram[pc], 1);
    // The opcode is read from memory as it stands at the miss.
    const u8 opcode = peek_memory(pc);
    misses.opcodes[pc][opcode >> 3] |= u8(1 << (opcode & 7));
  }
}

bool check_miss_log_file(const char* path) {
  std::vector<u8> old;
  return read_existing_log(path, kMissLogHeader, old);
}

bool write_miss_log(const char* path) {
  u32 started = 0;
  // Counted before the old file is merged, so the message reports this run only.
  for (const u32 counter : misses.rom) started += counter != 0;
  std::vector<u8> old;
  if (!read_existing_log(path, kMissLogHeader, old)) return false;
  KeptLines kept{path, 0, {}};
  size_t number = 0;
  for_each_line(old, [&](std::string_view line) {
    // number counts from 0, so lines are reported 1-based.
    if (merge_miss_line(line) == MergedLine::unreadable) keep_unread_line(kept, number + 1, line);
    ++number;
  });
  std::string text(kMissLogHeader);
  text += "# Written by ";
  text += log_program_name();
  text += " --miss-log (merged across runs).\n";
  for (u32 index = 0; index < misses.rom.size(); ++index)
    if (misses.rom[index])
      append_format(text, "4k:%02X:%04X %u\n", index >> 15, (index & 0x7FFF) | 0x8000, misses.rom[index]);
  append_ram_section(text);
  append_kept_lines(text, kept);
  if (!replace_log(path, text)) return false;
  std::printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> %s\n", started, path);
  return true;
}

}  // namespace tw
