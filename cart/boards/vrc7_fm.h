#pragma once
// The VRC7's FM synthesiser: a YM2413-family core cut down to six two-operator channels (no
// rhythm voices), clocked at 3,579,545 / 72 Hz, with the fifteen built-in instruments of the VRC7
// and a user instrument in registers 0-7. A 16-tap windowed-sinc interpolator takes its samples
// to the 49,716 Hz the board's divider asks for.
//
// The core keeps no copy of the registers: every call gets the board's register file, so the
// register file saved with the cartridge is the one the core plays from.
#include <span>

#include "base/field_table.h"
#include "base/types.h"

namespace tw {

constexpr u32 kVrc7Channels = 6;
constexpr u32 kVrc7Operators = 2 * kVrc7Channels;  // modulator 2c, carrier 2c + 1
constexpr u32 kVrc7ResamplerTaps = 16;

struct Vrc7Core {
  u32 op_phase[kVrc7Operators];     // 19 bits; the top ten index the sine table
  u8 op_env[kVrc7Operators];        // attenuation, 0 (loudest) to 127
  u8 op_env_stage[kVrc7Operators];  // attack, decay, sustain, release, off
  i16 op_out[kVrc7Operators];       // the last two outputs (the modulator's feedback)
  i16 op_prev_out[kVrc7Operators];
  u32 env_counter;  // core samples: paces the envelope rates
  u32 vibrato_counter;
  u32 tremolo_counter;
  i16 history[kVrc7ResamplerTaps];  // core samples, oldest first
  u32 position;                     // core samples due, 24 fraction bits
};

extern Vrc7Core vrc7_core;
// Hashed and saved: the core's whole state.
extern const std::span<const Field> kVrc7CoreFields;
constexpr size_t kVrc7CoreImageSize = 168;

// Silence, every envelope off, counters and interpolator cleared.
void vrc7_fm_reset();
// After the board stored `value` at register `address`; `previous` is what it held. Key-on
// edges start and release the channel's envelopes.
void vrc7_fm_register_written(const u8* registers, u8 address, u8 previous);
// The next sample at 49,716 Hz.
i16 vrc7_fm_next_sample(const u8* registers);

void store_vrc7_core_image(u8* image);
// Values that index the core's tables are brought back into range.
void load_vrc7_core_image(const u8* image);

}  // namespace tw
