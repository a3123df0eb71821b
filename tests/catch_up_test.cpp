// The bulk steps of the catch-up against the step-by-step path they stand in for: the picture unit's
// tiles, sprite spans and quiet vertical-blank dots, and the audio unit's quiet cycles, must leave
// every byte of the records and the pictures as the single steps do.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "cart/cartridge.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"
#include "tests/ppu_test_support.h"

namespace tw::test {
namespace {

// A deterministic byte stream for scenes.
struct Bytes {
  u32 state;
  u8 next() {
    state = state * 1664525u + 1013904223u;
    return u8(state >> 24);
  }
};

// Everything a picture leaves behind: the record and its memories, the frame, the opacity map and
// the line log.
struct PictureState {
  std::vector<u8> image = std::vector<u8>(kPpuImageSize);
  std::vector<u16> pixels = std::vector<u16>(std::begin(frame_pixels), std::end(frame_pixels));
  std::vector<u8> opacity = std::vector<u8>(&opacity_map[0][0], &opacity_map[0][0] + sizeof opacity_map);
  std::vector<u8> lines = std::vector<u8>(&line_log[0][0], &line_log[0][0] + sizeof line_log);
  PictureState() { store_ppu_image(image.data()); }
  bool operator==(const PictureState&) const = default;
};

void restore(const PictureState& s) {
  load_ppu_image(s.image.data());
  std::memcpy(frame_pixels, s.pixels.data(), sizeof frame_pixels);
  std::memcpy(opacity_map, s.opacity.data(), sizeof opacity_map);
  std::memcpy(line_log, s.lines.data(), sizeof line_log);
}

// Rendering on with a scrolled background of random tiles and attributes, and sprites that crowd
// some lines past eight (overflow), flip, hide behind the background and hit with sprite 0.
void build_scene(bool tall_sprites, u32 seed) {
  power_on_nrom();
  Bytes bytes{seed};
  for (u8& b : cart.chr) b = bytes.next();
  for (u32 i = 0; i < 2048; ++i) nametable_ram[i] = bytes.next();
  for (u32 i = 0; i < 32; ++i) palette_ram[i] = u8(bytes.next() & 0x3F);
  for (u32 sprite = 0; sprite < 64; ++sprite) {
    const bool crowded = sprite < 12;  // on lines 100-107
    oam[sprite * 4] = crowded ? u8(100 + sprite % 3) : bytes.next();
    oam[sprite * 4 + 1] = bytes.next();
    oam[sprite * 4 + 2] = bytes.next() & 0xE3;
    oam[sprite * 4 + 3] = crowded ? u8(sprite * 20) : bytes.next();
  }
  ppu.show_bg = ppu.show_spr = ppu.show_bg8 = ppu.show_spr8 = 1;
  ppu.instant_bg = ppu.instant_spr = ppu.eval_bg = ppu.eval_spr = 1;
  ppu.sprite16 = tall_sprites;
  ppu.bg_table = 1;
  ppu.fine_x = 5;
  ppu.t = 0x1C6B;
}

// Runs two frames both ways in chunks whose sizes put the bulk steps' starts at every kind of dot,
// comparing after each chunk.
void expect_bulk_matches_single_steps(bool tall_sprites, u32 seed) {
  build_scene(tall_sprites, seed);
  const u32 chunks[] = {1, 7, 8, 13, 64, 100, 341, 999, 2048, 5003};
  u32 dots = 0;
  for (u32 i = 0; dots < 2 * 89342; ++i) {
    const u32 count = chunks[i % std::size(chunks)];
    const PictureState before;
    for (u32 n = 0; n < count; ++n) {
      ppu_dot_begin();
      ppu_dot_end();
    }
    const PictureState single;
    restore(before);
    ppu_run_dots(count);
    const PictureState bulk;
    ASSERT_TRUE(bulk == single) << "after dot " << dots + count << " (line " << ppu.scanline << " dot " << ppu.dot
                                << "), chunk of " << count;
    dots += count;
  }
}

TEST(PpuCatchUp, BulkStepsLeaveWhatSingleStepsLeave) {
  expect_bulk_matches_single_steps(false, 1);
  expect_bulk_matches_single_steps(true, 2);
}

// The audio unit from a few states: both put phases, sample timers about to reload or far from it,
// a fetch cooldown running out, both frame-counter modes just short of an event.
struct QuietCase {
  const char* name;
  u8 put;
  u16 dmc_timer, dmc_rate;
  u8 cooldown;
  u8 five_step;
  u16 counter;
};

std::vector<u8> apu_image() {
  std::vector<u8> image(kApuImageSize);
  store_apu_image(image.data());
  return image;
}

TEST(ApuCatchUp, QuietCyclesInBulkMatchSingleCycles) {
  const QuietCase cases[] = {
      {"put, timer reloads at once", 1, 2, 428, 0, 0, 0},
      {"get, odd timer", 0, 3, 54, 2, 0, 100},
      {"get, long timer", 0, 1022, 428, 5, 0, 7000},
      {"short rate, many output cycles", 1, 54, 54, 0, 0, 15000},
      {"five-step, before its clock", 0, 200, 72, 1, 1, 30000},
  };
  for (const QuietCase& c : cases) {
    ASSERT_TRUE(set_region(kNtsc));
    apu_power_on();
    apu.put = c.put;
    apu.dmc_timer = c.dmc_timer;
    apu.dmc_rate = c.dmc_rate;
    apu.dmc_dma_cooldown = c.cooldown;
    apu.five_step = c.five_step;
    apu.counter = c.counter;
    apu.reg[0] = 0x20;  // a halt flag to take
    const u32 quiet = apu_quiet_cycles();
    ASSERT_GT(quiet, 0u) << c.name;
    const std::vector<u8> start = apu_image();
    for (u32 count : {1u, 2u, 3u, quiet / 2, quiet}) {
      load_apu_image(start.data());
      for (u32 n = 0; n < count; ++n) apu_clock();
      const std::vector<u8> single = apu_image();
      load_apu_image(start.data());
      apu_run_quiet_cycles(count);
      EXPECT_EQ(apu_image(), single) << c.name << ", " << count << " cycles";
    }
  }
}

// Whatever the CPU or the interrupt inputs would see change keeps the unit stepping one cycle at a
// time.
TEST(ApuCatchUp, NoQuietCyclesWhileSomethingIsInMotion) {
  struct Case {
    const char* name;
    void (*set)();
  };
  const Case cases[] = {
      {"frame counter at its event", [] { apu.counter = 7456; }},
      {"ports strobed", [] { apu.strobe = 1; }},
      {"port shifting after a read", [] { apu.shift_delay[1] = 2; }},
      {"sample bytes left", [] { apu.dmc_bytes = 3; }},
      {"frame interrupt clear asked for", [] { apu.frame_irq_clear = 1; }},
      {"length load pending", [] { apu.len[2] = 1; }},
      {"frame counter restarting", [] { apu.reset_delay = 2; }},
      {"sprite DMA", [] { apu.oam_dma = 1; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_region(kNtsc));
    apu_power_on();
    apu.counter = 100;
    ASSERT_GT(apu_quiet_cycles(), 0u);
    c.set();
    EXPECT_EQ(apu_quiet_cycles(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace tw::test
