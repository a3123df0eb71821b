#include "apu/apu.h"

#include <cstring>

#include "cart/mapper.h"
#include "core/dma.h"
#include "core/field_table.h"
#include "core/hashes.h"
#include "core/machine.h"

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

// A read shifts its port two cycles later; while the strobe is high the ports follow the buttons,
// reloaded on get cycles.
void clock_controller_ports() {
  if (apu.strobe) {
    apu.shift_delay[0] = apu.shift_delay[1] = 0;
  } else {
    for (int port = 0; port < 2; ++port) {
      if (apu.shift_delay[port] != 0 && --apu.shift_delay[port] == 0)
        apu.shift[port] = u8(apu.shift[port] << 1 | 1);
    }
  }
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
  if (!apu.put || !apu.frame_irq_clear) return;
  apu.frame_irq_clear = 0;
  apu.frame_irq_out = 0;
  apu.frame_irq = 0;
}

u8 length_counter(int unit) { return apu.len[unit * 5]; }

}  // namespace

void apu_power_on() {
  apu = {};
  apu.put = 1;
  apu.reset_delay = -1;
  apu.dmc_rate = region.region == kPal ? 398 : 428;
  apu.dmc_timer = 1022;
  apu.dmc_addr = apu.dmc_sample_addr = 0xC000;
  apu.dmc_sample_len = 1;
  apu.dmc_out_silent = 1;
  apu.dmc_bits = 8;
  apu.dmc_silent = 1;
}

void apu_clock() {
  clock_controller_ports();
  apply_frame_irq_clear();
  apu.put ^= 1;
}

void apu_write(u16 address, u8 value) {
  switch (address) {
    case 0x4014:
      start_oam_dma(value);
      break;
    case 0x4016:
      apu.strobe = value & 1;
      if (!apu.strobe) apu.strobed = 0;
      break;
    default:
      break;
  }
}

u8 apu_read_status() {
  u8 status = u8(apu.dmc_irq << 7 | apu.frame_irq << 6 | (hw.internal_bus & 0x20));
  if (apu.dmc_bytes > 0 && apu.dmc_enable) status |= 0x10;
  for (int unit = 0; unit < 4; ++unit)
    if (length_counter(unit) != 0) status |= u8(1 << unit);
  apu.frame_irq_clear = 1;
  return status;
}

void apu_irq_update() {
  hw.irq_line = u8(cart_irq() || apu.dmc_irq || apu.frame_irq_out);
  if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
}

void write_apu_state_lines(std::FILE* out) { write_field_lines(out, "apu.", kApuFields, &apu); }

u64 apu_hash_step(u64 h) { return combine(h, horner_field_bytes(kApuFields, &apu)); }

void store_apu_image(u8* image) {
  std::memset(image, 0, kApuImageSize);
  store_fields(kApuFields, &apu, image);
}

void load_apu_image(const u8* image) { load_fields(kApuFields, image, &apu); }

}  // namespace tw
