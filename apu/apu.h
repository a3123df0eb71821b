#pragma once
#include <cstdio>

#include "base/types.h"

namespace tw {

// Tone channels. Their state is saved with the record but is not part of its state text.
struct PulseChannel {
  u16 period;  // 11 bits
  u16 timer;
  u8 step;  // 0..7
  u8 env_start, env_divider, env_decay;
  u8 sweep_divider, sweep_reload;
};

struct TriangleChannel {
  u16 period;
  u16 timer;
  u8 step;  // 0..31
  u8 linear, linear_reload;
  u8 output;  // held level; periods 0 and 1 freeze it
};

struct NoiseChannel {
  u16 period;  // CPU cycles from the region's table
  u16 timer;
  u16 lfsr;  // 15 bits
  u8 env_start, env_divider, env_decay;
};

// The audio unit's record. The fields are those of its state text ("apu.%s"), in that order; the
// DMA units and the controller ports keep their state here too because they share its put/get
// alternation.
struct ApuState {
  u8 put;  // 1 on put cycles, 0 on get cycles
  u8 five_step;
  u8 irq_inhibit;
  i8 reset_delay;
  u16 counter;
  u8 quarter, half;
  u8 frame_irq;
  u8 frame_irq_clear;
  u8 frame_irq_out;
  u8 len[20];  // four length units: counter, halt, reload pending, reload value, enabled
  u8 reg[16];  // last values written to $4000-$400F
  u8 dmc_irq_enable, dmc_loop, dmc_irq;
  u16 dmc_rate;
  u16 dmc_timer;
  u8 dmc_level;
  u16 dmc_sample_addr, dmc_sample_len;
  u16 dmc_bytes, dmc_addr;
  u8 dmc_buffer;
  u8 dmc_shifter;
  u8 dmc_have_buffer;
  u8 dmc_out_silent;
  u8 dmc_bits;
  u8 dmc_silent;
  u8 dmc_playing;
  u8 dmc_enable;
  u8 dmc_enable_delay, dmc_start_delay;
  u8 dmc_dma_cooldown;
  u8 implicit_abort, implicit_abort_armed;
  u8 dmc_dma, dmc_dma_halt;
  u8 oam_dma;          // OAM DMA in progress
  u8 oam_dma_first;    // the next DMA cycle is the OAM DMA's first
  u8 oam_dma_halt;     // the current cycle is the OAM halt cycle
  u8 oam_dma_aligned;  // a byte was read (get) and waits to be written (put)
  u8 oam_dma_page;
  u8 oam_dma_index;
  u8 oam_dma_value;
  u8 strobe;          // bit 0 of the last $4016 write
  u8 strobed;         // shift registers reloaded since the last read or strobe change
  u8 shift[2];        // bit 7 is the next bit a port reports
  u8 shift_delay[2];  // CPU cycles until a port shifts after a read; 0 idle
  u8 buttons[2];      // bit 7 is reported first
  PulseChannel pulse[2];
  TriangleChannel triangle;
  NoiseChannel noise;
};

extern ApuState apu;

// The four length units in `len`, five bytes each.
enum LengthUnit : u8 { kLengthPulse1 = 0, kLengthPulse2 = 1, kLengthTriangle = 2, kLengthNoise = 3 };
enum LengthByte : u8 { kLenCounter = 0, kLenHalt = 1, kLenReloadPending = 2, kLenReloadValue = 3, kLenEnabled = 4 };
inline u8& length_byte(int unit, LengthByte which) { return apu.len[unit * 5 + which]; }

// Size of the audio unit's save-state image.
constexpr size_t kApuImageSize = 132;

void apu_power_on();
// The reset line of the 2A03 (the reset button).
void apu_reset();
// One CPU cycle of the audio unit, the controller ports first.
void apu_clock();
// Cycles from now in which the unit only counts: nothing the CPU, the DMA units or the interrupt
// inputs see changes. None while sound is made, a port or delay is in motion, the sample reader
// has work, or the frame counter is at an event.
u32 apu_quiet_cycles();
// `count` such cycles at once.
void apu_run_quiet_cycles(u32 count);
// CPU writes of $4000-$4017.
void apu_write(u16 address, u8 value);
// The $4014 write: the sprite DMA's copy begins at the CPU's next read cycle (machine/dma.h runs it).
void start_oam_dma(u8 page);
// $4015 read.
u8 apu_read_status();
// The interrupt sample of the bus engine: the CPU's IRQ line from the board, the DMC and the frame
// counter.
void apu_irq_update();

void write_apu_state_lines(std::FILE* out);
u64 apu_hash_step(u64 h);
void store_apu_image(u8* image);
void load_apu_image(const u8* image);

}  // namespace tw
