// Hash lines, traces and the frame log of headless runs, through the real program.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// The image is written once per process through a function-local static and shared by every test
// here.
const std::string& image() {
  static const std::string path = [] {
    const std::string p = temp_path("outputs.nes");
    write_file(p, make_ines_image(0, 1, 1));
    return p;
  }();
  return path;
}

// Splits text at newlines. A final line without a newline is still returned, and no empty line
// follows a trailing newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each frame's line starts with its number from 0 and " trace=", and holds mem= and hw= fields. A
// second run must produce a byte-identical file, so nothing in the lines may vary between runs.
TEST(HashLines, OneLinePerFrameFromFrameZero) {
  const std::string hash = temp_path("frames.hash");
  ASSERT_EQ(run_cli({image(), "--frames", "3", "--hash-out", hash}).code, 0);
  const std::vector<std::string> lines = lines_of(read_text_file(hash));
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(std::to_string(i) + " trace=", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(" mem="), std::string::npos);
    EXPECT_NE(lines[i].find(" hw="), std::string::npos);
  }
  // The same run again gives the same evidence.
  const std::string again = temp_path("frames-again.hash");
  ASSERT_EQ(run_cli({image(), "--frames", "3", "--hash-out", again}).code, 0);
  EXPECT_EQ(read_text_file(again), read_text_file(hash));
}

// Reset writes nothing, but it reads the stack three times while S falls from 00 through FF and FE
// to FD. That gives the reads at $0100, $01FF and $01FE. Then comes the vector at $FFFC/$FFFD
// ($C000).
TEST(Trace, ResetSequenceReadsTheStackAndWritesNothing) {
  const std::string trace = temp_path("reset.trace");
  ASSERT_EQ(run_cli({image(), "--frames", "1", "--trace-frame", "0", "--trace-out", trace}).code, 0);
  const std::vector<std::string> lines = lines_of(read_text_file(trace));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0], "0 - 0000 00 db=00");
  EXPECT_EQ(lines[1].substr(0, 9), "1 R 0000 ");
  EXPECT_EQ(lines[2].substr(0, 9), "2 R 0100 ");
  EXPECT_EQ(lines[3].substr(0, 9), "3 R 01FF ");
  EXPECT_EQ(lines[4].substr(0, 9), "4 R 01FE ");
  EXPECT_EQ(lines[5], "5 R FFFC 00 db=00");
  EXPECT_EQ(lines[6], "6 R FFFD C0 db=C0 done");
  EXPECT_EQ(lines[7], "7 INSN PC=C000 A=00 X=00 Y=00 S=FD P=04");
}

TEST(FrameLog, HeaderAndOneRecordPerFrameInRange) {
  // Each record is 127300 bytes. Frames 2 through 4 give three records, so the file is 12 + 381900
  // = 381912 bytes. Each record's first byte is its frame number.
  const size_t record = 36 + 32 + 256 + 2048 + 2048 + 122880;
  for (const char* timing : {"vblank", "mesen"}) {
    const std::string log = temp_path(std::string("frames-") + timing + ".bin");
    ASSERT_EQ(
        run_cli({image(), "--frames", "6", "--frame-log", log, "--frame-log-frames", "2:4", "--frame-log-at", timing})
            .code,
        0);
    const std::string bytes = read_text_file(log);
    ASSERT_EQ(bytes.size(), 12 + 3 * record) << timing;
    EXPECT_EQ(bytes.substr(0, 8), "CYCFRAME");
    EXPECT_EQ(bytes[8], 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u8(bytes[12 + i * record]), 2 + i) << timing;
  }
  // A log path that cannot be created makes the run exit with code 2.
  EXPECT_EQ(run_cli({image(), "--frames", "1", "--frame-log", "/nonexistent/x.bin"}).code, 2);
}

}  // namespace
}  // namespace tw::test
