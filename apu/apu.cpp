/*
 * Steps the audio unit one CPU cycle at a time and keeps its registers, frame counter, DMC, DMA
 * and controller ports in the global apu record. apu_clock alternates put and get cycles. It runs
 * the ports, frame counter and length units every cycle, and the tone channels only while audio
 * output is on. apu_quiet_cycles and apu_run_quiet_cycles let the bus engine skip stretches in
 * which only counters move, and each register access first catches up those skipped cycles. The
 * field tables give the record's state text, hash and fixed-offset save image.
 */
#include "apu/apu.h"

#include <algorithm>
#include <cstring>

#include "apu/apu_catch_up.h"
#include "apu/apu_channels.h"
#include "apu/apu_dmc.h"
#include "apu/audio_output.h"
#include "base/console.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "cart/mapper.h"

namespace tw {

ApuState apu;

namespace {

#define APU_FIELD(member, image_offset) TW_FIELD(ApuState, member, image_offset, FieldText::bytes)

// State-text order; the image offsets are those of the save-state image.
const Field kApuFields[] = {
    APU_FIELD(put, 0),
    APU_FIELD(five_step, 1),
    APU_FIELD(irq_inhibit, 2),
    APU_FIELD(reset_delay, 3),
    APU_FIELD(counter, 4),
    APU_FIELD(quarter, 6),
    APU_FIELD(half, 7),
    APU_FIELD(frame_irq, 8),
    APU_FIELD(frame_irq_clear, 9),
    APU_FIELD(frame_irq_out, 10),
    APU_FIELD(len, 11),
    APU_FIELD(reg, 31),
    APU_FIELD(dmc_irq_enable, 47),
    APU_FIELD(dmc_loop, 48),
    APU_FIELD(dmc_irq, 49),
    APU_FIELD(dmc_rate, 50),
    APU_FIELD(dmc_timer, 52),
    APU_FIELD(dmc_level, 54),
    APU_FIELD(dmc_sample_addr, 56),
    APU_FIELD(dmc_sample_len, 58),
    APU_FIELD(dmc_bytes, 60),
    APU_FIELD(dmc_addr, 62),
    APU_FIELD(dmc_buffer, 64),
    APU_FIELD(dmc_shifter, 68),
    APU_FIELD(dmc_have_buffer, 67),
    APU_FIELD(dmc_out_silent, 69),
    APU_FIELD(dmc_bits, 65),
    APU_FIELD(dmc_silent, 66),
    APU_FIELD(dmc_playing, 70),
    APU_FIELD(dmc_enable, 71),
    APU_FIELD(dmc_enable_delay, 72),
    APU_FIELD(dmc_start_delay, 73),
    APU_FIELD(dmc_dma_cooldown, 74),
    APU_FIELD(implicit_abort, 75),
    APU_FIELD(implicit_abort_armed, 76),
    APU_FIELD(dmc_dma, 77),
    APU_FIELD(dmc_dma_halt, 78),
    APU_FIELD(oam_dma, 79),
    APU_FIELD(oam_dma_first, 80),
    APU_FIELD(oam_dma_halt, 81),
    APU_FIELD(oam_dma_aligned, 82),
    APU_FIELD(oam_dma_page, 83),
    APU_FIELD(oam_dma_index, 84),
    APU_FIELD(oam_dma_value, 85),
    APU_FIELD(strobe, 86),
    APU_FIELD(strobed, 87),
    APU_FIELD(shift, 88),
    APU_FIELD(shift_delay, 90),
    APU_FIELD(buttons, 92),
};

#undef APU_FIELD

// The tone channels are saved but are not part of the state text or the hash.
#define CHANNEL_FIELD(Channel, member, image_offset) TW_FIELD(Channel, member, image_offset, FieldText::none)

const Field kPulseFields[] = {
    CHANNEL_FIELD(PulseChannel, period, 0),        CHANNEL_FIELD(PulseChannel, timer, 2),
    CHANNEL_FIELD(PulseChannel, step, 4),          CHANNEL_FIELD(PulseChannel, env_start, 5),
    CHANNEL_FIELD(PulseChannel, env_divider, 6),   CHANNEL_FIELD(PulseChannel, env_decay, 7),
    CHANNEL_FIELD(PulseChannel, sweep_divider, 8), CHANNEL_FIELD(PulseChannel, sweep_reload, 9),
};

const Field kTriangleFields[] = {
    CHANNEL_FIELD(TriangleChannel, period, 0),        CHANNEL_FIELD(TriangleChannel, timer, 2),
    CHANNEL_FIELD(TriangleChannel, step, 4),          CHANNEL_FIELD(TriangleChannel, linear, 5),
    CHANNEL_FIELD(TriangleChannel, linear_reload, 6), CHANNEL_FIELD(TriangleChannel, output, 7),
};

const Field kNoiseFields[] = {
    CHANNEL_FIELD(NoiseChannel, period, 0),      CHANNEL_FIELD(NoiseChannel, timer, 2),
    CHANNEL_FIELD(NoiseChannel, lfsr, 4),        CHANNEL_FIELD(NoiseChannel, env_start, 6),
    CHANNEL_FIELD(NoiseChannel, env_divider, 7), CHANNEL_FIELD(NoiseChannel, env_decay, 8),
};

#undef CHANNEL_FIELD

// Each channel block follows the 94 bytes of kApuFields, since buttons ends at 94. A pulse block
// takes 10 bytes, the triangle 8 and the noise 9, ending at 131, within kApuImageSize.
constexpr u32 kPulse1ImageOffset = 94;
constexpr u32 kPulse2ImageOffset = 104;
constexpr u32 kTriangleImageOffset = 114;
constexpr u32 kNoiseImageOffset = 122;

// Frame-counter cycle counts at which its events fall.
struct FrameSchedule {
  // Each value is the count the counter holds on the clock that fires the event. The last two IRQ
  // entries and the end of the four-step sequence are consecutive counts.
  u16 quarter1, half2, quarter3;
  u16 irq_first, irq_last_clock, four_step_end;  // four-step mode
  u16 five_step_clock, five_step_end;            // five-step mode
};
constexpr FrameSchedule kNtscSchedule{7456, 14912, 22370, 29827, 29828, 29829, 37280, 37281};
constexpr FrameSchedule kPalSchedule{8312, 16626, 24938, 33251, 33252, 33253, 41564, 41565};

// A read shifts its port two cycles later; while the strobe is high the ports follow the buttons,
// reloaded on get cycles.
void clock_controller_ports() {
  if (apu.strobe) {
    apu.shift_delay[0] = apu.shift_delay[1] = 0;
  } else {
    for (int port = 0; port < 2; ++port) {
      // A port shifts when its delay reaches zero. Shifting a 1 into bit 0 means that after eight
      // shifts the port reports 1 on every further read.
      if (apu.shift_delay[port] != 0 && --apu.shift_delay[port] == 0) apu.shift[port] = u8(apu.shift[port] << 1 | 1);
    }
  }
  // Reloading happens only on get cycles, and only while strobed is clear. strobed is cleared when
  // the strobe goes low, here or in apu_write.
  if (apu.put) return;
  if (!apu.strobe) {
    apu.strobed = 0;
  } else if (!apu.strobed) {
    apu.shift[0] = apu.buttons[0];
    apu.shift[1] = apu.buttons[1];
    apu.strobed = 1;
  }
}

// A $4015 read asks for the frame interrupt to clear; it does so on the next put cycle.
void apply_frame_irq_clear() {
  if (!apu.frame_irq_clear) return;
  apu.frame_irq_clear = 0;
  apu.frame_irq_out = 0;
  apu.frame_irq = 0;
}

void clock_quarter_and_half() { apu.quarter = apu.half = 1; }

// c is the count before this clock's increment. At the end count, frame_irq is rewritten rather
// than only set, so an inhibited counter drops the flag raised two clocks earlier. Zeroing counter
// makes the next clock test 0.
void four_step_events(const FrameSchedule& s, u16 c) {
  if (c == s.irq_first) {
    apu.frame_irq = 1;
  } else if (c == s.irq_last_clock) {
    clock_quarter_and_half();
    apu.frame_irq = 1;
    if (!apu.irq_inhibit) apu.frame_irq_out = 1;
  } else if (c == s.four_step_end) {
    apu.frame_irq = !apu.irq_inhibit;
    if (!apu.irq_inhibit) apu.frame_irq_out = 1;
    apu.counter = 0;
  }
}

void five_step_events(const FrameSchedule& s, u16 c) {
  if (c == s.five_step_clock)
    clock_quarter_and_half();
  else if (c == s.five_step_end)
    apu.counter = 0;
}

// A $4017 write restarts the count a few cycles later.
void clock_frame_counter() {
  // For example, a $4017 write on a put cycle sets reset_delay to 3. The next three clocks count
  // it down to 0, and the fourth finds it below 0, tests count 0 and leaves counter at 1.
  u16 c = apu.counter;
  if (apu.reset_delay >= 0 && --apu.reset_delay < 0) c = 0;
  apu.counter = u16(c + 1);
  const FrameSchedule& s = region.region == kPal ? kPalSchedule : kNtscSchedule;
  // The quarter and half events at these counts are shared by both modes; only the remaining
  // counts depend on five_step.
  if (c == s.quarter1 || c == s.quarter3)
    apu.quarter = 1;
  else if (c == s.half2)
    clock_quarter_and_half();
  else if (apu.five_step)
    five_step_events(s, c);
  else
    four_step_events(s, c);
}

void mix_channel_levels() {
  mix_apu_cycle(pulse_level(0), pulse_level(1), triangle_level(), noise_level(), apu.dmc_level);
}

void write_frame_counter(u8 value) {
  apu.five_step = value >> 7;
  apu.irq_inhibit = (value >> 6) & 1;
  // Entering five-step mode clocks quarter and half at once. Setting the inhibit bit clears both
  // the flag and the IRQ output immediately.
  if (apu.five_step) clock_quarter_and_half();
  if (apu.irq_inhibit) apu.frame_irq = apu.frame_irq_out = 0;
  // A write on a get cycle (4) restarts the count one clock later than a write on a put cycle (3),
  // as traced in clock_frame_counter.
  apu.reset_delay = apu.put ? 3 : 4;
}

void write_status(u8 value) {
  // Bits 0-3 enable the four length units, and the whole value also goes to write_dmc_enable.
  write_dmc_enable(value);
  set_length_units_enabled(value & 0x0F);
}

}  // namespace

void apu_power_on() {
  // The record is zeroed and any held-back cycles dropped before the nonzero start values are set.
  // put starts at 1, and reset_delay -1 means no restart is pending.
  apu = {};
  apu_forget_lag();
  apu.put = 1;
  apu.reset_delay = -1;
  apu.dmc_rate = region.region == kPal ? 398 : 428;
  apu.dmc_timer = 1022;
  apu.dmc_addr = apu.dmc_sample_addr = 0xC000;
  apu.dmc_sample_len = 1;
  apu.dmc_out_silent = 1;
  apu.dmc_bits = 8;
  apu.dmc_silent = 1;
  tone_channels_power_on();
}

// The channels are silenced as by a $4015 write of 0, the frame interrupt flag clears and the frame
// counter restarts as by a write of the last $4017 value. The triangle restarts its waveform and the
// DMC output level keeps only its lowest bit; the channel registers keep their values.
void apu_reset() {
  // Held-back cycles run first, so they see the state from before the reset.
  apu_catch_up();
  write_status(0);
  apu.frame_irq = apu.frame_irq_out = apu.frame_irq_clear = 0;
  // Rebuilding the last $4017 value from five_step and irq_inhibit keeps the mode and schedules
  // the usual restart delay.
  write_frame_counter(u8(apu.five_step << 7 | apu.irq_inhibit << 6));
  restart_triangle_sequence();
  apu.dmc_level &= 1;
}

void apu_clock() {
  clock_controller_ports();
  if (apu.put) {
    apply_frame_irq_clear();
    count_dmc_start_delay();
  } else {
    clock_dmc_output();
  }
  count_dmc_enable_delay();
  clock_frame_counter();
  // Envelopes, sweeps, channel timers and mixing run only while audio output is on. Those channel
  // fields are not in the state text or hash, so skipping them leaves both unchanged. The length
  // units always run, because $4015 reads report them.
  const bool sound = audio_output.on;
  if (sound && apu.quarter) clock_envelopes_and_linear_counter();
  if (sound && apu.half) clock_sweeps();
  clock_length_units();
  // quarter and half last one cycle; clearing them here also lets nothing_pending see them as 0.
  apu.quarter = apu.half = 0;
  if (sound) {
    clock_channel_timers();
    mix_channel_levels();
  }
  // The phase flips last, so every step above sees this cycle's put or get.
  apu.put ^= 1;
}

// --- Quiet cycles ----------------------------------------------------------------------------------

namespace {

bool ports_at_rest() { return !(apu.strobe | apu.strobed | apu.shift_delay[0] | apu.shift_delay[1]); }

bool nothing_pending() {
  if (apu.frame_irq_clear | apu.dmc_start_delay | apu.dmc_enable_delay | apu.quarter | apu.half) return false;
  return apu.reset_delay < 0 && !length_reload_pending();
}

// No bytes left to fetch, none buffered, no fetch asked for: output cycles only count bits.
bool sample_reader_idle() {
  return apu.dmc_bytes == 0 && !(apu.dmc_have_buffer | apu.implicit_abort_armed | apu.implicit_abort | apu.dmc_dma);
}

// Frame-counter clocks before the next one that reaches an event of the schedule.
u32 clocks_before_frame_event() {
  const FrameSchedule& s = region.region == kPal ? kPalSchedule : kNtscSchedule;
  const u16 four_step[] = {s.quarter1, s.half2, s.quarter3, s.irq_first, s.irq_last_clock, s.four_step_end};
  const u16 five_step[] = {s.quarter1, s.half2, s.quarter3, s.five_step_clock, s.five_step_end};
  // Past every event (a count left over from the other mode) nothing is known: no quiet clocks.
  u32 nearest = 0xFFFFFFFF;
  const auto consider = [&nearest](u16 event) {
    if (event >= apu.counter) nearest = std::min(nearest, u32(event - apu.counter));
  };
  if (apu.five_step)
    for (u16 event : five_step) consider(event);
  else
    for (u16 event : four_step) consider(event);
  return nearest == 0xFFFFFFFF ? 0 : nearest;
}

}  // namespace

u32 apu_quiet_cycles() {
  if (exact_steps || audio_output.on || apu.oam_dma) return 0;
  if (!ports_at_rest() || !nothing_pending() || !sample_reader_idle()) return 0;
  return clocks_before_frame_event();
}

void apu_run_quiet_cycles(u32 count) {
  // From a put cycle, 5 cycles are put, get, put, get, put, giving 2 gets (5 / 2). From a get
  // cycle they are get, put, get, put, get, giving 3 ((5 + 1) / 2). Only get cycles clock the DMC
  // output, as in apu_clock.
  const u32 gets = apu.put ? count / 2 : (count + 1) / 2;
  run_dmc_output(gets);
  apu.counter = u16(apu.counter + count);
  // An odd count flips the phase; an even one leaves it.
  apu.put ^= count & 1;
  // With half clear and no reload pending, this only re-takes the halt flags from the stored
  // registers.
  clock_length_units();
}

void start_oam_dma(u8 page) {
  apu.oam_dma = 1;
  apu.oam_dma_first = 1;
  apu.oam_dma_index = 0;
  apu.oam_dma_page = page;
}

void apu_write(u16 address, u8 value) {
  // Held-back cycles run under the old register values before this write changes them.
  apu_catch_up();
  if (address < 0x4010) {
    // reg keeps the raw byte of each $4000-$400F write, and the channel code later reads control
    // bits from it.
    apu.reg[address & 0xF] = value;
    write_tone_register(address, value);
    return;
  }
  switch (address) {
    case 0x4010:
    case 0x4011:
    case 0x4012:
    case 0x4013: write_dmc_register(address, value); break;
    case 0x4015: write_status(value); break;
    case 0x4017: write_frame_counter(value); break;
    case 0x4014: start_oam_dma(value); break;
    case 0x4016:
      // Lowering the strobe clears strobed, so the next high strobe reloads the ports on a get
      // cycle.
      apu.strobe = value & 1;
      if (!apu.strobe) apu.strobed = 0;
      break;
    default: break;
  }
}

u8 apu_read_status() {
  apu_catch_up();
  // Bit 7 is the DMC interrupt and bit 6 the frame flag; bit 5 comes from the internal bus. Bit 4
  // is set while sample bytes remain with the DMC enabled, and bits 0-3 mark nonzero length
  // counters.
  u8 status = u8(apu.dmc_irq << 7 | apu.frame_irq << 6 | (hw.internal_bus & 0x20));
  if (apu.dmc_bytes > 0 && apu.dmc_enable) status |= 0x10;
  for (int unit = 0; unit < 4; ++unit)
    if (length_byte(unit, kLenCounter) != 0) status |= u8(1 << unit);
  // This read still reports the flag; apply_frame_irq_clear clears it on the next put cycle.
  apu.frame_irq_clear = 1;
  return status;
}

void apu_irq_update() {
  // The line uses the frame_irq_out from before it is refreshed. A frame flag raised this cycle
  // therefore reaches the IRQ line at the next sample.
  hw.irq_line = u8(cart_irq() || apu.dmc_irq || apu.frame_irq_out);
  if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
}

void write_apu_state_lines(std::FILE* out) { write_field_lines(out, "apu.", kApuFields, &apu); }

u64 apu_hash_step(u64 h) { return combine(h, horner_field_bytes(kApuFields, &apu)); }

void store_apu_image(u8* image) {
  // Zeroing first makes bytes that no table covers the same in every image.
  std::memset(image, 0, kApuImageSize);
  store_fields(kApuFields, &apu, image);
  store_fields(kPulseFields, &apu.pulse[0], image + kPulse1ImageOffset);
  store_fields(kPulseFields, &apu.pulse[1], image + kPulse2ImageOffset);
  store_fields(kTriangleFields, &apu.triangle, image + kTriangleImageOffset);
  store_fields(kNoiseFields, &apu.noise, image + kNoiseImageOffset);
}

void load_apu_image(const u8* image) {
  // Held-back cycles belong to the record being replaced, so they are dropped rather than run.
  apu_forget_lag();
  load_fields(kApuFields, image, &apu);
  load_fields(kPulseFields, image + kPulse1ImageOffset, &apu.pulse[0]);
  load_fields(kPulseFields, image + kPulse2ImageOffset, &apu.pulse[1]);
  load_fields(kTriangleFields, image + kTriangleImageOffset, &apu.triangle);
  load_fields(kNoiseFields, image + kNoiseImageOffset, &apu.noise);
}

}  // namespace tw
