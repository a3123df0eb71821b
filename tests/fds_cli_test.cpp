// The disk system through the real command line: our BIOS boots each image layout, loads the
// program by polling and by interrupt, checks every block's CRC and writes one block back; the
// program then plays a tone whose pitch is measured in the WAV output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run/numbered_path.h"
#include "tests/test_support.h"

namespace tw {
namespace {

using namespace tw::test;

std::string rom(const std::string& name) { return std::string(TARNOWICK_ROM_DIR) + "/" + name; }
const std::string kBios = rom("fds_test_bios.rom");
const std::string kDisk = rom("fds_test_disk.fds");

// Reads the whole file. If the file cannot be opened, the vector is empty.
std::vector<u8> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A line of the memory dump, e.g. "ram 0300:".
std::string dump_line(const std::string& dump, const std::string& prefix) {
  // The leading newline makes the prefix match only at the start of a line, so a target on the
  // dump's very first line is not found. An absent line gives "". With no newline after the match,
  // the length wraps huge and substr takes the rest of the text. For example "...\nram 0300: 54 57
  // 21\n..." yields "ram 0300: 54 57 21".
  const size_t at = dump.find("\n" + prefix);
  if (at == std::string::npos) return "";
  return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

// Holds the command-line result with the memory dump and the event ring text, each read back from
// its temp file.
struct BootRun {
  CliResult result;
  std::string memory;
  std::string ring;
};

// Runs 40 frames, dumping memory at frame 39 and the event ring. Extra options are appended after
// the defaults. The temp paths are the same on every call, so each run overwrites the last.
BootRun boot(const std::string& image, std::vector<std::string> extra = {}) {
  const std::string mem = temp_path("fds_mem.txt");
  const std::string ring = temp_path("fds_ring.txt");
  std::vector<std::string> args = {image, "--fds-bios", kBios, "--frames",   "40", "--mem-frame",
                                   "39",  "--mem-out",  mem,   "--ring-out", ring};
  args.insert(args.end(), extra.begin(), extra.end());
  BootRun run{run_cli(args), "", ""};
  run.memory = read_text_file(mem);
  run.ring = read_text_file(ring);
  return run;
}

// rfind with position 0 only considers a match at offset 0.
bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from one past each match also counts overlapping occurrences.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FdsBoot, EveryLayoutLoadsTheProgramAndWritesABlockBack) {
  // Four file layouts of one test disk must each give the same boot.
  for (const char* name : {"fds_test_disk.fds", "fds_test_disk_raw.fds", "fds_test_disk.qd", "fds_test_disk_qd.fds"}) {
    const BootRun run = boot(rom(name));
    ASSERT_EQ(run.result.code, 0) << name << run.result.err;
    EXPECT_NE(run.result.out.find("2 sides, BIOS "), std::string::npos) << name;
    EXPECT_NE(run.result.out.find("drive loaded"), std::string::npos) << name;
    // The BIOS got through every step, each block's CRC bit clear; the program ran.
    EXPECT_TRUE(starts_with(dump_line(run.memory, "ram 0260:"),
                            "ram 0260: 03 01 01 53 41 56 45 44 41 54 41 00 68 10 00 00 02 02 02 02 02"))
        << name;
    EXPECT_TRUE(starts_with(dump_line(run.memory, "ram 0280:"), "ram 0280: FF")) << name;
    EXPECT_TRUE(starts_with(dump_line(run.memory, "ram 0300:"), "ram 0300: 54 57 21")) << name;
    EXPECT_TRUE(starts_with(dump_line(run.memory, "wram 0000:"), "wram 0000: A9 54")) << name;
    // In order: the first byte after the lead-in ends the gap, five good CRCs, interrupts for the
    // program's data, then the rewritten block where the old one began, and the write run.
    const size_t gap_end = run.ring.find("fds.byte pos=3537 read=80 gap-end transfer");
    const size_t first_crc = run.ring.find("fds.crc good acc=0000");
    const size_t irq = run.ring.find("fds.irq disk");
    const size_t block = run.ring.find("fds.wblock side=0 code=4 mark=4376 length=20");
    const size_t write_run = run.ring.find("fds.wrun side=0 from=");
    EXPECT_NE(gap_end, std::string::npos) << name;
    EXPECT_LT(gap_end, first_crc) << name;
    EXPECT_LT(first_crc, irq) << name;
    EXPECT_LT(irq, block) << name;
    EXPECT_LT(block, write_run) << name;
    EXPECT_EQ(count_of(run.ring, "fds.crc good"), 5u) << name;
    EXPECT_EQ(count_of(run.ring, "fds.crc bad"), 0u) << name;
    EXPECT_NE(run.result.out.find("18 disk bytes written"), std::string::npos) << name << run.result.out;
  }
}

TEST(FdsBoot, EveryProfileBoots) {
  for (const char* profile : {"mesen", "mesen2", "hardware"}) {
    // Each profile, with the console-side CRC check turned on, must still see five good CRCs and
    // the program's marker.
    const BootRun run = boot(kDisk, {"--fds-profile", profile, "--fds-crc-check"});
    ASSERT_EQ(run.result.code, 0) << profile << run.result.err;
    EXPECT_TRUE(starts_with(dump_line(run.memory, "ram 0300:"), "ram 0300: 54 57 21")) << profile;
    EXPECT_EQ(count_of(run.ring, "fds.crc good"), 5u) << profile;
  }
}

// With the mesen CRC mode every block's CRC bytes are a constant pair: checked, each block is bad.
TEST(FdsBoot, ConstantCrcsFailTheCheckOnTheConsole) {
  const BootRun run = boot(kDisk, {"--fds-profile", "hardware", "--fds-crc", "mesen"});
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  // "ram 0260: " is 10 characters and each byte takes 3, so column 58 is byte (58 - 10) / 3 = 16.
  // Fourteen characters then cover bytes 16-20, the five that read 02 in a good boot.
  EXPECT_EQ(dump_line(run.memory, "ram 0260:").substr(58, 14), "12 12 12 12 12");
  EXPECT_EQ(count_of(run.ring, "fds.crc bad"), 5u);
}

TEST(FdsBoot, WriteProtectionKeepsTheDisk) {
  const BootRun run = boot(kDisk, {"--fds-write-protect"});
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  // The summary must report zero written bytes, and the ring must show no block write attempt.
  EXPECT_NE(run.result.out.find(", 0 disk bytes written"), std::string::npos) << run.result.out;
  EXPECT_EQ(count_of(run.ring, "fds.wblock"), 0u);
}

TEST(FdsBoot, EmptyDriveAtPowerOn) {
  // "none" starts with the drive empty. Side -1 is how the exit report shows no side inserted.
  const BootRun run = boot(kDisk, {"--fds-boot-disk", "none"});
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  EXPECT_NE(run.result.out.find("drive empty"), std::string::npos);
  EXPECT_NE(run.result.out.find("fds: side -1 in the drive at exit"), std::string::npos);
  EXPECT_NE(run.ring.find("fds.side ejected (power-on)"), std::string::npos);
}

// Frequency of the loudest tone in the samples (Goertzel over a range of candidates, 0.5 Hz apart).
double strongest_frequency(const std::vector<i16>& samples, int rate, double from, double to) {
  // best_power starts at -1, so the first candidate is always taken. best stays 0 only when from
  // exceeds to.
  double best = 0, best_power = -1;
  // A 300-600 Hz scan at 0.5 Hz steps is 601 candidates, each a full pass over the samples.
  for (double f = from; f <= to; f += 0.5) {
    // The Goertzel coefficient 2cos(2πf/rate) gives, after the recurrence, the power at f from the
    // final two states.
    const double coefficient = 2 * std::cos(2 * M_PI * f / rate);
    double s1 = 0, s2 = 0;
    for (i16 x : samples) {
      const double s0 = x + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    if (power > best_power) best_power = power, best = f;
  }
  return best;
}

TEST(FdsBoot, ProgramPlaysItsToneAt440Hz) {
  const std::string wav = temp_path("fds_tone.wav");
  const CliResult result = run_cli({kDisk, "--fds-bios", kBios, "--frames", "120", "--wav-out", wav});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("audio: 48000 Hz, famicom output stage (the board's default)"), std::string::npos);
  const std::vector<u8> bytes = read_bytes(wav);
  // The file must hold more than a 44-byte header plus one second of 16-bit samples at 48000 Hz,
  // i.e. 96000 bytes.
  ASSERT_GT(bytes.size(), 44u + 2 * 48000);
  std::vector<i16> last_second(48000);
  // The last second is taken from the end of the file, so the header's exact size does not matter.
  std::memcpy(last_second.data(), bytes.data() + bytes.size() - 2 * 48000, 2 * 48000);
  i16 peak = 0;
  for (i16 x : last_second) peak = std::max<i16>(peak, i16(std::abs(x)));
  EXPECT_GT(peak, 2000);  // audible
  // With candidates 0.5 Hz apart, the 1.0 tolerance allows two grid steps either side of 440.
  EXPECT_NEAR(strongest_frequency(last_second, 48000, 300, 600), 440.0, 1.0);
}

TEST(FdsBoot, SaveStateInTheMiddleOfALoadContinuesTheSame) {
  const std::string state = temp_path("fds.state");
  const std::string whole = temp_path("fds_whole.hash");
  const std::string resumed = temp_path("fds_resumed.hash");
  // The first run saves a state at frame 20 and hashes all 40 frames.
  CliResult result =
      run_cli({kDisk, "--fds-bios", kBios, "--frames", "40", "--save-state", "20:" + state, "--hash-out", whole});
  ASSERT_EQ(result.code, 0) << result.err;
  // The second run starts from that state and hashes only the frames after it.
  result = run_cli({kDisk, "--fds-bios", kBios, "--frames", "40", "--load-state", state, "--hash-out", resumed});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string all = read_text_file(whole);
  const std::string tail = read_text_file(resumed);
  ASSERT_FALSE(tail.empty());
  // The resumed hashes must equal the full run's lines from frame 21 on. The +1 skips the newline
  // before "21 ".
  EXPECT_EQ(all.substr(all.find("\n21 ") + 1), tail);
  // Another profile is another drive: its states are not taken.
  result = run_cli({kDisk, "--fds-bios", kBios, "--fds-profile", "hardware", "--frames", "1", "--load-state", state});
  // Exit code 2 is a refusal: the state records the disk options, and another profile fails the
  // match.
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "--load-state " + state + ": save state of another disk image or FDS options\n");
}

TEST(FdsBoot, StateTextAndFrameLogCarryTheAdapter) {
  const std::string text = temp_path("fds_state.txt");
  const std::string log = temp_path("fds_frames.log");
  const CliResult result = run_cli(
      {kDisk, "--fds-bios", kBios, "--frames", "1", "--state-frame", "0", "--state-out", text, "--frame-log", log});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string state = read_text_file(text);
  for (const char* line : {"\nfds.disk_regs 01\n", "\nfds.side 0\n", "\nfds.sound.master_speed E8\n", "\nfds.wave "})
    EXPECT_NE(state.find(line), std::string::npos) << line;
  const std::vector<u8> frames = read_bytes(log);
  ASSERT_GE(frames.size(), 12u + 36u);
  // Byte 44 of the frame log must be 171, the disk sound block's size.
  EXPECT_EQ(frames[12 + 32], 171);  // the disk sound block's size
}

TEST(FdsStart, Refusals) {
  const std::string bad_bios = temp_path("bad_bios.rom");
  std::vector<u8> bios = read_bytes(kBios);
  // Flipping one bit keeps the size at 8192 bytes but fails the BIOS check.
  bios[0] ^= 1;
  write_file(bad_bios, bios);
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the start of standard error
  };
  // Each expected text is compared as a prefix of standard error, so longer messages still match.
  // Every case must exit with code 2.
  const Case cases[] = {
      {{kDisk, "--frames", "1"}, kDisk + " needs the Famicom Disk System BIOS, and none is selected.\n"},
      {{kDisk, "--frames", "1", "--fds-bios", temp_path("missing.rom")},
       "Cannot read the FDS BIOS " + temp_path("missing.rom") + " (--fds-bios).\n"},
      {{kDisk, "--frames", "1", "--fds-bios", bad_bios}, bad_bios + " (--fds-bios) is not the FDS BIOS: 8192 bytes"},
      {{kDisk, "--frames", "1", "--fds-bios", kBios, "--acccoin"}, "--acccoin/--spam need a cartridge\n"},
      {{kDisk, "--frames", "1", "--fds-bios", kBios, "--region", "pal"}, "PAL timing is not supported for FDS\n"},
      {{kDisk, "--frames", "1", "--fds-bios", kBios, "--save-file", kDisk},
       kDisk + " is the disk image; saves never write the image\n"},
      {{kDisk, "--frames", "1", "--fds-bios", kBios, "--save-file", kBios}, kBios + " is the FDS BIOS"},
      {{rom("fds_test_disk.qd"), "--frames", "1", "--fds-bios", kBios, "--fds-export-ips", temp_path("q.ips")},
       "--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n"},
      {{kDisk, "--frames", "1", "--fds-bios", kBios, "--fds-hle", "auto-swap,warp"},
       "--fds-hle: unknown word at 'warp' (auto-swap, fast-load, all, off)\n"},
      {{rom("fds_hostile/zero_sides.fds"), "--frames", "1", "--fds-bios", kBios},
       "cannot load disk image " + rom("fds_hostile/zero_sides.fds") + "\n"},
  };
  for (const Case& c : cases) {
    const CliResult result = run_cli(c.args);
    EXPECT_EQ(result.code, 2) << c.error;
    EXPECT_EQ(result.err.substr(0, c.error.size()), c.error);
  }
}

TEST(FdsStart, DiskOptionsNeedADisk) {
  const std::string cartridge = temp_path("nrom.nes");
  // A plain cartridge image, so every disk-only option has no disk to apply to.
  write_file(cartridge, make_ines_image(0, 1, 1));
  const std::vector<std::vector<std::string>> options = {
      {"--fds-bios", kBios},
      {"--fds-boot-disk", "1A"},
      {"--fds-profile", "hardware"},
      {"--fds-crc", "mesen"},
      {"--fds-crc-check"},
      {"--fds-write-protect"},
      {"--fds-write-at", "head"},
      {"--fds-event", "10:eject"},
      {"--fds-import-ips", temp_path("a.ips")},
      {"--fds-export-ips", temp_path("b.ips")},
      {"--fds-hle", "all"},
  };
  for (const std::vector<std::string>& option : options) {
    std::vector<std::string> args = {cartridge, "--frames", "0"};
    args.insert(args.end(), option.begin(), option.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << option[0];
    // Unlike the refusals above, this message is compared in full.
    EXPECT_EQ(result.err, option[0] + " applies to disk images only\n");
  }
}

TEST(FdsStart, HostileImagesNeverCrash) {
  // Every file in the hostile folder runs under two profiles. Exit code 0 or 2 is accepted, but no
  // signal.
  for (const auto& entry : std::filesystem::directory_iterator(rom("fds_hostile"))) {
    for (const char* profile : {"mesen", "hardware"}) {
      const CliResult result =
          run_cli({entry.path().string(), "--fds-bios", kBios, "--fds-profile", profile, "--frames", "3"});
      EXPECT_EQ(result.signal, 0) << entry.path();
      EXPECT_TRUE(result.code == 0 || result.code == 2) << entry.path() << result.err;
    }
  }
}

// A capture of a disk run shows the drive's status toast while the disk key shows it, as the window
// would; before the press and on a run without it the captures are the same.
TEST(FdsCapture, TheDiskKeysToastIsDrawnIntoPresentationCaptures) {
  const std::string script = temp_path("disk_key.txt");
  write_file(script, [] {
    // The input script presses the disk key at frame 100.
    const std::string text = "100 DISK_ACTION\n";
    return std::vector<u8>(text.begin(), text.end());
  }());
  const std::string pressed = temp_path("pressed.png"), plain = temp_path("plain.png");
  const std::vector<std::string> common = {kDisk, "--fds-bios", kBios, "--frames", "103", "--present-every", "1"};
  std::vector<std::string> with_key = common, without_key = common;
  with_key.insert(with_key.end(), {"--input", script, "--present-out", pressed});
  without_key.insert(without_key.end(), {"--present-out", plain});
  ASSERT_EQ(run_cli(with_key).code, 0);
  ASSERT_EQ(run_cli(without_key).code, 0);
  const auto capture = [](const std::string& path, long frame) { return read_bytes(numbered_path(path, frame)); };
  // Frame 90 comes before the press, so both captures must match byte for byte. Frame 101, just
  // after it, must differ.
  EXPECT_EQ(capture(pressed, 90), capture(plain, 90));
  EXPECT_NE(capture(pressed, 101), capture(plain, 101)) << "no toast after the disk key";
}

}  // namespace
}  // namespace tw
