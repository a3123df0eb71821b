#include "machine/dma.h"

#include "apu/apu.h"
#include "machine/bus.h"
#include "machine/machine.h"

namespace tw {

namespace {

// The audio unit is not clocked during extra scanlines, so the cycle count stands in for its
// put/get alternation there.
bool put_cycle() { return extra.active ? (hw.cycles & 1) != 0 : apu.put != 0; }

// The halted CPU keeps its read on the bus.
void halt_read() {
  bus_detail::note_halt();
  read(hw.cpu_addr);
}

void oam_put() {
  if (!apu.oam_dma_aligned) {
    halt_read();
    return;
  }
  dma_write(0x2004, apu.oam_dma_value);
  if (++apu.oam_dma_index == 0) {
    apu.oam_dma = 0;
    apu.oam_dma_aligned = 0;
  }
}

void oam_get() {
  apu.oam_dma_aligned = 1;
  apu.oam_dma_value = read(u16(apu.oam_dma_page << 8 | apu.oam_dma_index));
}

void dmc_fetch() {
  const u8 value = read(apu.dmc_addr);
  apu.dmc_addr = apu.dmc_addr == 0xFFFF ? 0x8000 : u16(apu.dmc_addr + 1);
  apu.dmc_buffer = value;
  apu.dmc_have_buffer = 1;
  if (apu.dmc_bytes != 0) --apu.dmc_bytes;
  if (apu.dmc_bytes == 0) {
    if (apu.dmc_loop) {
      apu.dmc_addr = apu.dmc_sample_addr;
      apu.dmc_bytes = apu.dmc_sample_len;
    } else {
      apu.dmc_playing = 0;
      if (apu.dmc_irq_enable) apu.dmc_irq = 1;
    }
  }
  apu.dmc_dma = 0;
  // A byte the sprite DMA had read is read again.
  apu.oam_dma_aligned = 0;
  apu.dmc_dma_cooldown = 2;
}

// A get cycle: the DMC fetch has the first claim unless it still owes its halt cycle.
void get_cycle(bool oam_halted) {
  if (apu.dmc_dma && (!apu.oam_dma || !apu.dmc_dma_halt)) {
    if (apu.dmc_dma_halt)
      halt_read();
    else
      dmc_fetch();
  } else if (oam_halted) {
    halt_read();
  } else {
    oam_get();
  }
  apu.dmc_dma_halt = 0;
  apu.oam_dma_halt = 0;
}

}  // namespace

void dma_cycle() {
  const bool put = put_cycle();
  if (apu.oam_dma && apu.oam_dma_first) {
    apu.oam_dma_first = 0;
    if (!put) apu.oam_dma_halt = 1;
  }
  if (!put) {
    get_cycle(apu.oam_dma_halt);
    return;
  }
  if ((!apu.dmc_dma || apu.oam_dma) && !apu.oam_dma_halt)
    oam_put();
  else
    halt_read();
}

}  // namespace tw
