#pragma once
// The one cartridge record shared by every board, and the image loader that fills it.
#include <cstdio>
#include <vector>

#include "base/types.h"

namespace tw {

// Parsed and corrected header; save states store it as this 48-byte record.
struct CartridgeHeader {
  u32 prg_rom_size;
  u32 chr_rom_size;
  u32 prg_ram_size;
  u32 prg_nvram_size;
  u32 chr_ram_size;
  u32 chr_nvram_size;
  u16 mapper;
  u8 submapper;
  u8 nes2;
  u8 four_screen;
  u8 vertical_mirroring;
  u8 battery;
  u8 trainer;
  u8 timing;
  u8 console_type;
  u8 reserved[6];
  u64 data_offset;
};
static_assert(sizeof(CartridgeHeader) == 48);

// Serial EEPROM of the Bandai boards; 288 bytes, the layout save states store.
struct EepromRecord {
  u8 data[256];
  u16 size;  // 128, 256 or 0 (absent)
  u8 scl, sda, pull, state, next_state, bit_count, shift, address;
  u8 page_buffer[4];
  u8 valid_mask, page_base, ack_phase;
  u8 reserved[7];
  u64 write_time;
};
static_assert(sizeof(EepromRecord) == 288);

// prg_off entry flags.
constexpr u32 kPrgWram = 0x80000000u;
constexpr u32 kPrgOpen = 0x40000000u;

constexpr u32 kWorkRamCapacity = 128 * 1024;

// MMC5: banking, ExRAM, split screen, the fetch-watching line detector, multiplier, timer and
// the PCM channel's register side.
struct Mmc5State {
  u8 prg_mode, chr_mode;
  u8 ram_protect1, ram_protect2;
  u8 exram_mode;
  u8 nametable_map;  // 2 bits per quadrant
  u8 fill_tile, fill_attr;
  u8 prg_reg[5];   // $5113-$5117
  u8 chr_upper;    // $5130
  u8 chr_last_bg;  // the last CHR register written was one of $5128-$512B
  u8 ppu_ctrl, ppu_mask;
  u16 chr_reg[12];  // 1 KiB page numbers; 8-11 are the background set
  u64 timer_start_cycle;
  u8 split_ctrl, split_scroll, split_bank, split_y;
  u8 irq_compare, irq_enable, irq_pending;
  u8 in_frame;
  u8 scanline;
  u16 fetch_count;  // fetches since the current line started
  u16 last_fetch_addr;
  u8 repeats;  // consecutive fetches of one nametable address
  u8 split_tile;
  u8 exram_attr;  // ExRAM byte of the current tile (extended attribute mode)
  u8 mul_a, mul_b;
  u8 pin_direction, pin_data;  // MMC5A $5207, $5208
  u8 timer_running, timer_irq;
  u8 fetch_gate;  // a fetch was already seen under the current read strobe
  u16 timer;
  u8 idle_cycles;  // CPU cycles since the PPU last read
  u8 pcm_mode, pcm_level, pcm_irq;
  // The two pulse channels of the sound unit; pulse n's register r is pulse_reg[4n + r].
  u8 pulse_reg[8];
  u16 pulse_timer[2];
  u8 pulse_step[2];  // 0-7
  u8 pulse_length[2];
  u8 pulse_env_start[2];  // the envelope restarts at the next frame clock
  u8 pulse_env_divider[2];
  u8 pulse_env_decay[2];  // 0-15
  u8 sound_enable;        // $5015 bits 0-1
  u16 frame_divider;      // CPU cycles to the next length and envelope clock
};

// Namco 163 and 175/340: the chip's own register file and the sound unit's cursor. The sound RAM
// is the cartridge's internal RAM.
struct Namco163State {
  u8 chr[8];
  u8 nametable[4];
  u8 prg[3];         // as written: bank in bits 0-5, the $E000/$E800 control bits above
  u8 ram_enable;     // 175: $C000 bit 0
  u8 write_protect;  // 163: $F800
  u8 sound_address;
  u8 auto_increment;
  u8 channel_cursor;
  u16 irq_counter;     // bits 0-14 count, bit 15 enables
  u8 sound_prescaler;  // CPU cycles to the next channel update
  i16 sound_output;    // the last updated channel's level, held until the next update
};

// Sunsoft FME-7 and the register side of its 5B sound unit.
struct Fme7State {
  u8 command;
  u8 chr[8];
  u8 prg[4];  // $6000 control, then the banks at $8000, $A000, $C000
  u8 mirror;
  u8 irq_ctrl;
  u16 counter;
  u8 sound_address;
  u8 sound_reg[16];
  u8 env, up, hold;
  u16 count;
  u32 lfsr;
  u16 tone_counter[3];
  u8 tone_bits;        // bit n: channel n's square wave is high
  u8 sound_prescaler;  // the 5B steps once every 16 CPU cycles
  u8 noise_toggle;     // the noise counter counts every second step
  u8 noise_counter;
};

// Konami VRC6 sound: two pulses and a sawtooth. Channel c's register r (the $9000/$A000/$B000
// page's r-th register) is ch_reg[3c + r].
struct Vrc6AudioState {
  u8 ch_reg[9];
  u16 timer[3];
  u8 step[3];      // pulses count 15 down to 0, the sawtooth 0 up to 13
  u8 accumulator;  // the sawtooth's level, heard as its top five bits
  u8 control;      // $9003: bit 0 halts, bits 1-2 shift the periods
};

// Konami VRC7 sound: the register file as the FM core heard it, the address latch, the divider
// from the CPU clock to the core's output rate, and the core's last sample. The core's own state
// is a record of its own (cart/boards/vrc7_fm.h).
struct Vrc7AudioState {
  u8 reg[64];
  u8 address;
  u64 phase;
  i16 output;
};

// Jaleco SS88006: bank registers written a nibble at a time, RAM control and the IRQ counter
// whose counted width the control picks.
struct Ss88006State {
  u8 prg[3];
  u8 chr[8];
  u8 ram_control;
  u8 irq_reload[4];  // nibbles, lowest first
  u16 irq_counter;
  u8 irq_control;
};

// Tengen RAMBO-1: sixteen bank registers, the IRQ clock source and its delay, and bit 7 of the
// bank value of each PPU window (CHR A17; the 800037 takes it as the nametable page).
struct Rambo1State {
  u8 reg[16];
  u8 irq_mode;  // 1: the counter counts CPU cycles
  u8 prescaler;
  u8 irq_delay;
  u8 chr_a17[8];
};

// Board registers: cleared by board reset.
struct BoardRegisters {
  u8 shift, shift_count, ctrl, chr0, chr1, prg;
  u8 bank_select;
  u8 reg[8];
  u8 mirror_reg, ram_protect;
  u8 irq_latch, irq_counter, irq_reload, irq_enable, irq_out, a12, latch;
  u8 ppu_data_reads;          // board 185: $2007 reads since power-on, held at 255
  u8 flash_step, flash_mode;  // the PRG flash chip's command sequence and read mode
  u8 pattern_pending;
  u16 pattern_addr;
  u16 vrc_chr[8];
  u16 irq_latch16, irq_counter16;
  i16 irq_prescaler;
  u8 irq_mode;
  u64 last_write_cycle;
  u64 a12_low_cycle;
  Mmc5State mmc5;
  Ss88006State ss88006;
  Rambo1State rambo1;
  Namco163State namco163;
  Fme7State fme7;
  Vrc6AudioState vrc6_audio;
  Vrc7AudioState vrc7_audio;
};

struct CartridgeState {
  std::vector<u8> prg;  // power-of-two buffer
  u32 prg_size;
  u32 prg_pages;  // 4 KiB pages in the buffer
  // A flash PRG's contents as the image gave them, and which 4 KiB pages now differ from them.
  std::vector<u8> prg_image;
  std::vector<u8> prg_rewritten;
  std::vector<u8> chr;
  u32 chr_length;
  u32 chr_pages;  // 1 KiB pages of the power-of-two size
  u8 chr_is_ram;
  u32 chr_writable_offset;
  u32 chr_writable_length;
  u8 chr_writable[8];
  u8 chr_ciram;  // bit w: PPU window w maps to nametable RAM
  u32 prg_off[8];
  u32 chr_off[8];
  CartridgeHeader header;
  EepromRecord eeprom_main;
  EepromRecord eeprom_second;
  u8 internal_ram[1024];
  u32 wram_size;
  u32 wram_offset;
  u16 board;
  u8 mirroring;  // 0 horizontal, 1 vertical, 2 one-screen lower, 3 one-screen upper
  u8 watches_ppu_bus;
  u8 cpu_clock;
  u8 is_disk;
  u8 wram[kWorkRamCapacity];
  u8 wram_enabled, wram_readable, wram_writable;
  BoardRegisters regs;
};

extern CartridgeState cart;

// The "CART" save-state image of the record (its memory references are not part of it).
constexpr size_t kCartImageSize = 133720;
void store_cart_image(u8* image);
// Restores the machine state from an image. The loaded cartridge's memory, sizes, header and
// board stay as they are, and windows are kept inside that memory.
void load_cart_image(const u8* image);

}  // namespace tw
