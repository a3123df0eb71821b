/*
 * Folds the machine's memory into one 64-bit hash per frame. It covers CPU RAM, the nametables,
 * OAM, the palette, CHR RAM, work RAM, the finished frame's pixels, any EEPROMs, board RAM,
 * rewritten flash pages and, for disk images, the disk state. write_hash_line prints that hash on
 * one line with the trace hash, the CPU registers, the pending interrupts and the hardware hash.
 * write_mem_dump prints the same areas in hex, so that two runs whose hashes differ can be
 * compared byte by byte.
 */
#include "run/memory_hash.h"

#include "base/hashes.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "fds/disk_sides.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"

namespace tw {

namespace {

// Four-screen boards bring their own extra 2 KiB, which doubles the nametable memory.
size_t nametable_size() { return cart.header.four_screen ? 4096 : 2048; }

struct Block {
  const u8* data;
  size_t length;
};

Block chr_ram() {
  // Only the writable stretch of CHR counts. ROM CHR is the same in every run of an image.
  if (cart.chr_writable_length == 0) return {nullptr, 0};
  return {cart.chr.data() + cart.chr_writable_offset, cart.chr_writable_length};
}

Block work_ram() { return {cart.wram, cart.wram_size}; }

// MMC5 ExRAM and the Namco 163 sound RAM are the boards' own memories worth comparing.
Block board_internal_ram() {
  // A size of 0 gives an empty block, and the loops over it then do nothing.
  const u32 size = internal_ram_size();
  return size ? Block{cart.internal_ram, size} : Block{nullptr, 0};
}

u64 combine_each_byte(u64 h, const u8* data, size_t length) {
  // Absent memories have zero length, so they leave h as it is.
  for (size_t i = 0; i < length; ++i) h = combine(h, data[i]);
  return h;
}

// Only the low six bits of each palette entry take part in the hash and the dump.
u8 palette_byte(int i) { return palette_ram[i] & 0x3F; }

// Page p begins at PRG offset p * 4096, so page 3 starts at 0x3000.
constexpr size_t kPrgPage = 4096;

// A flash PRG is memory the program writes; the pages still as the image gave them are the same in
// every run of that image, so only the rewritten ones are worth the time.
u64 combine_rewritten_prg(u64 h) {
  for (u32 page = 0; page < cart.prg_pages; ++page)
    if (prg_page_rewritten(page)) h = combine(combine(h, page), horner_bytes(&cart.prg[page * kPrgPage], kPrgPage));
  return h;
}

}  // namespace

u64 memory_hash() {
  // The cycle count seeds the hash, so equal memory reached at different cycles still differs.
  u64 h = combine(hw.cycles, horner_bytes(hw.ram, sizeof hw.ram));
  h = combine(h, horner_bytes(nametable_ram, nametable_size()));
  // OAM and the 32 palette bytes are chained into one sub-hash and then combined as a single
  // value.
  u64 b = horner_bytes(oam, 256);
  for (int i = 0; i < 32; ++i) b = horner_step(b, palette_byte(i));
  h = combine(h, b);
  if (const Block chr = chr_ram(); chr.length) h = combine(h, horner_bytes(chr.data, chr.length));
  if (const Block wram = work_ram(); wram.length) h = combine(h, horner_bytes(wram.data, wram.length));
  h = combine(h, horner_words(frame_pixels, kFrameWidth * kFrameHeight));
  h = combine_each_byte(h, cart.eeprom_main.data, cart.eeprom_main.size);
  h = combine_each_byte(h, cart.eeprom_second.data, cart.eeprom_second.size);
  const Block internal = board_internal_ram();
  h = combine_each_byte(h, internal.data, internal.length);
  h = combine_rewritten_prg(h);
  // Disk images add the disk's own hash value last. Cartridges end with the flash pages.
  return cart.is_disk ? combine(h, fds_memory_hash_value()) : h;
}

void write_hash_line(std::FILE* out, long frame_number) {
  std::fprintf(out,
               "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
               "hw=%016llX\n",
               frame_number, static_cast<unsigned long long>(trace.hash),
               static_cast<unsigned long long>(memory_hash()), cpu.pc, cpu.a, cpu.x, cpu.y, cpu.s, traced_status(),
               cpu.nmi_pending, cpu.irq_pending, static_cast<unsigned long long>(hw.cycles),
               static_cast<unsigned long long>(hardware_hash()));
}

namespace {

// `first` names the block's first byte in the lines.
void dump_block(std::FILE* out, const char* name, const u8* data, size_t length, size_t first = 0) {
  // Writes 32 bytes per line, each line labelled with its offset from `first`. The last line may
  // be shorter.
  for (size_t at = 0; at < length; at += 32) {
    std::fprintf(out, "%s %04zX:", name, first + at);
    for (size_t i = at; i < at + 32 && i < length; ++i) std::fprintf(out, " %02X", data[i]);
    std::fputc('\n', out);
  }
}

}  // namespace

void write_mem_dump(std::FILE* out) {
  std::fprintf(out, "cycles %llu\n", static_cast<unsigned long long>(hw.cycles));
  dump_block(out, "ram", hw.ram, sizeof hw.ram);
  dump_block(out, "ciram", nametable_ram, nametable_size());
  dump_block(out, "oam", oam, 256);
  u8 palette[32];
  for (int i = 0; i < 32; ++i) palette[i] = palette_byte(i);
  dump_block(out, "palette", palette, 32);
  if (const Block chr = chr_ram(); chr.length) dump_block(out, "chr_ram", chr.data, chr.length);
  if (const Block wram = work_ram(); wram.length) dump_block(out, "wram", wram.data, wram.length);
  // The flash lines are labelled with PRG offsets, so page 2's first line reads "flash 2000:".
  for (u32 page = 0; page < cart.prg_pages; ++page)
    if (prg_page_rewritten(page)) dump_block(out, "flash", &cart.prg[page * kPrgPage], kPrgPage, page * kPrgPage);
  // Writes one line per row, 240 rows of 256 pixels, each pixel as three hex digits.
  for (int y = 0; y < 240; ++y) {
    std::fprintf(out, "frame %3d:", y);
    for (int x = 0; x < 256; ++x) std::fprintf(out, " %03X", frame_pixels[y * 256 + x]);
    std::fputc('\n', out);
  }
  const Block internal = board_internal_ram();
  // The board's internal RAM is labelled "exram" whatever the board, and its lines carry no
  // offsets.
  for (size_t at = 0; at < internal.length; at += 32) {
    std::fprintf(out, "exram");
    for (size_t i = at; i < at + 32 && i < internal.length; ++i) std::fprintf(out, " %02X", internal.data[i]);
    std::fputc('\n', out);
  }
}

}  // namespace tw
