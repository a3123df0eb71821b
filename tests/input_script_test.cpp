// Input scripts: button names, ports, releases, comments, disk commands and how events apply over frames.
#include <gtest/gtest.h>

#include <string>

#include "apu/apu.h"
#include "fds/side_name.h"
#include "run/disk_schedule.h"
#include "run/input_script.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

struct LoadResult {
  bool ok;
  std::string out, err;
};

// Writes the text to a temporary file and loads it, capturing what the load prints so tests can
// compare both streams exactly.
LoadResult load_script(const std::string& name, const std::string& text, InputScript& script) {
  const std::string path = temp_path(name);
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  // Clears the process-wide disk schedule before each load so that a test's checks of
  // disk_schedule see only the events from this script.
  disk_schedule.clear();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = load_input_script(path.c_str(), script);
  const std::string out = testing::internal::GetCapturedStdout();
  return {ok, out, testing::internal::GetCapturedStderr()};
}

// One script line for frame 120 and the bytes both ports should hold once it applies.
struct PadCase {
  std::string line;  // after the frame number
  u8 port0, port1;   // after frame 120; frame 0 set port 0 to Right and port 1 to Left
};

// The expected bytes show the bit of each name: A 0x80, B 0x40, Select 0x20, Start 0x10, Up 0x08,
// Down 0x04, Left 0x02, Right 0x01. Names are case-insensitive, separated by '+', spaces or tabs,
// and a port prefix picks the byte. "-" clears the byte, and TURBO adds no bit.
TEST(InputScript, ButtonNamesAndPortsSetTheirByte) {
  const PadCase cases[] = {
      {"1:A+B", 0xC0, 0x02},
      {"a b", 0xC0, 0x02},
      {"\tSelect\t+ start", 0x30, 0x02},
      {"UP+down+Left+RIGHT", 0x0F, 0x02},
      {"A+TURBO", 0x80, 0x02},
      {"-", 0x00, 0x02},
      {"5:START", 0x00, 0x02},
      {"2:START", 0x01, 0x10},
      {"2:a+b+select+start+up+down+left+right", 0x01, 0xFF},
  };
  // Each case starts from a fresh script so that one case's events cannot carry into the next.
  for (const PadCase& c : cases) {
    InputScript script;
    ASSERT_TRUE(load_script("pads.txt", "0 1:RIGHT\n0 2:LEFT\n120 " + c.line + "\n", script).ok) << c.line;
    // At frame 119 only the frame 0 events have applied, so port 0 still holds Right (0x01) before
    // the line under test.
    input_for_frame(script, 119);
    EXPECT_EQ(apu.buttons[0], 0x01) << c.line;
    input_for_frame(script, 120);
    EXPECT_EQ(apu.buttons[0], c.port0) << c.line;
    EXPECT_EQ(apu.buttons[1], c.port1) << c.line;
  }
}

// Comment lines, blank and whitespace-only lines, and lines that start with no number are skipped
// rather than refused. Leading spaces and a CRLF ending are accepted, so three steps are counted.
TEST(InputScript, EventsStayInForceUntilTheNextOneForTheirPort) {
  InputScript script;
  const LoadResult r = load_script("hold.txt",
                                   "# a comment\n"
                                   "\n"
                                   "   \t\n"
                                   "no number here\n"
                                   "  120 A+B\r\n"
                                   "125 4:START\n"
                                   "130 -\n",
                                   script);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.out, "input: 3 steps, 0 disk events from " + temp_path("hold.txt") + "\n");
  // Each event's byte holds from its frame until the next event for the same port. Frame 125's
  // event is for port 4, so port 0 keeps 0xC0 through frame 129.
  const struct {
    long frame;
    u8 port0;
  } frames[] = {{0, 0}, {119, 0}, {120, 0xC0}, {129, 0xC0}, {130, 0}, {500, 0}};
  for (const auto& f : frames) {
    input_for_frame(script, f.frame);
    EXPECT_EQ(apu.buttons[0], f.port0) << f.frame;
  }
  // Port 4 has no APU byte, but the script still keeps it at index 3 of pads.
  EXPECT_EQ(script.pads[3], 0x10);
}

// Jumping straight to frame 25 applies frames 10 and 20 in turn, so B (0x40) replaces A. Frame
// 30's event for port 2 is not yet due.
TEST(InputScript, AFrameSkippedOverStillAppliesItsEventsInOrder) {
  InputScript script;
  ASSERT_TRUE(load_script("jump.txt", "10 A\n20 B\n30 2:UP\n", script).ok);
  input_for_frame(script, 25);
  EXPECT_EQ(apu.buttons[0], 0x40);
  EXPECT_EQ(apu.buttons[1], 0);
}

TEST(InputScript, SkippedEarlierEventsAreNeverApplied) {
  InputScript script;
  ASSERT_TRUE(load_script("skip.txt", "100 A\n120 2:B\n", script).ok);
  // Drops the frame 100 event, so port 0 stays 0 even though frame 120 lies past it.
  script.skip_before(120);
  input_for_frame(script, 120);
  EXPECT_EQ(apu.buttons[0], 0);
  EXPECT_EQ(apu.buttons[1], 0x40);
}

TEST(InputScript, DiskCommandsAreScheduledAndCounted) {
  disk_schedule.clear();
  InputScript script;
  const LoadResult r = load_script("disk.txt", "10 A\n30 DISK_EJECT\n40 DISK_SELECT 1B\n", script);
  ASSERT_TRUE(r.ok) << r.err;
  // Disk commands are counted apart from button steps, so the three lines give one step and two
  // disk events.
  EXPECT_EQ(r.out, "input: 1 steps, 2 disk events from " + temp_path("disk.txt") + "\n");
  ASSERT_EQ(disk_schedule.size(), 2u);
  EXPECT_EQ(disk_schedule[1].kind, DiskEventKind::select);
  // The side "1B" in the script is stored as side 1.
  EXPECT_EQ(disk_schedule[1].side, 1);
  // Empties the global schedule again so that later tests start with no leftover disk events.
  disk_schedule.clear();
}

// The schedule is sorted by frame, and commands given for the same frame keep the order of their
// calls. Commands that take no side store -1.
TEST(InputScript, DiskCommandsOfEqualFramesKeepTheirOrder) {
  disk_schedule.clear();
  ASSERT_TRUE(schedule_disk_command(30, "DISK_EJECT", ""));
  ASSERT_TRUE(schedule_disk_command(10, "DISK_INSERT", "1"));
  ASSERT_TRUE(schedule_disk_command(10, "DISK_ACTION", ""));
  ASSERT_TRUE(schedule_disk_command(40, "DISK_SELECT", "1B"));
  ASSERT_EQ(disk_schedule.size(), 4u);
  const DiskEventRequest want[] = {{10, DiskEventKind::insert, parse_side_name("1")},
                                   {10, DiskEventKind::action, -1},
                                   {30, DiskEventKind::eject, -1},
                                   {40, DiskEventKind::select, parse_side_name("1B")}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(disk_schedule[i].frame, want[i].frame) << i;
    EXPECT_EQ(disk_schedule[i].kind, want[i].kind) << i;
    EXPECT_EQ(disk_schedule[i].side, want[i].side) << i;
  }
}

TEST(InputScript, RejectedDiskCommandsFailTheLoad) {
  // An unknown command, a side given to commands that take none, a missing side, an unknown side
  // name, and an argument given to DISK_ACTION. Each one refuses the whole load, and no summary
  // line is printed.
  for (const std::string command : {"DISK_FLIP", "DISK_EJECT 1A", "DISK_SELECT", "DISK_INSERT 1C", "DISK_ACTION A"}) {
    InputScript script;
    const LoadResult r = load_script("bad-disk.txt", "5 A\n7 " + command + "\n", script);
    EXPECT_FALSE(r.ok) << command;
    EXPECT_EQ(r.err, temp_path("bad-disk.txt") + ": bad disk command: " + command + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(InputScript, UnreadableFileFailsTheLoad) {
  InputScript script;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load_input_script("/nonexistent/script.txt", script));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read /nonexistent/script.txt\n");
}

// Each bad line names the file and the line; nothing of the script is taken.
TEST(InputScript, LinesThatWouldBeMisreadAreRefused) {
  // Reasons start with the line number. 4294967306 is 2^32 + 10, which would read as frame 10 if
  // truncated to 32 bits, so it must be refused by range. The out-of-order line is number 4
  // because the comment line still counts.
  const struct {
    std::string text;
    std::string reason;  // after "path:"
  } cases[] = {
      {"5 A\n10 A" + std::string(300, ' ') + "B\n20 2:START\n", "2: line longer than 255 characters"},
      {"5 A\n10 B" + std::string(1, '\0') + "x\n20 START\n", "2: NUL byte in line"},
      {"4294967306 START\n", "1: frame 4294967306 is outside 0..2147483647"},
      {"2147483648 START\n", "1: frame 2147483648 is outside 0..2147483647"},
      {"99999999999999999999999 START\n", "1: frame 99999999999999999999999 is outside 0..2147483647"},
      {"-1 START\n", "1: frame -1 is outside 0..2147483647"},
      {"10 A\n# fine\n20 B\n15 -\n", "4: frame 15 comes after frame 20"},
  };
  for (const auto& c : cases) {
    InputScript script;
    const LoadResult r = load_script("bad.txt", c.text, script);
    EXPECT_FALSE(r.ok) << c.reason;
    EXPECT_EQ(r.err, temp_path("bad.txt") + ":" + c.reason + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(InputScript, TheLargestFrameAndALastLineWithoutItsEndAreTaken) {
  InputScript script;
  // 2147483647 is the largest frame the range allows, and the last line has no newline yet is
  // still read.
  const LoadResult r = load_script("edge.txt", "0 A\n2147483647 B", script);
  ASSERT_TRUE(r.ok) << r.err;
  ASSERT_EQ(script.events.size(), 2u);
  EXPECT_EQ(script.events[1].frame, 2147483647);
  EXPECT_EQ(script.events[1].buttons, 0x40);
}

}  // namespace
}  // namespace tw::test
