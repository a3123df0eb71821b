// The mod layer as a user meets it: a mods folder is acknowledged and not read, and a run that
// names none hears nothing about mods.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace tw::test {
namespace {

const std::string kDemoRom = std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes";

TEST(ModsCli, AModsFolderIsAcknowledgedAndNotRead) {
  const CliResult named = run_cli({kDemoRom, "--frames", "2", "--mods-root", "/no/such/mods"});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_NE(named.err.find("[mods] this program is built without mod support; /no/such/mods is not read\n"),
            std::string::npos)
      << named.err;

  const CliResult plain = run_cli({kDemoRom, "--frames", "2"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  for (const std::string& text : {plain.out, plain.err})
    for (const char* word : {"[mods]", "plugin", "hook"}) EXPECT_EQ(text.find(word), std::string::npos) << text;
}

}  // namespace
}  // namespace tw::test
