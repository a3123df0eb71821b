#include "ppu/ppu.h"

#include <cstring>

#include "cart/mapper.h"
#include "core/bus.h"
#include "core/field_table.h"
#include "core/hashes.h"
#include "core/machine.h"

namespace tw {

PpuState ppu;
u8 oam[256];
u8 palette_ram[32];
u8 nametable_ram[4096];

namespace {

#define PPU_FIELD(member) TW_FIELD(PpuState, member, -1, FieldText::bytes)

const Field kPpuFields[] = {
    PPU_FIELD(scanline),    PPU_FIELD(dot),         PPU_FIELD(odd_frame),      PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable),  PPU_FIELD(inc32),       PPU_FIELD(sprite16),       PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table),    PPU_FIELD(greyscale),   PPU_FIELD(emphasis),       PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8),   PPU_FIELD(show_bg),     PPU_FIELD(show_spr),       PPU_FIELD(v),
    PPU_FIELD(t),           PPU_FIELD(fine_x),      PPU_FIELD(addr_latch),     PPU_FIELD(vblank),
    PPU_FIELD(vset),        PPU_FIELD(vset_latch1), PPU_FIELD(vset_latch2),    PPU_FIELD(vblank_pending),
    PPU_FIELD(read2002),    PPU_FIELD(io_bus),      PPU_FIELD(read_buffer),    PPU_FIELD(oam_addr),
};

#undef PPU_FIELD

constexpr u8 kPowerOnPalette[32] = {
    0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
};

constexpr u16 kVblankLine = 241;

u16 prerender_line() { return region.region == kPal ? 311 : 261; }
bool rendering_enabled() { return ppu.show_bg || ppu.show_spr; }
bool is_pal_refresh_line() { return region.region == kPal && ppu.scanline >= 265 && ppu.scanline <= 310; }
bool is_render_line() { return ppu.scanline < 240 || ppu.scanline == prerender_line(); }

// Register accesses that act part-way into the CPU cycle run the master clock ahead.
int register_catch_up_ticks() { return region.region == kPal ? 9 : 7; }

// Extra scanlines repeat line 240 before vertical blank.
void advance_position() {
  if (++ppu.dot <= 340) return;
  ppu.dot = 0;
  if (ppu.scanline == 240) {
    if (extra.line < extra.scanlines) {
      ++extra.line;
      extra.active = 1;
      return;
    }
    extra.line = 0;
    extra.active = 0;
  }
  ppu.scanline = ppu.scanline == prerender_line() ? 0 : u16(ppu.scanline + 1);
}

void run_line_events() {
  if (ppu.scanline == kVblankLine) {
    if (ppu.dot == 0) ppu.vblank_pending = 1;
    if (ppu.dot == 1) frame.frame_end = frame.stop = 1;
  } else if (ppu.scanline == prerender_line() - 1 && ppu.dot == 340) {
    ppu.odd_frame ^= 1;
  } else if (ppu.scanline == prerender_line() && ppu.dot == 1) {
    ppu.vblank = 0;
  }
}

void skip_odd_frame_dot(bool rendering) {
  if (region.region == kPal) return;
  if (ppu.dot == 0 && ppu.odd_frame && rendering) {
    ppu.dot = 1;
    ppu.skipped_dot = 1;
  } else if (ppu.dot == 2) {
    ppu.skipped_dot = 0;
  }
}

u8 palette_index(u16 address) { return (address & 3) == 0 ? address & 0x0F : address & 0x1F; }

u8 memory_read(u16 address) {
  address &= 0x3FFF;
  if (address < 0x2000) {
    const int index = ciram_pattern_index(address);
    return index >= 0 ? nametable_ram[index] : cart_pattern_read(address);
  }
  u8 value;
  if (cart_nametable_read(address, 1, value)) return value;
  return nametable_ram[nametable_address(address)];
}

void memory_write(u16 address, u8 value) {
  address &= 0x3FFF;
  if (address >= 0x3F00) {
    palette_ram[palette_index(address)] = value & 0x3F;
  } else if (address < 0x2000) {
    const int index = ciram_pattern_index(address);
    if (index >= 0) nametable_ram[index] = value;
    else cart_pattern_write(address, value);
  } else if (!cart_nametable_write(address, value)) {
    nametable_ram[nametable_address(address)] = value;
  }
}

void increment_v() { ppu.v = (ppu.v + (ppu.inc32 ? 32 : 1)) & 0x7FFF; }

void write_control(u8 value) {
  advance_master_clock(2);
  ppu.nmi_enable = value >> 7 & 1;
  ppu.inc32 = value >> 2 & 1;
  ppu.sprite16 = value >> 5 & 1;
  ppu.sprite_table = value >> 3 & 1;
  ppu.bg_table = value >> 4 & 1;
  ppu.t = u16((ppu.t & ~0x0C00) | (value & 3) << 10);
}

void write_mask(u8 value) {
  ppu.greyscale = value & 1;
  ppu.show_bg8 = value >> 1 & 1;
  ppu.show_spr8 = value >> 2 & 1;
  ppu.show_bg = value >> 3 & 1;
  ppu.show_spr = value >> 4 & 1;
  ppu.emphasis = value >> 5;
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
  if (!ppu.addr_latch) {
    ppu.fine_x = value & 7;
    ppu.t = u16((ppu.t & ~0x001F) | value >> 3);
  } else {
    ppu.t = u16((ppu.t & ~0x73E0) | (value & 7) << 12 | (value >> 3) << 5);
  }
  ppu.addr_latch ^= 1;
}

void write_address(u8 value) {
  if (!ppu.addr_latch) {
    ppu.t = u16((value & 0x3F) << 8 | (ppu.t & 0xFF));
  } else {
    ppu.t = u16((ppu.t & 0x7F00) | value);
    ppu.v = ppu.t;
  }
  ppu.addr_latch ^= 1;
}

void write_data(u8 value) {
  advance_master_clock(register_catch_up_ticks());
  memory_write(ppu.v, value);
  increment_v();
}

u8 read_status() {
  const u8 vblank = ppu.vblank;
  ppu.read2002 = 1;
  advance_master_clock(register_catch_up_ticks());
  ppu.addr_latch = 0;
  return u8(vblank << 7 | (ppu.io_bus & 0x1F));
}

u8 read_oam_data() {
  advance_master_clock(register_catch_up_ticks());
  return oam[ppu.oam_addr];
}

u8 read_data() {
  cart_ppu_data_read();
  u8 result;
  if ((ppu.v & 0x3FFF) < 0x3F00) {
    result = ppu.read_buffer;
    ppu.read_buffer = memory_read(ppu.v);
  } else {
    const u8 mask = ppu.greyscale ? 0x30 : 0x3F;
    result = u8((palette_ram[palette_index(ppu.v)] & mask) | (ppu.io_bus & 0xC0));
    // The buffer takes the nametable byte underneath the palette.
    ppu.read_buffer = memory_read(ppu.v & 0x2FFF);
  }
  ppu.io_bus = result;
  advance_master_clock(register_catch_up_ticks());
  increment_v();
  return result;
}

}  // namespace

void ppu_power_on() {
  ppu = {};
  ppu.odd_frame = 1;
  std::memset(oam, 0, sizeof oam);
  std::memset(nametable_ram, 0, sizeof nametable_ram);
  for (u32 i = 0; i < 2048; ++i) nametable_ram[i] = ((i >> 1) & 1) != ((i >> 4) & 1) ? 0x0F : 0xF0;
  std::memcpy(palette_ram, kPowerOnPalette, sizeof palette_ram);
}

void ppu_dot_begin() {
  const bool rendering = rendering_enabled();
  if (zapper.port != 0) ++zapper.dot_clock;
  advance_position();
  // Every line event falls on dot 0, 1 or 340.
  if (ppu.dot <= 1 || ppu.dot == 340) run_line_events();
  ppu.vset_latch1 = !ppu.vset;
  if (ppu.vset && !ppu.vset_latch2) ppu.vblank = 1;
  if (ppu.read2002) {
    ppu.read2002 = 0;
    ppu.vblank = 0;
  }
  if (ppu.scanline == 0 && ppu.dot <= 2) skip_odd_frame_dot(rendering);
}

void ppu_dot_end() {
  ppu.vset = ppu.vblank_pending;
  ppu.vset_latch2 = !ppu.vset_latch1;
  ppu.vblank_pending = 0;
}

void ppu_write_register(u16 address, u8 value) {
  ppu.io_bus = value;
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

u8 ppu_read_register(u16 address) {
  switch (address & 7) {
    case 2: ppu.io_bus = read_status(); break;
    case 4: ppu.io_bus = read_oam_data(); break;
    case 7: return read_data();
    default: break;
  }
  return ppu.io_bus;
}

u16 ppu_scanline() { return ppu.scanline; }
u16 ppu_dot() { return ppu.dot; }
bool ppu_nmi_output() { return ppu.vblank && ppu.nmi_enable; }
const char* ppu_implementation_name() { return "LLE"; }

void write_ppu_state_lines(std::FILE* out) { write_field_lines(out, "ppu.", kPpuFields, &ppu); }

u64 ppu_hash_step(u64 h) { return combine(h, horner_field_bytes(kPpuFields, &ppu)); }

}  // namespace tw
