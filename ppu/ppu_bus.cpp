/*
 * Models the PPU's multiplexed memory bus and the pipelined cycle that each $2007 access runs
 * through. A register access sets rd_sr or wr_sr. Each dot, begin_memory_access shifts that
 * request through the rl/wl latch pairs and raises the strobes. step_memory_access, at the end of
 * the dot, steps v, loads the read buffer and stores write data. Bytes go to the cartridge hooks
 * first and fall back to nametable RAM.
 */
#include "ppu/ppu_bus.h"

#include "cart/mapper.h"
#include "ppu/ppu_background.h"
#include "ppu/ppu_state.h"

namespace tw {

bool memory_at_rest = true;
PpuFetchMap fetch_map;
bool fetch_map_on = false;

namespace {

u8 memory_byte(u16 address) {
  if (address & 0x2000) {
    u8 value = 0;
    if (cart_nametable_read(address, ppu.rd, value)) return value;
    return nametable_ram[nametable_address(address)];
  }
  const int index = ciram_pattern_index(address);
  if (index >= 0) return nametable_ram[index];
  return cart_pattern_fetch(address);
}

// Pattern space through the cartridge's windows; windows mapped onto nametable RAM land there.
void pattern_store(u16 address, u8 value) {
  const int index = ciram_pattern_index(address);
  if (index >= 0)
    nametable_ram[index] = value;
  else
    cart_pattern_write(address, value);
}

// The address the bus presents: its own high bits with the latched low byte.
u16 latched_address() { return u16((ppu.vbus & 0x3F00) | ppu.octal_latch); }

// Tracing a read with rd_sr set before dot A: dot A raises nothing, A+1 raises rd_ale, A+3 raises
// pd_rb, and from A+4 every stage is back at rest. Apart from pd_rb, rd follows the renderer's
// even-dot fetch.
void read_stages_begin(bool fetching, bool odd_dot) {
  ppu.rl[0] = ppu.rd_sr;
  ppu.rl[2] = !ppu.rl[1];
  ppu.rl[4] = !ppu.rl[3];
  ppu.rd_ale = ppu.rl[3] && !ppu.rl[1];
  ppu.pd_rb = ppu.rl[1] && !ppu.rl[3];
  ppu.rd = ppu.pd_rb || (fetching && !odd_dot);
}

void write_stages_begin() {
  ppu.wl[0] = ppu.wr_sr;
  ppu.wl[2] = !ppu.wl[1];
  ppu.wl[4] = !ppu.wl[3];
  ppu.wr_ale = ppu.wl[3] && !ppu.wl[1];
  ppu.tstep_latch = ppu.db_par;
}

// Clearing the request once rl[2] or wl[2] is up makes each $2007 access run its sequence only
// once.
void stages_end() {
  ppu.rl[1] = !ppu.rl[0];
  ppu.rl[3] = !ppu.rl[2];
  if (ppu.rl[2]) ppu.rd_sr = 0;
  ppu.wl[1] = !ppu.wl[0];
  ppu.wl[3] = !ppu.wl[2];
  if (ppu.wl[2]) ppu.wr_sr = 0;
}

// While rendering, the address counter can only step the way the renderer steps it.
void step_address_after_access() {
  if (ppu.blnk_latch)
    ppu.v = u16((ppu.v + (ppu.inc32 ? 32 : 1)) & 0x7FFF);
  else
    vertical_increment();
}

void store_write_data() {
  if (is_palette_address(ppu.vbus)) {
    palette_ram[palette_index(ppu.vbus)] = ppu.write_data & 0x3F;
    return;
  }
  // While pd_rb and ale are both on, the bus's own low byte is the address; otherwise the octal
  // latch's.
  const u8 low = ppu.pd_rb && ppu.ale ? u8(ppu.vbus) : ppu.octal_latch;
  const u16 address = u16((ppu.vbus & 0x3F00) | low);
  if (address & 0x2000) {
    if (!cart_nametable_write(address, ppu.write_data)) nametable_ram[nametable_address(address)] = ppu.write_data;
  } else if (ppu.wr) {
    pattern_store(address, ppu.write_data);
  }
}

}  // namespace

bool memory_stages_at_rest() {
  return ppu.rl[1] && ppu.rl[3] && ppu.wl[1] && ppu.wl[3] &&
         !(ppu.rl[0] | ppu.rl[2] | ppu.rl[4] | ppu.wl[0] | ppu.wl[2] | ppu.wl[4]) &&
         !(ppu.pd_rb | ppu.rd_ale | ppu.wr_ale | ppu.db_par | ppu.tstep_latch) && !(ppu.rd_sr | ppu.wr_sr);
}

u8 board_bus_access(u16 address) {
  address &= 0x3FFF;
  const u8 value = memory_byte(address);
  // A fetch under the write strobe also writes whatever the bus carries.
  if (ppu.wr && !(address & 0x2000)) pattern_store(address, u8(ppu.vbus));
  if (ppu.rd) ppu.vbus = u16((ppu.vbus & 0x3F00) | value);
  return u8(ppu.vbus);
}

void begin_memory_access(bool fetching, bool odd_dot) {
  read_stages_begin(fetching, odd_dot);
  write_stages_begin();
  const bool address_phase = ppu.rd_ale || ppu.wr_ale;
  ppu.ale = address_phase || (fetching && odd_dot);
  // While rd is driven the bus carries read data, so v is not put on it.
  if (address_phase && !ppu.rd) {
    ppu.vbus = ppu.v;
    ppu.octal_latch = u8(ppu.v);
  }
}

void load_read_buffer() { ppu.read_buffer = ppu_bus_access(latched_address()); }

// A write from dot A gives wr_ale at A+1, db_par and the store at the end of A+2, and the step of
// v at the end of A+3. Stepping before the buffer load leaves the loaded address unchanged,
// because it comes from vbus and the octal latch, not v.
void step_memory_access() {
  if (ppu.tstep_latch || ppu.pd_rb) step_address_after_access();
  ppu.ale = ppu.rd_ale || ppu.wr_ale;
  if (ppu.pd_rb) load_read_buffer();
  stages_end();
  ppu.db_par = !ppu.wl[0] && ppu.wl[2];
  ppu.wr = ppu.db_par && !ppu.pal_enable;
  if (ppu.db_par) store_write_data();
  memory_at_rest = memory_stages_at_rest();
}

}  // namespace tw
