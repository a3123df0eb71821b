#include "ppu/ppu_background.h"

#include <cstddef>
#include <cstring>

#include "ppu/ppu_bus.h"
#include "ppu/ppu_state.h"

namespace tw {

namespace {

void read_nametable() { ppu.fetch_data = ppu_bus_access(nametable_read_address()); }

void read_pattern() { ppu.fetch_data = ppu_bus_access(u16((ppu.par_chr & 0xFF00) | ppu.octal_latch)); }

u16 attribute_address() {
  const u16 v = ppu.v;
  return u16(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
}

void build_pattern_address() { ppu.par_chr = u16(ppu.bg_table << 12 | (ppu.par_chr & 0x0FF0) | ((ppu.v >> 12) & 7)); }

void increment_coarse_x() {
  if ((ppu.v & 0x1F) == 31)
    ppu.v = u16((ppu.v & ~0x1F) ^ 0x0400);
  else
    ++ppu.v;
}

// The four shift registers are handled as one word everywhere, so that the host can hand each
// store straight on to the next load.
void load_pattern_planes() {
  u8* registers = reinterpret_cast<u8*>(&ppu) + offsetof(PpuState, bg_lo);
  u64 word;
  std::memcpy(&word, registers, 8);
  word = (word & ~0x00FF00FFull) | ppu.lo_plane | u64(ppu.hi_plane) << 16;
  std::memcpy(registers, &word, 8);
}

void take_tile_number(u8 tile) { ppu.par_chr = u16((ppu.par_chr & 0xF00F) | tile << 4); }

void take_attribute() {
  u8 bits = ppu.fetch_data;
  if (ppu.v & 0x02) bits >>= 2;
  if (ppu.v & 0x40) bits >>= 4;
  ppu.attribute = bits & 3;
}

void take_high_plane() {
  ppu.hi_plane = ppu.fetch_data;
  ppu.attr_latch = ppu.attribute;
  load_pattern_planes();
  increment_coarse_x();
}

void read_attribute() { ppu.fetch_data = ppu_bus_access(u16(0x2300 | (ppu.v & 0x0C00) | ppu.octal_latch)); }

// The dots of a tile as the catch-up runs them: an address dot drives ALE and the octal latch takes
// the bus; a read dot drives the read strobe.
void address_dot(u16 address) {
  ppu.ale = 1;
  ppu.rd = 0;
  ppu.vbus = address;
  ppu.octal_latch = u8(address);
}

void read_dot() {
  ppu.ale = 0;
  ppu.rd = 1;
}

void fetch_phase(u32 phase) {
  switch (phase) {
    case 0: ppu.vbus = nametable_fetch_address(); break;
    case 1:
      read_nametable();
      ppu.commit |= 1;
      break;
    case 2: ppu.vbus = attribute_address(); break;
    case 3:
      read_attribute();
      ppu.commit |= 2;
      break;
    case 4:
      build_pattern_address();
      ppu.vbus = ppu.par_chr;
      break;
    case 5:
      read_pattern();
      ppu.commit |= 4;
      break;
    case 6:
      ppu.par_chr |= 8;
      ppu.vbus = ppu.par_chr;
      break;
    default:
      read_pattern();
      ppu.commit |= 8;
      break;
  }
}

// Dots 0 and 337-340: the pattern address of the next line's first tile, and two nametable
// fetches whose bytes go nowhere but to the bus.
void idle_fetch() {
  switch (ppu.dot) {
    case 0:
      build_pattern_address();
      if (ppu.scanline != prerender_line()) ppu.vbus = ppu.par_chr;
      break;
    case 337:
    case 339: ppu.vbus = nametable_fetch_address(); break;
    case 338:
      read_nametable();
      ppu.commit |= 1;
      break;
    default: read_nametable(); break;
  }
}

}  // namespace

void vertical_increment() {
  if (ppu.copy_v) {
    ppu.v = ppu.w2006_value & ppu.w2006_old_v;
    return;
  }
  if ((ppu.v & 0x7000) != 0x7000) {
    ppu.v = u16(ppu.v + 0x1000);
    return;
  }
  u16 v = ppu.v & ~0x7000;
  u16 coarse_y = (v >> 5) & 31;
  if (coarse_y == 29) {
    coarse_y = 0;
    v ^= 0x0800;
  } else if (coarse_y == 31) {
    coarse_y = 0;
  } else {
    ++coarse_y;
  }
  ppu.v = u16((v & ~0x03E0) | coarse_y << 5);
}

void horizontal_copy() { ppu.v = u16((ppu.v & 0x7BE0) | (ppu.t & 0x041F)); }

void vertical_copy() { ppu.v = u16((ppu.t & 0x7BE0) | (ppu.v & 0x041F)); }

void background_fetch() {
  if (dot_work(ppu.dot) & kDotBackgroundFetch)
    fetch_phase((ppu.dot - 1) & 7);
  else
    idle_fetch();
}

void apply_fetched_values() {
  const u8 commit = ppu.commit;
  if (commit & 1) {
    // During the sprite fetches the tile number comes from the sprite being fetched.
    const bool sprite_slot = ppu.dot >= 256 && ppu.dot <= 320;
    take_tile_number(sprite_slot ? ppu.load_tile : u8(ppu.vbus));
  }
  if (commit & 2) take_attribute();
  if (commit & 4) ppu.lo_plane = ppu.fetch_data;
  if (commit & 8) take_high_plane();
  ppu.commit = 0;
}

void fetch_background_tile() {
  address_dot(nametable_fetch_address());
  read_dot();
  read_nametable();
  take_tile_number(u8(ppu.vbus));
  address_dot(attribute_address());
  read_dot();
  read_attribute();
  take_attribute();
  build_pattern_address();
  address_dot(ppu.par_chr);
  read_dot();
  read_pattern();
  ppu.lo_plane = ppu.fetch_data;
  ppu.par_chr |= 8;
  address_dot(ppu.par_chr);
  read_dot();
  read_pattern();
  take_high_plane();
}

}  // namespace tw
