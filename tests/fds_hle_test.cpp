// The high-level disk layer and the disk actions through the real command line: our BIOS's disk-ID
// check, called by a program that asks for side B, with auto-swap on and off; scheduled disk events
// from the command line and from scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/test_support.h"

namespace tw {
namespace {

using namespace tw::test;

// Runs the emulator's command line against a test BIOS and disk images, then checks what the disk
// layer prints, what it logs in its event ring and what it leaves in RAM. run_disk builds the
// argument list, has memory dumped on the last frame and the ring written to temp files, and
// returns all three; dump_line, ring_frame and side_b_marks pick single fields out of those dumps.
// The tests cover auto-swap on and off, how command line, environment and defaults rank against
// each other, fast-load pacing, scheduled disk events from flags and scripts, and a pending swap
// carried through a save state. The TARNOWICK_FDS_HLE and TARNOWICK_CYC_RING_DUMP variables are
// set only around the runs that need them and unset afterwards.
std::string rom(const std::string& name) { return std::string(TARNOWICK_ROM_DIR) + "/" + name; }
const std::string kBios = rom("fds_test_bios.rom");
const std::string kSwapDisk = rom("fds_test_swap.fds");
const std::string kDisk = rom("fds_test_disk.fds");

struct DiskRun {
  CliResult result;
  std::string memory;
  std::string ring;
};

// The memory dump is asked for at frame frames - 1, e.g. 159 for a 160-frame run. Extra flags go
// after the fixed ones. Both files are read only after run_cli has returned, so they hold the
// whole run.
DiskRun run_disk(const std::string& image, long frames, std::vector<std::string> extra) {
  const std::string mem = temp_path("hle_mem.txt");
  const std::string ring = temp_path("hle_ring.txt");
  std::vector<std::string> args = {image,
                                   "--fds-bios",
                                   kBios,
                                   "--frames",
                                   std::to_string(frames),
                                   "--mem-frame",
                                   std::to_string(frames - 1),
                                   "--mem-out",
                                   mem,
                                   "--ring-out",
                                   ring};
  args.insert(args.end(), extra.begin(), extra.end());
  DiskRun run{run_cli(args), "", ""};
  run.memory = read_text_file(mem);
  run.ring = read_text_file(ring);
  return run;
}

// Searching for "\n" + prefix makes a match start at the beginning of a line, never in the middle
// of one, so a dump's very first line cannot match. When the matched line is the last one and has
// no newline, find returns npos and substr keeps the rest of the text. A missing prefix gives "".
std::string dump_line(const std::string& dump, const std::string& prefix) {
  const size_t at = dump.find("\n" + prefix);
  return at == std::string::npos ? "" : dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

// The frame of the first ring record whose text contains `what`, -1 when none.
long ring_frame(const std::string& ring, const std::string& what) {
  // Moves back to the start of the line holding the match; for a match on the first line rfind
  // gives npos, and npos + 1 wraps to 0. The two leading numbers are read as record index, then
  // frame.
  const size_t at = ring.find(what);
  if (at == std::string::npos) return -1;
  const size_t line = ring.rfind('\n', at) + 1;
  std::istringstream fields(ring.substr(line, at - line));
  long index = 0, frame = -1;
  fields >> index >> frame;
  return frame;
}

// The byte the program's RAM holds: $0303 'B' once side B was found, $02BF $42 from the BIOS.
std::string side_b_marks(const std::string& memory) {
  // Each dump line starts with the 10 characters "ram XXXX: " and gives 3 characters per byte. So
  // substr(10, 11) is bytes $0300 to $0303, e.g. "54 57 21 42", and 10 + 31 * 3 is the column of
  // byte 31 of the $02A0 line, which is $02BF. The result reads "b0 b1 b2 b3 / bf".
  return dump_line(memory, "ram 0300:").substr(10, 11) + " / " + dump_line(memory, "ram 02A0:").substr(10 + 31 * 3, 2);
}

TEST(FdsHle, AProgramAskingForSideBGetsItWithAutoSwapAndWaitsWithout) {
  const DiskRun on = run_disk(kSwapDisk, 160, {"--fds-hle", "auto-swap"});
  ASSERT_EQ(on.result.code, 0) << on.result.err;
  EXPECT_NE(on.result.out.find("fds hle: auto-swap on (cli), fast-load off (default)\n"), std::string::npos);
  // Both marks of side B must be present: $0303 holds $42 and the BIOS byte $02BF holds $42.
  EXPECT_EQ(side_b_marks(on.memory), "54 57 21 42 / 42");
  EXPECT_NE(on.result.out.find("fds: side 1 in the drive at exit"), std::string::npos) << on.result.out;
  EXPECT_NE(on.result.out.find("fds hle: HLE SWAP; 2 disk-ID requests seen, 1 auto swap, 0 disk bumps, 1 load span,"),
            std::string::npos)
      << on.result.out;
  // Side A out at the end of the request's frame, side B in three frames later.
  const long request = ring_frame(on.ring, "fds.hle swap side=1 matches=2");
  ASSERT_GE(request, 0) << on.ring;
  EXPECT_EQ(ring_frame(on.ring, "fds.side ejected (hle)"), request);
  EXPECT_EQ(ring_frame(on.ring, "fds.side side 1 inserted (hle)"), request + 3);
  EXPECT_NE(on.ring.find("fds.idbytes id=00 54 57 4B 20 00 01 FF FF FF"), std::string::npos);

  // The second run passes no HLE flag, so the layer stays off and the program is left waiting on
  // side A.
  const DiskRun off = run_disk(kSwapDisk, 160, {});
  ASSERT_EQ(off.result.code, 0) << off.result.err;
  EXPECT_EQ(off.result.out.find("fds hle: auto-swap"), std::string::npos) << "no source set an axis";
  // In "54 57 21 XX / YY", substr(9) is "XX / YY" and substr(14) is "YY". The program started the
  // same way, found no side B, and the BIOS byte stayed 00.
  EXPECT_EQ(side_b_marks(off.memory).substr(0, 8), "54 57 21");
  EXPECT_NE(side_b_marks(off.memory).substr(9), "42 / 42");
  EXPECT_EQ(side_b_marks(off.memory).substr(14), "00");
  EXPECT_NE(off.result.out.find("fds: side 0 in the drive at exit"), std::string::npos);
  EXPECT_NE(off.result.out.find("fds hle: HLE OFF; 1 disk-ID request seen, 0 auto swaps,"), std::string::npos);
}

TEST(FdsHle, SourcesRankAndRefusalsAreNamed) {
  // The same BIOS whose companion file gives its CRC but no disk-ID anchor.
  const std::string plain_bios = temp_path("plain_bios.rom");
  // The companion file is looked up by name next to the BIOS, so plain_bios.rom gets its own
  // plain_bios.toml. It is cut just before "# its call", which keeps the CRC and drops the anchor.
  // If the marker were absent, find would return npos and the whole file would be kept, and the
  // refusal case would then fail.
  const std::string bios_text = read_text_file(kBios);
  write_file(plain_bios, std::vector<u8>(bios_text.begin(), bios_text.end()));
  const std::string toml = read_text_file(rom("fds_test_bios.toml"));
  const std::string crc_only = toml.substr(0, toml.find("# its call"));
  write_file(temp_path("plain_bios.toml"), std::vector<u8>(crc_only.begin(), crc_only.end()));
  struct Case {
    std::string image;
    std::string bios;
    std::vector<std::string> args;
    const char* env;  // TARNOWICK_FDS_HLE, null for unset
    std::string line;
  };
  // Each axis takes the highest source that names it. "off" on the command line sets both axes and
  // overrides env "all". "no-fast-load" sets only fast-load, so auto-swap still comes from env
  // "ALL", which shows env words are matched without regard to case. Env "fast_load" is accepted
  // with an underscore. A refusal is reported in the line but still exits 0.
  const Case cases[] = {
      {kSwapDisk, kBios, {"--fds-hle", "off"}, "all", "fds hle: auto-swap off (cli), fast-load off (cli)\n"},
      {kSwapDisk, kBios, {"--fds-hle", "no-fast-load"}, "ALL", "fds hle: auto-swap on (env), fast-load off (cli)\n"},
      {kSwapDisk, kBios, {}, "fast_load", "fds hle: auto-swap off (default), fast-load on (env)\n"},
      {kDisk,
       plain_bios,
       {"--fds-hle", "auto-swap"},
       nullptr,
       "fds hle: auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS, fast-load off (default)\n"},
  };
  for (const Case& c : cases) {
    // The last case unsets the variable, so the loop leaves it unset.
    if (c.env)
      setenv("TARNOWICK_FDS_HLE", c.env, 1);
    else
      unsetenv("TARNOWICK_FDS_HLE");
    std::vector<std::string> args = {c.image, "--fds-bios", c.bios, "--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 0) << c.line << result.err;
    EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
  }
  // An unknown env word is a hard error, exit code 2, and the message lists the accepted words.
  setenv("TARNOWICK_FDS_HLE", "swap", 1);
  const CliResult bad = run_cli({kDisk, "--fds-bios", kBios, "--frames", "1"});
  unsetenv("TARNOWICK_FDS_HLE");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "TARNOWICK_FDS_HLE: unknown word at 'swap' (auto-swap, fast-load, all, off)\n");
}

// Loading frames under fast-load are the ones the paced loop leaves unpaced: the load span is
// recorded as a fast one, and the summary still calls the run paced. (No wall-clock comparison:
// a loaded machine would make it flaky.)
TEST(FdsHle, FastLoadFramesRunUnpacedUnderRealtime) {
  const std::string ring = temp_path("fast_load_ring.txt");
  // The ring dump path reaches this run only through the environment.
  setenv("TARNOWICK_CYC_RING_DUMP", ring.c_str(), 1);
  const CliResult result =
      run_cli({kSwapDisk, "--fds-bios", kBios, "--frames", "150", "--realtime", "--fds-hle", "all"});
  unsetenv("TARNOWICK_CYC_RING_DUMP");
  ASSERT_EQ(result.code, 0) << result.err;
  const size_t at = result.out.find("fds hle: HLE SWAP FAST;");
  ASSERT_NE(at, std::string::npos) << result.out;
  long load_frames = 0;
  // Starts at "load span" inside the summary line found above, so a "load span" that appears
  // earlier in the output is not picked up.
  const std::string line = result.out.substr(result.out.find("load span", at));
  ASSERT_EQ(std::sscanf(line.c_str(), "load span, %ld load frames", &load_frames), 1) << line;
  EXPECT_GT(load_frames, 50);
  EXPECT_NE(line.find("(paced)"), std::string::npos) << line;
  const std::string dump = read_text_file(ring);
  // The span must start at frame 0 and consist only of load frames, all run fast.
  EXPECT_NE(dump.find("fds.span first=0 frames=" + std::to_string(load_frames) +
                      " load_frames=" + std::to_string(load_frames) + " fast\n"),
            std::string::npos)
      << dump.substr(0, 600);
}

TEST(FdsDiskEvents, ScheduledEventsPrintWhatTheyDid) {
  const std::string script = temp_path("disk_script.txt");
  // The script holds four disk events and no input steps, as the summary line at 172 confirms.
  write_file(script, [] {
    const std::string text = "5 DISK_SELECT 1\n7 DISK_SELECT 1\n8 DISK_INSERT\n9 DISK_INSERT\n";
    return std::vector<u8>(text.begin(), text.end());
  }());
  const CliResult result = run_cli({kDisk, "--fds-bios", kBios, "--frames", "12", "--input", script, "--fds-event",
                                    "6:eject", "--fds-event", "6:eject", "--fds-event", "10:insert=1B"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("input: 0 steps, 4 disk events from " + script + "\n"), std::string::npos);
  // At f=5 side 0 is still in, so the select is refused. At f=6 the two flag ejects meet a full
  // drive and then an empty one. The select at f=7 then succeeds and f=8 inserts side 1. f=9 and
  // the flag's "1B" at f=10 are refused because side 1 is already in.
  const char* const lines[] = {
      "[cyc disk] f=5 select side 1 (refused: drive not empty or no such side)\n",
      "[cyc disk] f=6 eject\n",
      "[cyc disk] f=6 eject (drive already empty)\n",
      "[cyc disk] f=7 select side 1\n",
      "[cyc disk] f=8 insert side 1\n",
      "[cyc disk] f=9 insert side 1 (refused: drive not empty or no such side)\n",
      "[cyc disk] f=10 insert side 1 (refused: drive not empty or no such side)\n",
  };
  // Each search starts where the previous line was found, so the lines must come out in this
  // order.
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = result.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << result.out;
    if (found != std::string::npos) at = found;
  }
}

TEST(FdsDiskEvents, ADiskActionPeeksThenSwapsToTheNextSide) {
  const std::string script = temp_path("action_script.txt");
  write_file(script, [] {
    const std::string text = "60 DISK_ACTION\n70 DISK_ACTION\n";
    return std::vector<u8>(text.begin(), text.end());
  }());
  const CliResult result = run_cli({kDisk, "--fds-bios", kBios, "--frames", "110", "--input", script});
  ASSERT_EQ(result.code, 0) << result.err;
  // With side 0 in, the first action only peeks and sets no target. The second ejects side 0,
  // targets the next side and puts it in 30 frames later at f=100, inside the 110-frame run.
  const char* const lines[] = {
      "[cyc disk] f=60 disk action: peek (side 0, target -1)\n",
      "[cyc disk] f=70 eject side 0 (disk action)\n",
      "[cyc disk] f=70 disk action: swap (side -1, target 1)\n",
      "[cyc disk] f=100 insert side 1 (disk action)\n",
  };
  for (const char* line : lines) EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  EXPECT_NE(result.out.find("fds: side 1 in the drive at exit"), std::string::npos);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A state saved while a swap waits for its insert carries the layer with it: the run it continues
// puts side B in at the same frame.
TEST(FdsHle, ASwapInProgressTravelsInASaveState) {
  const std::string state = temp_path("swap.state");
  // The state is saved at frame 25 of a 26-frame run, while the swap's insert is still pending.
  const CliResult saved = run_cli(
      {kSwapDisk, "--fds-bios", kBios, "--frames", "26", "--fds-hle", "auto-swap", "--save-state", "25:" + state});
  ASSERT_EQ(saved.code, 0) << saved.err;
  // The loaded run needs --fds-hle auto-swap again. The test expects side B to go in at frame 27
  // and the same RAM marks as the uninterrupted auto-swap run.
  const DiskRun loaded = run_disk(kSwapDisk, 160, {"--fds-hle", "auto-swap", "--load-state", state});
  ASSERT_EQ(loaded.result.code, 0) << loaded.result.err;
  EXPECT_EQ(ring_frame(loaded.ring, "fds.side side 1 inserted (hle)"), 27) << loaded.ring.substr(0, 2000);
  EXPECT_EQ(side_b_marks(loaded.memory), "54 57 21 42 / 42");
}

}  // namespace
}  // namespace tw
