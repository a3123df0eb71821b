#pragma once
// The tone channels of the audio unit (two pulses, triangle, noise) and the four length units.
#include "base/length_counter.h"
#include "base/types.h"

namespace tw {

// $4000-$400F after the value was stored in `reg`.
void write_tone_register(u16 address, u8 value);
// $4015 bits 0-3: a disabled unit loses its count at once.
void set_length_units_enabled(u8 bits);

// Quarter-frame clock: envelopes and the triangle's linear counter.
void clock_envelopes_and_linear_counter();
// Half-frame clock: both sweeps.
void clock_sweeps();
// The length units when they have work (a pending reload or a half clock), then the halt flags of
// this cycle's registers.
void clock_length_units();
// A length load written this cycle or held over from a half clock waits to be taken.
bool length_reload_pending();
// Pulse timers on get cycles, triangle and noise timers every cycle.
void clock_channel_timers();

u8 pulse_level(int channel);
u8 triangle_level();
u8 noise_level();

// Power-on values of the channels that do not start at zero.
void tone_channels_power_on();
// Back to the first step of the triangle's waveform (level 15), as the reset line does.
void restart_triangle_sequence();

}  // namespace tw
