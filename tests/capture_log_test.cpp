// The capture log: variants and snapshots of RAM code run on the interpreter, merging of the old file,
// and what happens to log files that cannot be read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>

#include "base/event_ring.h"
#include "native/capture_log.h"
#include "native/miss_log.h"
#include "native/ram_views.h"
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

// The three comment lines that begin every log this code writes. The tests check that a written
// log starts with them, and they put them in front of the old files they build so the merge reads
// those files as logs. A file whose first line differs is refused, as
// AFileThatIsNotALogIsNeverReplaced shows.
const char* const kHeader =
    "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n"
    "# Written by cyc_interp --capture-log (merged across runs); game.toml [game] cycle_capture_file.\n"
    "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE IMAGE COUNT\n";

class CaptureLogTest : public BusMachineTest {
 protected:
  // Each test starts from the powered-on machine of BusMachineTest with the views reset and a
  // fresh capture running. That is why the counts in each test start at zero.
  void SetUp() override {
    BusMachineTest::SetUp();
    reset_views(nullptr, 0);
    start_capture();
  }

  // Writes the bytes into RAM through place, so the address wraps at 2 KiB, and then reports one
  // interpreter execution at pc.
  static void run_at(u16 pc, std::initializer_list<u8> bytes) {
    place(pc, bytes);
    note_ram_instruction(pc);
  }

  // write_capture_log returns the number of instruction variants it wrote, or -1 when it refuses
  // or fails. That number goes to *variants when asked for, and the file's text is returned.
  static std::string write_log(const std::string& name, long* variants = nullptr) {
    const std::string path = temp_path(name);
    const long written = write_capture_log(path.c_str());
    if (variants) *variants = written;
    return read_text_file(path);
  }

  // Each record of a log without its count, with the count; a "data" line belongs to its "code" line.
  static std::map<std::string, u64> records(const std::string& text) {
    // The count is left out of each key, so logs written twice can be compared record by record.
    // For example "insn 0300 A901 5" becomes key "insn 0300 A901" with value 5.
    std::map<std::string, u64> out;
    std::istringstream in(text);
    std::string line, code_key;
    while (std::getline(in, line)) {
      // A data line adds its hex to the key of the code line before it. Two snapshots of one chunk
      // that share a hash and PC list but differ in data then stay separate entries.
      if (line.rfind("data ", 0) == 0) {
        out[code_key + " " + line] = out[code_key];
        out.erase(code_key);
        continue;
      }
      std::istringstream fields(line);
      std::string kind, a, b, c, d;
      // Missing fields stay empty. Header lines begin with "#", match no kind, and are skipped.
      fields >> kind >> a >> b >> c >> d;
      if (kind == "insn") out[kind + " " + a + " " + b] = std::stoull(c);
      if (kind == "volatile") out[kind + " " + a + " " + b + " " + c] = std::stoull(d);
      // The code line's key is its kind, chunk address, hash and PC list (fifth field), with the
      // count from the fourth field. It is kept in code_key for the data line that follows.
      if (kind == "code") out[code_key = kind + " " + a + " " + b + " " + d] = std::stoull(c);
    }
    return out;
  }
};

TEST_F(CaptureLogTest, RamInstructionsAreCapturedExceptInTheStackPageAndMirrors) {
  // These two bytes appear at the end of the $0400 chunk's snapshot, because its two bytes past
  // $07FF wrap to $0800-$0801, which mirror $0000-$0001.
  hw.ram[0] = 0xC3;
  hw.ram[1] = 0x5A;
  run_at(0x0300, {0xA9, 0x01});
  run_at(0x07FF, {0x60});
  run_at(0x0180, {0xEA});  // stack page: counted, not captured
  // place masks $0B00 to $0300, so a NOP lands there. The note is counted (4 in total) but gives
  // no insn record.
  run_at(0x0B00, {0xEA});  // a mirror of $0300
  EXPECT_EQ(ram_instruction_count(), 4u);
  EXPECT_EQ(ring_total(kRingRamInterp), 4u);
  long variants = 0;
  const std::string text = write_log("capture-basic.log", &variants);
  // Only $0300 and $07FF give variants. The stack page and the mirror are counted in the ring but
  // not logged.
  EXPECT_EQ(variants, 2);
  EXPECT_EQ(text.rfind(kHeader, 0), 0u) << text;
  EXPECT_NE(text.find("\ninsn 0300 A901 1\ninsn 07FF 60 1\ncode 0000 "), std::string::npos) << text;
  EXPECT_EQ(text.find("insn 0180"), std::string::npos);
  EXPECT_EQ(text.find("insn 0B00"), std::string::npos);
  // The snapshot of the chunk at $0400 ends with the two bytes after $07FF: $0800-$0801.
  const size_t code = text.find("\ncode 0400 ");
  ASSERT_NE(code, std::string::npos) << text;
  const size_t data = text.find("\ndata ", code);
  // "code 0400 " is 10 characters and the hash 8, so from character 19 on the line reads count 1
  // and PC list 07FF.
  EXPECT_EQ(text.substr(code + 1, data - code - 1).substr(19), "1 07FF");
  // Skipping "\ndata " (6 characters) and 1023 bytes of hex lands on the bytes at $07FF, $0800 and
  // $0801: the RTS, then the wrapped C3 and 5A.
  EXPECT_EQ(text.substr(data + 6 + 2 * 1023, 6), "60C35A");
}

TEST_F(CaptureLogTest, OperandChangesShareOneSnapshotPerOpcode) {
  run_at(0x0300, {0xA9, 0x01});
  run_at(0x0300, {0xA9, 0x02});
  run_at(0x0300, {0xA9, 0x03});
  run_at(0x0300, {0xA2, 0x05});
  const std::map<std::string, u64> log = records(write_log("capture-operands.log"));
  u64 snapshots = 0, counted = 0, variants = 0;
  for (const auto& [key, count] : log) {
    // Keys of chunk $0000 all begin "code 0000", so this counts its snapshots and adds up their
    // counts.
    if (key.rfind("code 0000", 0) == 0) ++snapshots, counted += count;
    if (key.rfind("insn 0300", 0) == 0) ++variants;
  }
  EXPECT_EQ(variants, 4u);
  // The three LDA immediates differ only in their operand and share one snapshot. The LDX changes
  // the opcode and makes a second one.
  EXPECT_EQ(snapshots, 2u);
  EXPECT_EQ(counted, 4u);
}

// Code at $0401 changes opcode, so the chunk has two snapshots that both hold $0400's INX.
void run_changing_code() {
  hw.ram[0x400] = 0xE8;
  hw.ram[0x401] = 0xEA;
  note_ram_instruction(0x0400);
  note_ram_instruction(0x0401);
  // Changing $0401's opcode between notes makes a new variant there and a second snapshot of chunk
  // $0400. The later note of $0400 lands in that second snapshot.
  hw.ram[0x401] = 0x60;
  note_ram_instruction(0x0401);
  note_ram_instruction(0x0400);
  // $0300 holds a NOP from the fixture, which gives the fourth variant and the snapshot of chunk
  // $0000.
  note_ram_instruction(0x0300);
  note_volatile_store(0x0401, 0x77, 0x1234, 1);
}

TEST_F(CaptureLogTest, RunningTheSameWorkTwiceDoublesEveryCount) {
  const std::string path = temp_path("capture-twice.log");
  run_changing_code();
  ASSERT_GE(write_capture_log(path.c_str()), 0);
  const std::map<std::string, u64> once = records(read_text_file(path));
  // Starting the capture again clears what is in memory. The second write then merges the same
  // work into the file from the first write, so every key is kept and its count doubles.
  start_capture();
  run_changing_code();
  ASSERT_GE(write_capture_log(path.c_str()), 0);
  const std::map<std::string, u64> twice = records(read_text_file(path));
  ASSERT_EQ(once.size(), 8u);  // four variants, three snapshots, a volatile store
  ASSERT_EQ(twice.size(), once.size());
  for (const auto& [key, count] : once) EXPECT_EQ(twice.at(key), 2 * count) << key;
}

// Records for addresses the capture does not cover are passed over; lines that are no record are
// reported by number and kept as they were, after the records.
TEST_F(CaptureLogTest, MergeTakesWellFormedRecordsAndKeepsUnreadableLines) {
  // 2052 hex digits are the 1026 bytes of a snapshot. An INX goes at its first byte and an RTS at
  // byte $3FF, the PCs the code lines below name.
  std::string chunk(2052, '0');
  chunk.replace(0, 2, "E8");
  chunk.replace(2 * 0x3FF, 2, "60");
  const std::string path = temp_path("capture-merge.log");
  struct OldLine {
    std::string text;
    bool kept;
  };
  const OldLine lines[] = {{"insn 0300 A901 5", false},
                           {"insn 0800 EA 1", false},  // not covered
                           {"insn 0301 E 1", true},    // too few digits
                           {"insn 0302 A9010203 1", true},
                           {"insn 0303 EA", true},  // no count
                           {"insn 0304 EA 99999999999", false},
                           {"volatile 0300 100 1 1", true},  // value out of range
                           {"volatile 0300 05 ABCDEF01 4", false},
                           {"code 0301 00000000 1 0301", false},  // not a chunk start: passed over with its data
                           {"data " + chunk, false},
                           {"code 0400 00000000 9 0400", true},  // short data
                           {"data " + chunk.substr(2), true},
                           {"code 0400 00000000 3 0400,07FF,0900,zz", true},  // the data line is missing
                           {"insn 0310 EA 2\r", false},
                           {std::string(1 << 10, 'x'), true},
                           {"code 0400 00000000 7 0400,07FF,0900,zz", false},
                           {"data " + chunk, false}};
  std::string old = kHeader, kept_lines, reports;
  for (size_t i = 0; i < std::size(lines); ++i) {
    old += lines[i].text + "\n";
    if (!lines[i].kept) continue;
    kept_lines += lines[i].text + "\n";
    // The header takes three lines, so entry i is line i + 4 of the file. The report quotes at
    // most 60 characters, which cuts the 1024-character line.
    reports += path + " line " + std::to_string(i + 4) +
               " cannot be read, kept as it is: " + lines[i].text.substr(0, 60) + "\n";
  }
  write_file(path, std::vector<u8>(old.begin(), old.end()));
  testing::internal::CaptureStderr();
  // The well-formed insn records at $0300, $0304 and $0310 make three variants.
  ASSERT_EQ(write_capture_log(path.c_str()), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), reports);
  const std::string text = read_text_file(path);
  // The eight kept lines are those marked true in the table, in their order.
  const std::string kept_header = "# 8 lines of earlier runs that cannot be read, kept as they were:\n";
  const size_t kept_at = text.find(kept_header);
  ASSERT_NE(kept_at, std::string::npos) << text;
  EXPECT_EQ(text.substr(kept_at + kept_header.size()), kept_lines);
  const std::map<std::string, u64> log = records(text.substr(0, kept_at));
  std::vector<std::string> keys;
  for (const auto& [key, count] : log) keys.push_back(key + " " + std::to_string(count));
  // The map sorts code before insn before volatile. The last code 0400 record is kept with only
  // its PCs 0400 and 07FF, and count 7.
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].rfind("code 0400 ", 0), 0u);
  EXPECT_EQ(keys[0].substr(18, 16), " 0400,07FF data ");
  EXPECT_EQ(keys[0].substr(keys[0].size() - 2), " 7");
  EXPECT_EQ(keys[1], "insn 0300 A901 5");
  // The 11-digit count is clamped to 4294967295 rather than refused.
  EXPECT_EQ(keys[2], "insn 0304 EA 4294967295");
  EXPECT_EQ(keys[3], "insn 0310 EA 2");
  EXPECT_EQ(keys[4], "volatile 0300 05 ABCDEF01 4");
}

// A file in the log's place that is not a capture log is left whole: the run must not destroy it.
TEST_F(CaptureLogTest, AFileThatIsNotALogIsNeverReplaced) {
  const std::string path = temp_path("README");
  const std::string text = "# A project\nRead me first.\n";
  write_file(path, std::vector<u8>(text.begin(), text.end()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(check_capture_log_file(path.c_str()));
  EXPECT_EQ(write_capture_log(path.c_str()), -1);
  const std::string message = path +
                              " is not this log (it does not begin with \"# RAM code that ran on the interpreter with "
                              "no compiled view (cycle backend).\"); it is left as it is\n";
  // The message is printed once by the check and once by the write. Neither touches the file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), message + message);
  EXPECT_EQ(read_text_file(path), text);
}

TEST_F(CaptureLogTest, VariantsAndSnapshotsBeyondTheirLimitsAreCountedAsDropped) {
  std::string old = kHeader;
  char line[64];
  // 32769 variants of one instruction address (i runs from 0 to 32768 inclusive). The write keeps
  // 32768 of them.
  for (u32 i = 0; i <= 32768; ++i) {
    std::snprintf(line, sizeof line, "insn 0300 AD%04X 1\n", i);
    old += line;
  }
  for (u32 i = 0; i <= 256; ++i) {
    std::string chunk(2052, '0');
    std::snprintf(line, sizeof line, "%04X", i);
    // Each snapshot gets distinct first two bytes, so none of the 257 snapshots of chunk $0000
    // merge with another.
    chunk.replace(0, 4, line);
    old += "code 0000 00000000 1 0000\ndata " + chunk + "\n";
  }
  const std::string path = temp_path("capture-dropped.log");
  write_file(path, std::vector<u8>(old.begin(), old.end()));
  EXPECT_EQ(write_capture_log(path.c_str()), 32768);
  const std::string text = read_text_file(path);
  EXPECT_NE(text.find("\n# 2 captures dropped (too many snapshots of one chunk)\n"), std::string::npos);
}

// Both logs that accumulate keep an old file they cannot read, and a log that cannot be written fails.
TEST_F(CaptureLogTest, LogsThatCannotBeReadOrWrittenFailAndStayAsTheyWere) {
  // The miss log is started so write_miss_log has a log to write for each case.
  start_miss_log();
  const std::string folder = temp_path("log-folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string fifo = temp_path("log-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Its folder is never made, so the write fails while the read finds no old file.
  const std::string unwritable = temp_path("missing-folder/x.log");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {{folder, "cannot read " + folder + ": not a regular file\n"},
                        {fifo, "cannot read " + fifo + ": not a regular file\n"},
                        {unwritable, "cannot write " + unwritable + "\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_capture_log(c.path.c_str()), -1) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_miss_log(c.path.c_str())) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // A failed miss log prints only its error, to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  struct stat info;
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  // The fifo is still a fifo afterwards: neither log replaced what was at its path.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace tw::test
