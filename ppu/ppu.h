#pragma once
#include <cstdio>

#include "base/ppu_position.h"
#include "base/types.h"
#include "ppu/ppu_state.h"

namespace tw {

void ppu_power_on();
// The reset line of the NES's picture unit (the reset button).
void ppu_reset();
// The two half-steps of one PPU dot, run by the bus engine at fixed master ticks.
void ppu_dot_begin();
void ppu_dot_end();
// Whole dots, begin then end, for the catch-up.
void ppu_run_dots(u32 count);
u8 ppu_read_register(u16 address);
void ppu_write_register(u16 address, u8 value);

// NMI input level: vertical-blank flag AND NMI enable.
bool ppu_nmi_output();
const char* ppu_implementation_name();

// The line on whose first dot the frame loop is asked to stop for its mid-frame callback;
// -1 for none.
extern int ppu_hook_line;

const u16* frame_buffer();

void write_ppu_state_lines(std::FILE* out);
u64 ppu_hash_step(u64 h);

// Save-state images: the record followed by OAM, palette RAM and nametable RAM.
constexpr size_t kPpuRecordImageSize = 272;
constexpr size_t kPpuImageSize = kPpuRecordImageSize + 256 + 32 + 4096;
void store_ppu_image(u8* image);
void load_ppu_image(const u8* image);

}  // namespace tw
