#include "ppu/ppu_registers.h"

#include "base/console.h"
#include "base/master_clock.h"
#include "cart/mapper.h"
#include "ppu/line_sources.h"
#include "ppu/ppu.h"
#include "ppu/ppu_bus.h"
#include "ppu/ppu_catch_up.h"

namespace tw {

namespace {

// Countdowns in dots from a register write to its effect; they depend on where the write falls
// within the dot. The show bits land on the first dot begin 6 master ticks or more after the write,
// the same time after the write at every alignment.
struct RegisterDelays {
  u8 show;      // $2001 show bits
  u8 oam_arm;   // $2001 OAM-corruption arm
  u8 emphasis;  // $2001 emphasis and greyscale
  u8 scroll;    // $2005
  u8 address;   // second $2006 write
};
constexpr RegisterDelays kNtscDelays[4] = {{3, 2, 2, 1, 4}, {2, 3, 2, 1, 4}, {2, 3, 2, 2, 5}, {3, 2, 2, 1, 4}};
constexpr RegisterDelays kPalDelays = {2, 2, 2, 1, 4};

const RegisterDelays& delays() { return region.region == kPal ? kPalDelays : kNtscDelays[hw.align & 3]; }

// Register accesses that act part-way into the CPU cycle run the master clock ahead.
int access_catch_up_ticks() { return region.region == kPal ? 9 : 7; }

bool on_oam_corruption_line() { return ppu.scanline <= kPostRenderLine || ppu.scanline == prerender_line(); }

void update_io_decay_next() {
  u64 next = kNoDeadline;
  for (u64 deadline : ppu.io_decay_deadline)
    if (deadline > ppu.io_decay_clock && deadline < next) next = deadline;
  ppu.io_decay_next = next;
}

void write_control(u8 value) {
  ppu.t = u16((ppu.t & ~0x0C00) | (hw.data_bus & 3) << 10);
  advance_master_clock(2);
  ppu.nmi_enable = value >> 7 & 1;
  ppu.inc32 = value >> 2 & 1;
  ppu.sprite16 = value >> 5 & 1;
  ppu.sprite_table = value >> 3 & 1;
  ppu.bg_table = value >> 4 & 1;
  ppu.t = u16((ppu.t & ~0x0C00) | (value & 3) << 10);
}

void note_mask_corruption_triggers(u8 value) {
  if (!on_oam_corruption_line()) return;
  const bool turns_off = !(value & 0x18);
  if (rendering_enabled() && turns_off) {
    ppu.oamc_disabled_now = 1;
    if ((ppu.dot & 6) == 0 && ppu.dot <= 250 && (ppu.v & 0x3FFF) >= 0x3C00) ppu.palc_disabled = 1;
  } else if (!rendering_enabled() && !turns_off && ppu.oamc_pending) {
    // Switched back on while the row copy waits: the copy is dropped.
    ppu.oamc_reenabled = 1;
  }
}

void write_mask(u8 value) {
  const RegisterDelays& d = delays();
  ppu.w2001_delay = d.show;
  ppu.w2001_oam_delay = d.oam_arm;
  ppu.w2001_emph_delay = d.emphasis;
  ppu.w2001_was_rendering = rendering_enabled();
  ppu.instant_bg = ppu.show_bg;
  ppu.instant_spr = ppu.show_spr;
  note_mask_corruption_triggers(value);
  // Red and green emphasis reach the output at once; blue and greyscale see the CPU data bus
  // on the alignments where the write lands early in the dot.
  ppu.emphasis = u8((ppu.emphasis & 4) | (value >> 5 & 3));
  if (hw.align == 0 || hw.align == 3) {
    ppu.emphasis = u8((ppu.emphasis & 3) | (hw.data_bus >> 7) << 2);
    ppu.greyscale = hw.data_bus & 1;
  }
  ppu.w2001_value = value;
}

void write_oam_data(u8 value) {
  if (is_pal_refresh_line() || (rendering_enabled() && is_render_line())) {
    ppu.oam_addr = u8((ppu.oam_addr + 4) & 0xFC);
    return;
  }
  oam[ppu.oam_addr] = (ppu.oam_addr & 3) == 2 ? value & 0xE3 : value;
  ++ppu.oam_addr;
}

void write_scroll(u8 value) {
  apply_scroll_write(hw.data_bus);
  ppu.w2005_value = value;
  ppu.w2005_delay = delays().scroll;
}

void write_address(u8 value) {
  if (!ppu.addr_latch) {
    ppu.t = u16((value & 0x3F) << 8 | (ppu.t & 0xFF));
  } else {
    ppu.t = u16((ppu.t & 0x7F00) | value);
    ppu.w2006_old_v = ppu.v;
    ppu.w2006_value = ppu.t;
    ppu.w2006_delay = delays().address;
  }
  ppu.addr_latch ^= 1;
}

void write_data(u8 value) {
  ppu.write_data = value;
  advance_master_clock(access_catch_up_ticks());
  ppu.wr_sr = 1;
  memory_at_rest = false;
}

// On NTSC the flag that the begin of dot 1 of line 241 sets reaches the status read only at the
// end of that dot, while the NMI output follows it at once. A read in between shows the flag clear,
// and its clear keeps the flag from showing for the rest of the frame.
bool vblank_shown() {
  const bool set_in_this_half_dot = ppu.vset && !ppu.vset_latch1;
  return ppu.vblank && !(region.region == kNtsc && set_in_this_half_dot);
}

u8 read_status() {
  const u8 vblank = vblank_shown();
  ppu.read2002 = 1;
  advance_master_clock(access_catch_up_ticks());
  ppu.addr_latch = 0;
  const u8 result = u8(vblank << 7 | ppu.s0hit_late << 6 | ppu.overflow_late << 5 | (ppu.io_bus & 0x1F));
  ppu.io_bus = result;
  refresh_io_bits(0xE0);
  return result;
}

u8 read_oam_data() {
  advance_master_clock(access_catch_up_ticks());
  const bool latched = (rendering_enabled() && is_visible_line()) || is_pal_refresh_line();
  const u8 result = latched ? ppu.oam_latch : oam[ppu.oam_addr];
  ppu.io_bus = result;
  refresh_io_bits(0xFF);
  return result;
}

u8 read_data() {
  cart_ppu_data_read();
  u8 result = ppu.read_buffer;
  if ((ppu.vbus & 0x3FFF) >= 0x3F00) {
    const u8 mask = ppu.greyscale ? 0x30 : 0x3F;
    result = u8((palette_ram[palette_index(ppu.v)] & mask) | (ppu.io_bus & 0xC0));
  }
  ppu.io_bus = result;
  refresh_io_bits(0xFF);
  advance_master_clock(access_catch_up_ticks());
  ppu.rd_sr = 1;
  memory_at_rest = false;
  return result;
}

u8 read_register(u16 address) {
  switch (address & 7) {
    case 2: return read_status();
    case 4: return read_oam_data();
    case 7: return read_data();
    default: return ppu.io_bus;
  }
}

void write_register(u16 address, u8 value) {
  switch (address & 7) {
    case 0: write_control(value); break;
    case 1: write_mask(value); break;
    case 3: ppu.oam_addr = value; break;
    case 4: write_oam_data(value); break;
    case 5: write_scroll(value); break;
    case 6: write_address(value); break;
    case 7: write_data(value); break;
    default: break;
  }
}

// The arm waits for the write's own countdown so that a write turning rendering back on in
// time cancels it.
void arm_oam_corruption() {
  if (ppu.w2001_was_rendering && !(ppu.w2001_value & 0x18) && is_render_line() && !ppu.oamc_pending)
    ppu.oamc_disabled = 1;
}

}  // namespace

void refresh_io_bits(u8 mask) {
  const u64 deadline = ppu.io_decay_clock + kIoDecayDots;
  for (u32 bit = 0; bit < 8; ++bit)
    if (mask >> bit & 1) ppu.io_decay_deadline[bit] = deadline;
  update_io_decay_next();
}

void decay_due_io_bits() {
  for (u32 bit = 0; bit < 8; ++bit)
    if (ppu.io_decay_deadline[bit] == ppu.io_decay_clock) ppu.io_bus &= u8(~(1u << bit));
  update_io_decay_next();
}

void apply_scroll_write(u8 value) {
  if (!ppu.addr_latch) {
    ppu.fine_x = value & 7;
    ppu.t = u16((ppu.t & ~0x001F) | value >> 3);
  } else {
    ppu.t = u16((ppu.t & ~0x73E0) | (value & 7) << 12 | (value >> 3) << 5);
  }
}

void run_mask_countdowns() {
  const u8 value = ppu.w2001_value;
  if (ppu.w2001_delay && --ppu.w2001_delay == 0) {
    ppu.show_bg8 = value >> 1 & 1;
    ppu.show_spr8 = value >> 2 & 1;
    ppu.show_bg = ppu.instant_bg = value >> 3 & 1;
    ppu.show_spr = ppu.instant_spr = value >> 4 & 1;
  }
  if (ppu.w2001_oam_delay && --ppu.w2001_oam_delay == 0) arm_oam_corruption();
  if (ppu.w2001_emph_delay && --ppu.w2001_emph_delay == 0) {
    ppu.emphasis = value >> 5;
    ppu.greyscale = value & 1;
  }
}

u8 ppu_read_register(u16 address) {
  ppu_catch_up();
  ppu_mode = kModeUndecided;
  const u8 result = read_register(address);
  ppu_mode = kModeUndecided;
  return result;
}

void ppu_write_register(u16 address, u8 value) {
  ppu_catch_up();
  ppu_mode = kModeUndecided;
  ppu.io_bus = value;
  refresh_io_bits(0xFF);
  if (line_sources_wanted) note_register_write(address);
  write_register(address, value);
  ppu_mode = kModeUndecided;
}

}  // namespace tw
