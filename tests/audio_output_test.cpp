// The audio output stage: mixing, averaging to the host rate, the two output filters, the sample
// ring, and the WAV recording of a headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/audio_output.h"
#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "run/frame_loop.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// The demo cartridge shared by the frame-hash comparison and by the WAV recordings made through
// the command line.
const std::string kDemoRom = std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes";

// Every case starts from the blank NROM image at NTSC, powered on, with the audio output reset. No
// output rate is set, so each case must call set_output_rate before mixing anything.
class AudioOutputTest : public ::testing::Test {
 protected:
  // audio_output is cleared after power_on, so nothing power-on left in the output stage carries
  // into a case.
  void SetUp() override {
    ASSERT_TRUE(load_cartridge(nrom_.data(), nrom_.size()));
    ASSERT_TRUE(set_region(kNtsc));
    power_on(0);
    audio_output = {};
  }
  // Some cases change the board number or the region behind the loader's back.
  void TearDown() override {
    // Reloading the NROM image also replaces the demo cartridge that demo_frame_hashes loads and
    // the board number that the stage-choice cases write straight into cart.
    audio_output = {};
    set_console_kind(kConsoleDefault);
    set_region(kNtsc);
    load_cartridge(nrom_.data(), nrom_.size());
  }

  // Sizes the buffer to the whole ring, then shrinks it to the count drain returns. One call
  // empties what is waiting, so a second call returns nothing, as UntakenSamplesKeepTheNewest
  // checks.
  static std::vector<i16> drain_all() {
    std::vector<i16> samples(kAudioRingSize);
    samples.resize(drain(samples.data(), kAudioRingSize));
    return samples;
  }
  // Feeds the mixer one CPU cycle at a time with the first four channel levels at zero. Only the
  // DMC level is given, so dmc = 0 is plain silence.
  static void mix_for(u32 cycles, u8 dmc) {
    for (u32 c = 0; c < cycles; ++c) mix_apu_cycle(0, 0, 0, 0, dmc);
  }

  // Kept as a member so the bytes passed to load_cartridge outlive SetUp and are still there when
  // TearDown reloads them.
  const std::vector<u8> nrom_ = make_ines_image(0, 1, 1);
};

TEST_F(AudioOutputTest, SilenceStaysZero) {
  ASSERT_TRUE(set_output_rate(48000));
  mix_for(179000, 0);
  const std::vector<i16> samples = drain_all();
  // 179000 cycles at 1789773 Hz is about 0.10001 s, which at 48000 Hz gives 4800 whole samples.
  ASSERT_EQ(samples.size(), 4800u);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](i16 s) { return s == 0; }));
}

class AudioOutputStage : public AudioOutputTest, public ::testing::WithParamInterface<ConsoleKind> {};

// A fixed DMC level is a DC offset, so the first samples jump and the high-pass filter pulls the
// output back to zero. 20 blocks of about 4800 samples is two seconds, and the last 100 samples
// must be exactly zero for both output stages.
TEST_P(AudioOutputStage, ConstantDmcLevelDecaysThroughTheHighPass) {
  set_console_kind(GetParam());
  ASSERT_TRUE(set_output_rate(48000));
  std::vector<i16> samples;
  for (int block = 0; block < 20; ++block) {
    mix_for(179000, 64);
    const std::vector<i16> part = drain_all();
    samples.insert(samples.end(), part.begin(), part.end());
  }
  EXPECT_GT(samples.front(), 1000);
  EXPECT_TRUE(std::all_of(samples.end() - 100, samples.end(), [](i16 s) { return s == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Stages, AudioOutputStage, ::testing::Values(kConsoleNes, kConsoleFamicom));

TEST_F(AudioOutputTest, OneSecondOfCyclesGivesOneSecondOfSamples) {
  for (Region r : {kNtsc, kPal}) {
    ASSERT_TRUE(set_region(r));
    power_on(0);
    ASSERT_TRUE(set_output_rate(48000));
    // This is one second of CPU clock for the region. It is fed in 10000-cycle chunks, about 268
    // samples each, and drained every time so the ring never overflows. The last chunk is only the
    // remainder, and the tolerance of 1 covers the fractional cycles per sample.
    const u32 cycles = u32(region_constants().cpu_clock_hz);
    u32 samples = 0;
    for (u32 done = 0; done < cycles; done += 10000) {
      mix_for(std::min(10000u, cycles - done), 0);
      samples += u32(drain_all().size());
    }
    EXPECT_NEAR(samples, 48000, 1) << int(r);
  }
}

// Uses apu_clock so the real pulse channel drives the mixer. 179 blocks of 10000 cycles is about
// one NTSC second, so the count of rising zero crossings is the pitch in hertz.
TEST_F(AudioOutputTest, PulseToneComesOutAtItsPitch) {
  ASSERT_TRUE(set_output_rate(48000));
  apu_write(0x4015, 0x01);
  apu_write(0x4000, 0xBF);  // 50 % duty, halted length, constant volume 15
  apu_write(0x4002, 253);   // 1789773 / (16 x 254) = 440.4 Hz
  // High timer bits 0 keep the period at 253; the write also loads the length counter, which $4000
  // has halted.
  apu_write(0x4003, 0x08);
  std::vector<i16> samples;
  for (int block = 0; block < 179; ++block) {
    for (int c = 0; c < 10000; ++c) apu_clock();
    const std::vector<i16> part = drain_all();
    samples.insert(samples.end(), part.begin(), part.end());
  }
  int rising = 0;
  // The square wave only crosses zero because the high-pass filter centres it. A crossing is a
  // negative sample followed by one at or above zero.
  for (size_t i = 1; i < samples.size(); ++i) rising += samples[i - 1] < 0 && samples[i] >= 0;
  EXPECT_NEAR(rising, 440, 2);
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  EXPECT_GT(*high, 1000);
  EXPECT_LT(*low, -1000);
}

// board is written straight into cart.board, with no image loaded for it. stage is the name
// output_stage_name must report.
struct StageCase {
  ConsoleKind kind;
  u16 board;
  const char* stage;
};

class AudioOutputStageChoice : public AudioOutputTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(AudioOutputStageChoice, FollowsTheConsoleKindOrTheBoard) {
  cart.board = GetParam().board;
  set_console_kind(GetParam().kind);
  ASSERT_TRUE(set_output_rate(48000));
  EXPECT_STREQ(output_stage_name(), GetParam().stage);
}

// An explicit console kind wins over the board: NES with board 24 still gives "nes". Only with the
// default kind do boards 24, 19, 85 and 20 choose "famicom", while 0, 5 and 69 stay "nes".
INSTANTIATE_TEST_SUITE_P(
    Kinds, AudioOutputStageChoice,
    ::testing::Values(StageCase{kConsoleNes, 24, "nes"}, StageCase{kConsoleFamicom, 0, "famicom"},
                      StageCase{kConsoleDefault, 0, "nes"}, StageCase{kConsoleDefault, 24, "famicom"},
                      StageCase{kConsoleDefault, 19, "famicom"}, StageCase{kConsoleDefault, 85, "famicom"},
                      StageCase{kConsoleDefault, 20, "famicom"}, StageCase{kConsoleDefault, 5, "nes"},
                      StageCase{kConsoleDefault, 69, "nes"}));

// A rate of 0 is refused and leaves the output off; demo_frame_hashes uses this for its silent
// run.
TEST_F(AudioOutputTest, NoRateMeansNoAudio) {
  EXPECT_FALSE(set_output_rate(0));
  EXPECT_FALSE(audio_output.on);
}

TEST_F(AudioOutputTest, UntakenSamplesKeepTheNewest) {
  ASSERT_TRUE(set_output_rate(48000));
  // About 37.3 cycles make one 48000 Hz sample. The first call makes about 40000 samples of
  // silence, more than the ring can keep, and the second adds about 100 at DMC level 100. A full
  // ring holds kAudioRingSize - 1 samples and keeps the newest ones.
  mix_for(u32(37.3 * 40000), 0);
  mix_for(u32(37.3 * 100), 100);
  const std::vector<i16> samples = drain_all();
  ASSERT_EQ(samples.size(), kAudioRingSize - 1);
  EXPECT_NE(samples.back(), 0) << "the last samples are those of the DMC step";
  EXPECT_EQ(drain_all().size(), 0u);
}

TEST_F(AudioOutputTest, ExpansionSoundIsAddedToTheMix) {
  // A constant expansion level of 0.25 must already raise the first samples, only about 10 of them
  // in 400 cycles, well above zero.
  set_expansion_audio_source([] { return 0.25; });
  ASSERT_TRUE(set_output_rate(48000));
  mix_for(400, 0);
  const std::vector<i16> samples = drain_all();
  ASSERT_FALSE(samples.empty());
  EXPECT_GT(samples.front(), 1000);
}

// Reads the file through read_text_file and copies its characters as raw bytes.
std::vector<u8> read_rom(const std::string& path) {
  const std::string text = read_text_file(path);
  return {text.begin(), text.end()};
}

// Runs the demo for 60 frames and records hardware_hash after each one. A rate of 0 turns sound
// off. An empty result means the load failed, which the caller's ASSERT catches.
std::vector<u64> demo_frame_hashes(bool sound) {
  const std::vector<u8> image = read_rom(kDemoRom);
  if (!load_cartridge(image.data(), image.size())) return {};
  power_on(0);
  set_output_rate(sound ? 48000 : 0);
  prepare_frames();
  std::vector<u64> hashes;
  for (int f = 0; f < 60; ++f) {
    run_frame();
    hashes.push_back(hardware_hash());
  }
  return hashes;
}

// Sound generation only adds the channels' timers and the mixing: status reads, interrupts and DMA
// are the same without it.
TEST_F(AudioOutputTest, SoundDoesNotChangeTheMachine) {
  const std::vector<u64> silent = demo_frame_hashes(false);
  ASSERT_FALSE(silent.empty());
  EXPECT_EQ(demo_frame_hashes(true), silent);
}

u32 le32(const std::string& bytes, size_t at) {
  // Each char is turned into u8 before shifting, so bytes of $80 and above do not sign-extend into
  // the higher bits.
  return u32(u8(bytes[at])) | u32(u8(bytes[at + 1])) << 8 | u32(u8(bytes[at + 2])) << 16 | u32(u8(bytes[at + 3])) << 24;
}

unsigned long long summary_cycles(const std::string& out) {
  const size_t at = out.find("cycles=");
  // stoull stops at the first character that is not a digit. A summary with no "cycles=" gives 0.
  return at == std::string::npos ? 0 : std::stoull(out.substr(at + 7));
}

TEST(AudioWav, RecordsTheDemoTune) {
  const std::string path = temp_path("demo.wav");
  const CliResult result = run_cli({kDemoRom, "--frames", "120", "--wav-out", path});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("audio: 48000 Hz, nes output stage (the board's default)\n"), std::string::npos)
      << result.out;
  const std::string wav = read_text_file(path);
  ASSERT_GE(wav.size(), 44u);
  // The 44-byte header holds the data size in bytes at offset 40 and the RIFF size, 36 + data, at
  // offset 4. Two bytes per sample means 16-bit mono.
  const u32 samples = le32(wav, 40) / 2;
  EXPECT_EQ(wav.size(), 44u + 2 * samples);
  EXPECT_EQ(le32(wav, 4), 36 + 2 * samples);
  // The sample count must match the run's CPU cycles divided by about 37.29 cycles per 48000 Hz
  // sample, within one sample.
  EXPECT_NEAR(samples, double(summary_cycles(result.out)) / (1789772.6666666667 / 48000), 1.0);
  int peak = 0;
  double power = 0;
  for (u32 i = 0; i < samples; ++i) {
    // Little-endian bytes rebuilt into a signed 16-bit value. A peak of 32767 would mean the
    // output hit full scale.
    const int s = i16(u8(wav[44 + 2 * i]) | u8(wav[45 + 2 * i]) << 8);
    peak = std::max(peak, std::abs(s));
    power += double(s) * s;
  }
  EXPECT_GT(std::sqrt(power / samples), 300.0) << "audible";
  EXPECT_LT(peak, 32767) << "not clipped";
}

struct ConsoleCase {
  const char* console;  // null: not given
  const char* audio_line;
};

// A run without frames still leaves a valid, empty recording.
TEST(AudioWav, AudioLineNamesTheStageOfTheConsoleKind) {
  const std::string path = temp_path("empty.wav");
  const ConsoleCase cases[] = {
      {nullptr, "audio: 48000 Hz, nes output stage (the board's default)\n"},
      {"famicom", "audio: 48000 Hz, famicom output stage\n"},
      {"nes", "audio: 48000 Hz, nes output stage\n"},
  };
  // Every case writes to the same path, so each check reads the recording of that run alone: a
  // 44-byte header whose data size is 0.
  for (const ConsoleCase& c : cases) {
    std::vector<std::string> args = {kDemoRom, "--frames", "0", "--wav-out", path};
    if (c.console) args.insert(args.end(), {"--console", c.console});
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find(c.audio_line), std::string::npos) << result.out;
    const std::string wav = read_text_file(path);
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 40), 0u);
  }
}

TEST(AudioWav, FileThatCannotBeOpenedEndsTheRunBeforeTheFirstFrame) {
  const CliResult result = run_cli({kDemoRom, "--frames", "5", "--wav-out", "/nonexistent/x.wav"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "cannot write /nonexistent/x.wav\n");
  // No "mode=" line in the output shows that the run stopped before its summary.
  EXPECT_EQ(result.out.find("mode="), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tw::test
