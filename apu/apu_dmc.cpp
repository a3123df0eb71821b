#include "apu/apu_dmc.h"

#include "apu/apu.h"
#include "base/console.h"

namespace tw {

namespace {

constexpr u16 kDmcRatesNtsc[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54};
constexpr u16 kDmcRatesPal[16] = {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50};

void request_fetch() {
  apu.dmc_dma = 1;
  apu.dmc_dma_halt = 1;
}

// A new output cycle takes the next byte; the reader then asks for the one after it, unless a
// fetch has just completed.
void request_reload() {
  if (apu.dmc_bytes == 0 && !apu.implicit_abort_armed) {
    apu.dmc_silent = 1;
    return;
  }
  if (!apu.dmc_dma && apu.dmc_dma_cooldown != 2) request_fetch();
  if (apu.implicit_abort_armed) {
    apu.implicit_abort = 1;
    apu.implicit_abort_armed = 0;
  }
  apu.dmc_silent = 0;
}

void begin_output_cycle() {
  apu.dmc_bits = 8;
  apu.dmc_out_silent = !apu.dmc_have_buffer;
  if (apu.dmc_have_buffer) {
    apu.dmc_shifter = apu.dmc_buffer;
    apu.dmc_have_buffer = 0;
  }
  request_reload();
}

void process_output_bit() {
  if (!apu.dmc_out_silent) {
    if (apu.dmc_shifter & 1) {
      if (apu.dmc_level <= 125) apu.dmc_level += 2;
    } else if (apu.dmc_level > 1) {
      apu.dmc_level -= 2;
    }
  }
  apu.dmc_shifter >>= 1;
  if (apu.dmc_bits > 1) {
    --apu.dmc_bits;
    return;
  }
  begin_output_cycle();
}

}  // namespace

void write_dmc_register(u16 address, u8 value) {
  switch (address) {
    case 0x4010:
      apu.dmc_irq_enable = value >> 7;
      apu.dmc_loop = (value >> 6) & 1;
      apu.dmc_rate = (region.region == kPal ? kDmcRatesPal : kDmcRatesNtsc)[value & 15];
      if (!apu.dmc_irq_enable) apu.dmc_irq = 0;
      break;
    case 0x4011: apu.dmc_level = value & 0x7F; break;
    case 0x4012: apu.dmc_sample_addr = u16(0xC000 + 64 * value); break;
    case 0x4013: apu.dmc_sample_len = u16(16 * value + 1); break;
    default: break;
  }
}

void write_dmc_enable(u8 value) {
  const bool get = !apu.put;
  apu.dmc_enable = (value >> 4) & 1;
  apu.dmc_enable_delay = get ? 4 : 3;
  apu.dmc_irq = 0;
  if (!apu.dmc_enable) {
    // A disable that meets the timer's reload point takes effect late.
    if (get ? apu.dmc_timer == 2 : apu.dmc_timer == apu.dmc_rate) apu.dmc_enable_delay = get ? 6 : 5;
    return;
  }
  if (apu.dmc_bytes == 0) {
    apu.dmc_addr = apu.dmc_sample_addr;
    apu.dmc_bytes = apu.dmc_sample_len;
    if (apu.dmc_silent) apu.dmc_start_delay = 2;
  }
  // An enable this close to the timer's reload point makes the next reload a one-cycle request.
  if (apu.dmc_timer == (get ? 10 : 8)) apu.implicit_abort_armed = 1;
}

void count_dmc_start_delay() {
  if (apu.dmc_start_delay == 0 || --apu.dmc_start_delay != 0 || apu.dmc_dma) return;
  request_fetch();
  apu.dmc_silent = 0;
}

void clock_dmc_output() {
  if (apu.dmc_timer > 2) {
    apu.dmc_timer -= 2;
  } else {
    apu.dmc_timer = apu.dmc_rate;
    process_output_bit();
  }
  apu.dmc_dma_cooldown = apu.dmc_dma_cooldown > 2 ? u8(apu.dmc_dma_cooldown - 2) : 0;
}

void run_dmc_output(u32 gets) {
  apu.dmc_dma_cooldown = apu.dmc_dma_cooldown > 2 * gets ? u8(apu.dmc_dma_cooldown - 2 * gets) : 0;
  while (gets) {
    // Get cycles that only count the timer down, before the one that reloads it.
    const u32 counting = apu.dmc_timer > 2 ? (apu.dmc_timer - 1u) / 2 : 0;
    if (gets <= counting) {
      apu.dmc_timer = u16(apu.dmc_timer - 2 * gets);
      return;
    }
    gets -= counting + 1;
    apu.dmc_timer = apu.dmc_rate;
    process_output_bit();
  }
}

void count_dmc_enable_delay() {
  if (apu.dmc_enable_delay == 0 || --apu.dmc_enable_delay != 0) return;
  apu.dmc_playing = apu.dmc_enable;
  if (!apu.dmc_playing) apu.dmc_bytes = 0;
}

}  // namespace tw
