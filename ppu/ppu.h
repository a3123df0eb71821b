#pragma once
#include <cstdio>

#include "core/types.h"

namespace tw {

void ppu_power_on();
// The two half-steps of one PPU dot, run by the bus engine at fixed master ticks.
void ppu_dot_begin();
void ppu_dot_end();
u8 ppu_read_register(u16 address);
void ppu_write_register(u16 address, u8 value);

u16 ppu_scanline();
u16 ppu_dot();
// NMI input level: vertical-blank flag AND NMI enable.
bool ppu_nmi_output();
const char* ppu_implementation_name();

void write_ppu_state_lines(std::FILE* out);
u64 ppu_hash_step(u64 h);

}  // namespace tw
