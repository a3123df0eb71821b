#pragma once
// Bank windows, work RAM, nametable mapping and board hooks over the shared cartridge record.
// Every hook goes to the loaded board's family in the board table (machine/board_table.cpp); the
// families keep their register logic in cart/boards/<family>.cpp.
#include <cstdio>

#include "base/types.h"

namespace tw {

// Clears the board registers and sets the power-on windows; after every load and at power-on.
// Battery-backed memory survives: the work RAM's battery part and the internal RAM when the
// header has a battery or PRG NVRAM, or when the battery save holds it.
void board_reset();
// Bytes of the internal RAM that the battery save file holds (from its start): MMC5's ExRAM on
// battery boards, Namco 163's sound RAM with the battery flag or submapper 1; 0 otherwise.
u32 battery_internal_ram_size();
// Bytes of the board's own RAM (MMC5's ExRAM, Namco 163's sound RAM); 0 when it has none.
u32 internal_ram_size();
u64 board_hash_step(u64 h);
void write_board_state_lines(std::FILE* out);

// --- CPU side ---------------------------------------------------------------------------------

// CPU reads of $4020-$7FFF. `value` holds the open-bus value on entry; true when the cartridge
// drove the bus (sometimes only some bits of `value` change).
bool cart_read(u16 address, u8& value);
// CPU reads of $8000-$FFFF through prg_off; false when the window is open bus.
bool prg_window_read(u16 address, u8& value);
// After the PRG of a flash board changed (programmed, erased, loaded from a save or a state): marks
// which of the given 4 KiB pages now differ from the image. Nothing for a PRG that is ROM.
void refresh_rewritten_prg_pages(u32 first_page, u32 count);
void refresh_all_rewritten_prg_pages();
bool prg_page_rewritten(u32 page);
// After every CPU read of $8000-$FFFF, with the byte the CPU received.
void cart_read_notify(u16 address, u8 value);
// CPU writes at $4020 and above (MMC5 also below).
void cart_write(u16 address, u8 value);
// Once per CPU cycle, only when cart.cpu_clock is set.
void cart_cpu_cycle();
bool cart_irq();
// Byte at a CPU address without side effects; -1 when nothing is mapped there.
int cart_peek(u16 address);
// 4 KiB PRG page of a CPU address in $8000-$FFFF.
u32 prg_page_of(u16 address);
// p >= $8000 and its window has neither the work-RAM nor the open-bus flag.
bool mapped_to_prg_rom(u16 address);
// mapped_to_prg_rom, the mapping does not depend on what the PPU fetches, and the page holds the
// image's bytes that native code was made from.
bool native_prg_mapping_valid(u16 address);

// The board learns nothing from the PPU that the CPU could see before its next access to the board:
// no PPU-bus watch (unless the board says it is unseen for now), strobe or nametable hook (they
// drive IRQ counters), no PRG-read hook, and a PRG mapping that does not follow the PPU's fetches.
// Such a board lets the PPU run behind the clock.
bool board_hides_ppu_timing();

// Where the PPU's fetches land while nothing can move the board's windows: per 1 KiB pattern window
// its bytes, per nametable quarter its page of nametable RAM. False when the board must see each
// fetch or a window does not map plainly onto CHR memory.
struct PpuFetchMap {
  const u8* pattern[8];
  u16 nametable_page[4];
};
bool plain_ppu_fetch_map(PpuFetchMap& map);
// The same windows and pages as they stand, read without clocking the board, also on boards that
// count the fetches or drive the nametable pages themselves (their counters are left alone); false
// when the board answers pattern or nametable reads itself or switches windows by the tiles fetched,
// so that the windows of the moment do not tell what a fetch elsewhere in the line would read.
bool peek_ppu_fetch_map(PpuFetchMap& map);

// --- PPU side ---------------------------------------------------------------------------------

// After each PPU dot, only when cart.watches_ppu_bus is set.
void cart_ppu_bus(u16 address);
// Pattern reads by rendering and $2007 ($0000-$1FFF): the board's fetch hook, then CHR memory.
// Windows marked in chr_ciram are nametable RAM; the PPU resolves those with ciram_pattern_index.
u8 cart_pattern_fetch(u16 address);
// Pattern writes; stored only when the window is writable.
void cart_pattern_write(u16 address, u8 value);
// Index into the PPU's nametable RAM when the window of `address` maps there, else -1.
int ciram_pattern_index(u16 address);
// On every change of the PPU read strobe.
void cart_pattern_fetch_done(u8 strobe);
// On each $2007 read.
void cart_ppu_data_read();
// Nametable hooks, asked before the nametable RAM; true when the board handled the access.
bool cart_nametable_read(u16 address, u8 strobe, u8& value);
bool cart_nametable_write(u16 address, u8 value);
// $2000-$3EFF -> index into the PPU's 4 KiB nametable RAM.
u16 nametable_address(u16 address);
// The board's own CIRAM A10 drive for boards that have one: page offset 0 or 0x400.
u16 cart_nametable_page(u16 address);

// --- Bank helpers for the boards ----------------------------------------------------------------

void set_prg_32k(u32 bank);
void set_prg_16k(u32 slot, u32 bank);
void set_prg_8k(u32 slot, u32 bank);
void set_prg_4k(u32 slot, u32 bank);
// Maps the 8 KiB slot (0-3 for $8000-$E000) to work RAM at the given byte offset.
void set_prg_8k_wram(u32 slot, u32 wram_offset);
void set_prg_8k_open(u32 slot);
// The last bank of the given size in the PRG ROM (by its true size).
u32 last_prg_bank(u32 bank_bytes);
void set_chr_8k(u32 bank);
void set_chr_4k(u32 slot, u32 bank);
void set_chr_2k(u32 slot, u32 bank);
void set_chr_1k(u32 slot, u32 bank);

// The value a write takes effect with on a board whose latch shares the data bus with the ROM.
u8 bus_conflict(u16 address, u8 value);

// Shared interrupt counters.
// PPU A12 scanline counter of boards 4, 118 and 119 (MMC3 reload rule).
void a12_counter_watch(u16 ppu_address);
// The same counter on a board that does not raise IRQ at once (48): `counter_hit` runs whenever a
// clock leaves the counter at 0 with IRQ enabled.
void a12_counter_watch_with(u16 ppu_address, void (*counter_hit)());
// The counter's A12 watch alone: true on a rise after A12 stayed low for at least 3 CPU cycles.
bool a12_filtered_rise(u16 ppu_address);
// Konami prescaler counter, once per CPU cycle (VRC4, VRC6, VRC7).
void vrc_irq_cpu_cycle();

}  // namespace tw
