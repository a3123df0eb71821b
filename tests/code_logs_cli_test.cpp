// The code generator's logs through the real program, on our fixture that runs code from RAM:
// accumulation across runs, what is captured, and the summary lines and failures of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "base/types.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

const std::string kFixture = std::string(TARNOWICK_ROM_DIR) + "/ram_code_fixture.nes";

// Every counted record of a log (miss-log ROM lines; capture-log insn, code with its data, volatile).
std::map<std::string, u64> counted_records(const std::string& text) {
  std::map<std::string, u64> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("data ", 0) == 0) {
      auto code = std::prev(out.end());
      const u64 count = code->second;
      const std::string key = code->first + " " + line;
      out.erase(code);
      out[key] = count;
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string word; fields >> word;) f.push_back(word);
    const size_t count_at = f[0] == "code" ? 3 : f.size() - 1;
    std::string key;
    for (size_t i = 0; i < f.size(); ++i)
      if (i != count_at) key += f[i] + " ";
    char order[16];
    std::snprintf(order, sizeof order, "%06zu ", out.size());
    out[order + key] = std::stoull(f[count_at]);
  }
  return out;
}

TEST(CodeLogs, RunningTheSameCommandTwiceDoublesEveryCount) {
  const std::string miss = temp_path("fixture-miss.log");
  const std::string capture = temp_path("fixture-capture.log");
  const std::string views = temp_path("fixture-views.txt");
  // Page 8 lies past the 32 KiB image.
  const std::string seed =
      "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n4k:08:8000 5\n";
  write_file(miss, std::vector<u8>(seed.begin(), seed.end()));
  const std::vector<std::string> args = {kFixture, "--frames",        "20", "--miss-log", miss, "--capture-log",
                                         capture,  "--ram-view-list", views};
  const CliResult first = run_cli(args);
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string miss_once = read_text_file(miss);
  const std::string capture_once = read_text_file(capture);
  EXPECT_EQ(miss_once.find("4k:08:"), std::string::npos);
  EXPECT_NE(first.out.find("\nmiss-log: "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find(" instruction variants -> " + capture + "\n"), std::string::npos) << first.out;
  // A build without views prints neither views line, and its view list is the header alone.
  EXPECT_EQ(first.out.find("ram views:"), std::string::npos);
  EXPECT_EQ(first.out.find("  native:"), std::string::npos);
  EXPECT_EQ(read_text_file(views), "# RAM views: index hash first-last entries folded-bytes runs state\n");

  // The routine in the stack page is counted, never captured; the RTS at $07FF has a snapshot that
  // reaches the mirror of $0000-$0001 ($C3 $5A) at $0800-$0801.
  EXPECT_NE(miss_once.find("\n# 0180 "), std::string::npos);
  EXPECT_EQ(capture_once.find("insn 01"), std::string::npos);
  EXPECT_NE(capture_once.find("\ninsn 07FF 60 "), std::string::npos);
  EXPECT_NE(capture_once.find("60C35A\n"), std::string::npos);

  ASSERT_EQ(run_cli(args).code, 0);
  const std::map<std::string, u64> miss_counts = counted_records(miss_once);
  const std::map<std::string, u64> capture_counts = counted_records(capture_once);
  const std::map<std::string, u64> miss_twice = counted_records(read_text_file(miss));
  const std::map<std::string, u64> capture_twice = counted_records(read_text_file(capture));
  ASSERT_EQ(miss_twice.size(), miss_counts.size());
  ASSERT_EQ(capture_twice.size(), capture_counts.size());
  EXPECT_GT(capture_counts.size(), 20u);
  for (const auto& [key, count] : miss_counts) EXPECT_EQ(miss_twice.at(key), 2 * count) << key;
  for (const auto& [key, count] : capture_counts) EXPECT_EQ(capture_twice.at(key), 2 * count) << key;
}

TEST(CodeLogs, ALogThatCannotBeReadOrWrittenFailsTheRun) {
  const std::string folder = temp_path("");
  const std::string missing = temp_path("no-such-folder/log.txt");
  struct Case {
    std::string option, path, message;
  };
  const Case cases[] = {{"--miss-log", folder, "cannot read " + folder + ": not a regular file\n"},
                        {"--capture-log", missing, "cannot write " + missing + "\n"},
                        {"--ram-view-list", missing, "cannot write " + missing + "\n"},
                        {"--miss-log", missing, "cannot write " + missing + "\n"}};
  for (const Case& c : cases) {
    const CliResult result = run_cli({kFixture, "--frames", "2", c.option, c.path});
    EXPECT_EQ(result.code, 2) << c.option;
    EXPECT_EQ(result.err, c.message) << c.option;
  }
}

// A file in a log's place that is not that log refuses the run before its first frame, and stays whole.
TEST(CodeLogs, AFileThatIsNotTheLogRefusesTheRun) {
  const std::string readme = temp_path("README");
  const std::string hash = temp_path("not-a-log.hash");
  const std::string text = "# A project\n4k:00:8000 1\n";
  struct Case {
    std::string option, first_line;
  };
  const Case cases[] = {
      {"--miss-log", "# ROM instruction starts executed by the interpreter: PRG bank, address, count."},
      {"--capture-log", "# RAM code that ran on the interpreter with no compiled view (cycle backend)."}};
  for (const Case& c : cases) {
    write_file(readme, std::vector<u8>(text.begin(), text.end()));
    const CliResult result = run_cli({kFixture, "--frames", "2", "--hash-out", hash, c.option, readme});
    EXPECT_EQ(result.code, 2) << c.option;
    EXPECT_EQ(result.err,
              readme + " is not this log (it does not begin with \"" + c.first_line + "\"); it is left as it is\n");
    EXPECT_EQ(result.out.find("frames="), std::string::npos) << c.option;
    EXPECT_EQ(read_text_file(readme), text);
    EXPECT_FALSE(std::filesystem::exists(hash)) << c.option;
  }
}

}  // namespace
}  // namespace tw::test
