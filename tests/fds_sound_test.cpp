// The disk system's sound unit: envelopes, the modulator and its table, the wave's pitch and the
// differences between the first profile and the later ones.
#include <gtest/gtest.h>

#include "base/event_ring.h"
#include "fds/disk_image.h"
#include "fds/fds_sound.h"

namespace tw {
namespace {

void clock(u32 n) {
  for (u32 i = 0; i < n; ++i) fds_sound_clock();
}

// A square wave at full volume, playing at `freq`.
void play_square(int profile, u16 freq) {
  fds_sound_reset(profile);
  fds_sound_write(0x4089, 0x80);
  for (u16 i = 0; i < 64; ++i) fds_sound_write(u16(0x4040 + i), i < 32 ? 63 : 0);
  fds_sound_write(0x4089, 0x00);
  fds_sound_write(0x4087, 0x80);
  fds_sound_write(0x4080, 0xA0);  // direct gain 32
  fds_sound_write(0x4082, u8(freq));
  fds_sound_write(0x4083, u8(freq >> 8));
}

TEST(FdsSound, WaveAdvancesByItsFrequency) {
  play_square(kProfileMesen2, 0x400);
  clock(1);
  EXPECT_EQ(fds_sound.sound.out, 63 * 36 * 32 / 1152);
  clock(64 * 32);  // $400 per cycle: one step every 64 cycles, into the square's low half
  EXPECT_EQ(fds_sound.sound.pos, 32);
  EXPECT_EQ(fds_sound.sound.out, 0);
  clock(64 * 32);
  EXPECT_EQ(fds_sound.sound.pos, 0);
  EXPECT_DOUBLE_EQ(fds_sound_sample(), fds_sound.sound.out * 0.004);
}

TEST(FdsSound, HardwareProfileFiltersTheOutput) {
  play_square(kProfileHardware, 0x400);
  clock(1);
  const double first = fds_sound_sample();
  EXPECT_GT(first, 0.0);
  EXPECT_LT(first, fds_sound.sound.out * 0.00566917917977328);
  clock(2000);
  EXPECT_GT(fds_sound_sample(), first);
}

TEST(FdsSound, EnvelopesNeedAMasterSpeed) {
  for (u8 master_speed : {u8(0), u8(1)}) {
    fds_sound_reset(kProfileMesen2);
    fds_sound_write(0x408A, master_speed);
    fds_sound_write(0x4080, 0x40);  // envelope on, increasing, speed 0: a step every 8 x speed cycles
    clock(8 * 5);
    EXPECT_EQ(fds_sound.vol.gain, master_speed ? 5 : 0) << int(master_speed);
  }
}

TEST(FdsSound, WaveWriteHoldsTheOutputOnlyUnderTheLaterProfiles) {
  struct Case {
    int profile;
    bool held;
  };
  for (const Case c : {Case{kProfileMesen, false}, Case{kProfileMesen2, true}}) {
    play_square(c.profile, 0x400);
    clock(1);
    const u8 before = fds_sound.sound.out;
    fds_sound_write(0x4089, 0x80);
    fds_sound_write(u16(0x4040 + fds_sound.sound.pos), 0);
    clock(1);
    EXPECT_EQ(fds_sound.sound.out, c.held ? before : 0) << c.profile;
  }
}

TEST(FdsSound, ModulationTableResetEntryZeroesTheCounter) {
  fds_sound_reset(kProfileMesen2);
  fds_sound_write(0x4087, 0x80);  // halt to fill the table
  fds_sound_write(0x4088, 4);     // entries 0 and 1: reset
  for (int i = 1; i < 32; ++i) fds_sound_write(0x4088, 1);
  fds_sound_write(0x4085, 0x3F);  // counter 63
  fds_sound_write(0x4086, 0x00);
  fds_sound_write(0x4087, 0x08);  // modulator running at $800: a table step every 32 cycles
  clock(32);
  EXPECT_EQ(fds_sound.mod.counter, 0);
  EXPECT_EQ(fds_sound.mod.pos, 1);
  clock(32 * 2);
  EXPECT_EQ(fds_sound.mod.counter, 1);
  fds_sound_frame();
  EXPECT_GE(ring_total(kRingFdsAudio), 1u);
}

TEST(FdsSound, CounterWrapsWithinItsSevenBits) {
  fds_sound_reset(kProfileMesen2);
  fds_sound_write(0x4087, 0x80);
  for (int i = 0; i < 32; ++i) fds_sound_write(0x4088, 3);  // +4
  fds_sound_write(0x4085, 0x3E);                            // 62
  fds_sound_write(0x4087, 0x08);
  clock(32);
  EXPECT_EQ(fds_sound.mod.counter, 66 - 128);
}

TEST(FdsSound, NegativePitchStopsTheWave) {
  play_square(kProfileMesen2, 4);
  fds_sound.mod.out = -10;
  const u16 acc = fds_sound.sound.acc;
  clock(100);
  EXPECT_EQ(fds_sound.sound.acc, acc);
}

TEST(FdsSound, RegistersReadBackWithOpenBusAbove) {
  play_square(kProfileMesen2, 0x400);
  u8 value = 0;
  ASSERT_TRUE(fds_sound_read(0x4090, 0xC0, value));
  EXPECT_EQ(value, 0xC0 | 32);
  ASSERT_TRUE(fds_sound_read(0x4040, 0x00, value));
  EXPECT_EQ(value, 63);  // the sample playing
  EXPECT_FALSE(fds_sound_read(0x4091, 0x00, value));
}

}  // namespace
}  // namespace tw
