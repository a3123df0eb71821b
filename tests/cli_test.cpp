// The command line through the real program: value syntax, unknown arguments, usage and the
// start-up checks that end with exit code 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// The plain image shared by every test here. It is written once, on the first call, and the same
// path is returned afterwards.
const std::string& nrom_image() {
  static const std::string path = [] {
    const std::string p = temp_path("nrom.nes");
    write_file(p, make_ines_image(0, 1, 1));
    return p;
  }();
  return path;
}

// A run expected to exit with code 2. The message must match standard error exactly.
struct RejectCase {
  std::vector<std::string> args;  // after the image path
  std::string message;
};

TEST(CommandLine, RejectedValuesPrintTheirMessageAndExitTwo) {
  // Values are case-sensitive, so "Zeros" is refused. A range whose first frame is after its last,
  // such as 5:2, is refused. --align 4 is refused for the default region but accepted with
  // --region pal. An option given without its value, like a bare --frames, or --spam with only one
  // of its two values, is reported as an unknown argument. Without --frames the trace-frame range
  // is 0..599, so 600 frames are played. With --frames 20, frame 20 itself is outside the run.
  const RejectCase cases[] = {
      {{"--ram-init", "random"}, "--ram-init: zeros, ones or pattern\n"},
      {{"--ram-init", "Zeros"}, "--ram-init: zeros, ones or pattern\n"},
      {{"--zapper-port", "3"}, "--zapper-port: 0, 1 or 2\n"},
      {{"--zapper-port", "10"}, "--zapper-port: 0, 1 or 2\n"},
      {{"--region", "dendy"}, "--region: ntsc or pal\n"},
      {{"--mmc3-revision", "b"}, "--mmc3-revision: a or c\n"},
      {{"--frames", "0", "--mmc3-revision", "a"}, "--mmc3-revision needs an MMC3 cartridge (board 4)\n"},
      {{"--extra-scanlines", "263"}, "--extra-scanlines: 0..262\n"},
      {{"--extra-scanlines", "-1"}, "--extra-scanlines: 0..262\n"},
      {{"--extra-scanlines", "12x"}, "--extra-scanlines: 0..262\n"},
      {{"--extra-scanlines", ""}, "--extra-scanlines: 0..262\n"},
      {{"--console", "snes"}, "--console: nes, famicom or default\n"},
      {{"--frame-log-at", "vsync"}, "--frame-log-at: vblank or mesen\n"},
      {{"--ring-frames", "5:2"}, "--ring-frames: expected FIRST:LAST\n"},
      {{"--ring-frames", "5"}, "--ring-frames: expected FIRST:LAST\n"},
      {{"--frame-log-frames", "-1:4"}, "--frame-log-frames: expected FIRST:LAST\n"},
      {{"--frame-log-frames", "1:x"}, "--frame-log-frames: expected FIRST:LAST\n"},
      {{"--save-state", "10"}, "--save-state: FRAME:FILE\n"},
      {{"--save-state", "10:"}, "--save-state: FRAME:FILE\n"},
      {{"--save-state", "-1:a.state"}, "--save-state: FRAME:FILE\n"},
      {{"--present-size", "0x240"}, "--present-size: WxH\n"},
      {{"--present-size", "wide"}, "--present-size: WxH\n"},
      {{"--fds-boot-disk", "1C"}, "--fds-boot-disk: none or a side\n"},
      {{"--fds-boot-disk", "256"}, "--fds-boot-disk: none or a side\n"},
      {{"--fds-event", "10:eject=1A"}, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
      {{"--fds-event", "10:select"}, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
      {{"--fds-event", "x:insert"}, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
      {{"--fds-event", "10:flip"}, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n"},
      {{"--fds-profile", "fast"}, "--fds-profile: mesen, mesen2 or hardware\n"},
      {{"--fds-crc", "none"}, "--fds-crc: computed or mesen\n"},
      {{"--fds-write-at", "tail"}, "--fds-write-at: head or mesen\n"},
      {{"--bogus"}, "unknown argument: --bogus\n"},
      {{"second.nes"}, "unknown argument: second.nes\n"},
      {{"--frames"}, "unknown argument: --frames\n"},
      {{"--spam", "1"}, "unknown argument: --spam\n"},
      {{"--frames", "0", "--align", "4"}, "--align: 0..3 for this region\n"},
      {{"--frames", "0", "--region", "pal", "--align", "5"}, "--align: expected a whole number from 0 to 4\n"},
      {{"--frames", "0", "--align", "-1"}, "--align: expected a whole number from 0 to 4\n"},
      {{"--frames", "0", "--barcode", "12345670"},
       "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n"},
      {{"--frames", "0", "--save-file", nrom_image()}, "save files must be different from the ROM image\n"},
      {{"--frames", "0", "--acccoin", "--spam", "1", "2"}, "--acccoin and --spam cannot be combined\n"},
      // An option that only qualifies another one is refused alone, never dropped.
      {{"--trace-out", "t.txt"}, "--trace-out needs --trace-frame\n"},
      {{"--trace-frame", "3"}, "--trace-frame needs --trace-out\n"},
      {{"--state-out", "s.txt"}, "--state-out needs --state-frame\n"},
      {{"--state-frame", "3"}, "--state-frame needs --state-out\n"},
      {{"--mem-out", "m.txt"}, "--mem-out needs --mem-frame\n"},
      {{"--mem-frame", "3"}, "--mem-frame needs --mem-out\n"},
      {{"--frames", "2", "--shot-every", "1"}, "--shot-every needs --screenshot\n"},
      {{"--frames", "2", "--present-every", "1"}, "--present-every needs --present-out\n"},
      {{"--ring-frames", "1:2"}, "--ring-frames needs --ring-out\n"},
      {{"--frame-log-frames", "1:2"}, "--frame-log-frames needs --frame-log\n"},
      {{"--frame-log-at", "mesen"}, "--frame-log-at needs --frame-log\n"},
      {{"--hidden", "--present-out", "p.png"}, "--present-out needs --present-every in a window run\n"},
      // A frame-numbered request the run never reaches.
      {{"--frames", "20", "--state-frame", "20", "--state-out", "s.txt"},
       "--state-frame 20 is outside the frames this run plays (0..19)\n"},
      {{"--trace-frame", "600", "--trace-out", "t.txt"},
       "--trace-frame 600 is outside the frames this run plays (0..599)\n"},
      {{"--frames", "5", "--mem-frame", "9", "--mem-out", "m.txt"},
       "--mem-frame 9 is outside the frames this run plays (0..4)\n"},
      {{"--frames", "20", "--save-state", "30:s.state"},
       "--save-state 30 is outside the frames this run plays (0..19)\n"},
  };
  // Each case starts a fresh argument list from the shared image, so no option carries over into
  // the next case.
  for (const RejectCase& c : cases) {
    std::vector<std::string> args = {nrom_image()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = run_cli(args);
    // c.args[0] labels a failure with the case's first argument.
    EXPECT_EQ(result.code, 2) << c.args[0];
    EXPECT_EQ(result.err, c.message) << c.args[0];
  }
}

TEST(CommandLine, NumbersAreReadWholeOrRefused) {
  struct NumberOption {
    std::string name;
    std::string range;  // as the message gives it
  };
  // The ranges are 2^31−1, 2^32−1 and 2^16−1 at the top. Only --barcode-module-cycles, --scale and
  // --tcp start at 1.
  const NumberOption options[] = {
      {"--align", "0 to 4"},
      {"--frames", "0 to 2147483647"},
      {"--shot-every", "0 to 2147483647"},
      {"--trace-frame", "0 to 2147483647"},
      {"--state-frame", "0 to 2147483647"},
      {"--mem-frame", "0 to 2147483647"},
      {"--present-every", "0 to 2147483647"},
      {"--spam-seed", "0 to 4294967295"},
      {"--barcode-frame", "0 to 2147483647"},
      {"--barcode-module-cycles", "1 to 4294967295"},
      {"--scale", "1 to 8"},
      {"--exit-after", "0 to 2147483647"},
      {"--tcp", "1 to 65535"},
  };
  for (const NumberOption& option : options)
    for (const char* value : {"x", "", "7x", " 7", "+7", "-1", "1e3", "99999999999999999999", "4294967296"}) {
      // --frames 0 comes first. When the tested option is --frames itself, the second, malformed
      // value must still be refused rather than ignored.
      const CliResult result = run_cli({nrom_image(), "--frames", "0", option.name, value});
      EXPECT_EQ(result.code, 2) << option.name << " " << value;
      EXPECT_EQ(result.err, option.name + ": expected a whole number from " + option.range + "\n") << value;
    }
  // A port the server could never listen on is refused, not taken as "no server".
  for (const char* value : {"0", "65536", "70000"}) {
    const CliResult result = run_cli({nrom_image(), "--frames", "0", "--tcp", value});
    EXPECT_EQ(result.code, 2) << value;
    EXPECT_EQ(result.err, "--tcp: expected a whole number from 1 to 65535\n") << value;
  }
  // The second value of --spam has its own range, 0..255. "1 2" is one argument containing a
  // space, and 256 is one past the top.
  for (const char* value : {"x", "-1", "1 2", "256"}) {
    const CliResult result = run_cli({nrom_image(), "--frames", "0", "--spam", "1", value});
    EXPECT_EQ(result.code, 2) << value;
    EXPECT_EQ(result.err, std::string("--spam: expected a whole number from 0 to 255\n")) << value;
  }
  // The leading zero in "0262" still reads as 262, inside 0..262. Both spellings therefore pass
  // the number check and fail only because this image is neither MMC1 nor MMC3.
  for (const char* value : {"0262", "262"})
    EXPECT_EQ(run_cli({nrom_image(), "--frames", "0", "--extra-scanlines", value}).err,
              "--extra-scanlines requires an MMC1 or MMC3 cartridge\n")
        << value;
}

// Nothing in a headless run would act on them.
TEST(CommandLine, WindowOptionsInAHeadlessRunAreRefused) {
  // --frames 0 is appended after each option to make the run headless. The message names the
  // option by option[0].
  const std::vector<std::vector<std::string>> cases = {{"--scale", "2"},
                                                       {"--exit-after", "60"},
                                                       {"--hidden"},
                                                       {"--uncapped"},
                                                       {"--pause-unfocused"},
                                                       {"--window-input", "in.txt"},
                                                       {"--virtual-pad", "pad.txt"},
                                                       {"--config", "config.ini"}};
  for (const std::vector<std::string>& option : cases) {
    std::vector<std::string> args = {nrom_image()};
    args.insert(args.end(), option.begin(), option.end());
    args.insert(args.end(), {"--frames", "0"});
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << option[0];
    EXPECT_EQ(result.err, option[0] + " applies to window runs only\n");
  }
}

// --help needs no image, and --version is answered even when an image is given. rfind(prefix, 0)
// == 0 holds only when the output begins with the prefix.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const CliResult help = run_cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: tarnowick <rom.nes | disk.fds> [--interp-only]", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const CliResult version = run_cli({nrom_image(), "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tarnowick ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

// With options but no image, the usage goes to standard error with exit code 2. The second check
// matches one two-line usage entry exactly, indentation included.
TEST(CommandLine, MissingImagePrintsUsage) {
  const CliResult result = run_cli({"--frames", "0"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err.rfind("usage: tarnowick <rom.nes | disk.fds> [--interp-only]", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("       [--present-out FILE [--present-every N] [--present-size WxH]\n"
                            "        [--view-mode stock|16:9|21:9|32:9|fit] [--wide-compose on|off]]\n"),
            std::string::npos);
  EXPECT_EQ(result.out, "");
}

// A window run without an image would ask the launcher; where none can open, the usage says what to give.
TEST(CommandLine, MissingImageWithoutADisplayPrintsTheReasonAndUsage) {
  // Only variables that were set are saved. All three are removed so that no display can be found,
  // and the saved values are put back after the run.
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TARNOWICK_NO_LAUNCHER"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  // setenv with overwrite 1 replaces any value left in the environment. The value "0" asks for the
  // launcher.
  setenv("TARNOWICK_NO_LAUNCHER", "0", 1);  // the launcher is asked for
  // --config is a window-only option, so this is a window run, and with no image it asks for the
  // launcher.
  const CliResult result = run_cli({"--config", temp_path("no-image-config.ini")});
  // Removed before the restore, so the loop below brings back a value only if one was set before
  // the test.
  unsetenv("TARNOWICK_NO_LAUNCHER");
  for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
  EXPECT_EQ(result.code, 2);
  // The second find starts at the reason, so the usage must come after it and begin on a new line.
  const size_t reason = result.err.find("cannot open the launcher window: ");
  EXPECT_NE(reason, std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\nusage: tarnowick <rom.nes | disk.fds> [--interp-only]", reason), std::string::npos)
      << result.err;
}

TEST(CommandLine, ZeroFramesPrintsTheSummaryOfAnUnrunMachine) {
  struct Case {
    std::vector<std::string> extra;
    std::string mode;
  };
  // PAL accepts --align 4, which the default region refuses. The mode is "native" unless
  // --interp-only is given.
  for (const Case& c : {Case{{}, "native"}, Case{{"--interp-only"}, "interp-only"},
                        Case{{"--region", "pal", "--align", "4"}, "native"}}) {
    std::vector<std::string> args = {nrom_image(), "--frames", "0"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 0) << result.err;
    // With zero frames every counter in the summary is 0, and 0 cycles print as 0.0%.
    EXPECT_EQ(result.out,
              "ppu: implementation=LLE (build-fixed)\nmode=" + c.mode + " frames=0 cycles=0 native_cycles=0 (0.0%)\n");
  }
}

TEST(CommandLine, RefusedImagesAndBoards) {
  // The line every refused image gets, then what is wrong with this one.
  const std::vector<u8> nrom = make_ines_image(0, 1, 1);
  // Copies the first length bytes of the plain image, clamped to its size, then overwrites the
  // given offsets. In the standard iNES header, byte 4 counts PRG banks, and 0x60 in byte 6 puts 6
  // in the mapper's low nibble, which gives "board 6". 24592 is the 16 header bytes plus 16384 and
  // 8192.
  const auto with = [&](size_t length, std::initializer_list<std::pair<size_t, u8>> bytes) {
    // The long cast turns the size_t length into a signed iterator offset. with(16, ...) keeps
    // only the header.
    std::vector<u8> image(nrom.begin(), nrom.begin() + long(std::min(length, nrom.size())));
    for (const auto& [at, value] : bytes) image[at] = value;
    return image;
  };
  const struct {
    const char* name;
    std::vector<u8> image;
    const char* reason;
  } refused[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "the file is not an NES image: it has no iNES header"},
      {"short header", {'N', 'E', 'S', 0x1A, 0, 0}, "the file is cut short inside its 16-byte header"},
      {"no prg", with(16, {{4, 0}}), "the header names no valid ROM sizes"},
      {"truncated", with(5000, {}), "the file is cut short: its header names 24592 bytes, the file holds 5000"},
      {"unknown board", with(nrom.size(), {{6, 0x60}}), "board 6 (submapper 0) is not supported by this build"},
      {"vs system", with(nrom.size(), {{7, 0x01}}),
       "Vs. System and PlayChoice-10 images are not supported by this build"},
  };
  for (const auto& r : refused) {
    // Each case gets its own file, named after the case, so the tests do not share an image.
    const std::string path = temp_path(std::string("refused-") + r.name + ".nes");
    write_file(path, r.image);
    const CliResult result = run_cli({path, "--frames", "0"});
    EXPECT_EQ(result.code, 2) << r.name;
    EXPECT_EQ(result.err,
              std::string("cannot load selected ROM (invalid or unsupported cartridge)\n") + r.reason + "\n");
  }

  const CliResult missing = run_cli({temp_path("does-not-exist.nes"), "--frames", "0"});
  EXPECT_EQ(missing.code, 2);
  // A missing file also gets the general load line first, then the path with "no such file".
  EXPECT_EQ(missing.err, "cannot load selected ROM (invalid or unsupported cartridge)\n" +
                             temp_path("does-not-exist.nes") + ": no such file\n");

  // Extra scanlines are checked against the board only after power-on.
  const CliResult extra = run_cli({nrom_image(), "--frames", "0", "--extra-scanlines", "5"});
  EXPECT_EQ(extra.code, 2);
  // The first summary line is already printed when the check fails, and the frames line never
  // appears.
  EXPECT_EQ(extra.out, "ppu: implementation=LLE (build-fixed)\n");
  EXPECT_EQ(extra.err, "--extra-scanlines requires an MMC1 or MMC3 cartridge\n");
  // Zero extra scanlines passes even on this NROM image.
  EXPECT_EQ(run_cli({nrom_image(), "--frames", "0", "--extra-scanlines", "0"}).code, 0);
}

TEST(CommandLine, NumberedScreenshotsAndTheFinalOne) {
  const std::string folder = temp_path("shots");
  std::filesystem::create_directory(folder);
  const CliResult result =
      run_cli({nrom_image(), "--frames", "3", "--screenshot", folder + "/out.png", "--shot-every", "2"});
  // With --shot-every 2 over frames 0 to 2, frames 0 and 2 get numbered shots, frame 1 gets none,
  // and the final unnumbered out.png is still written.
  EXPECT_EQ(result.code, 0) << result.err;
  for (const char* name : {"out_00000.png", "out_00002.png", "out.png"})
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
  EXPECT_FALSE(std::filesystem::exists(folder + "/out_00001.png"));
  // The exit code is not checked here. A name with no extension gets only the underscore and
  // number added.
  run_cli({nrom_image(), "--frames", "1", "--screenshot", folder + "/plain", "--shot-every", "1"});
  EXPECT_TRUE(std::filesystem::exists(folder + "/plain_00000.png"));
}

TEST(CommandLine, OutputFilesThatCannotBeOpenedEndTheRun) {
  // /nonexistent has no folder in which to create x.txt, so opening fails. That gives the same
  // message as a failed write.
  const std::vector<std::vector<std::string>> cases = {{"--hash-out", "/nonexistent/x.txt"},
                                                       {"--trace-frame", "0", "--trace-out", "/nonexistent/x.txt"}};
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> args = {nrom_image(), "--frames", "1"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << options[0];
    EXPECT_EQ(result.err, "cannot write /nonexistent/x.txt\n") << options[0];
  }
}

}  // namespace
}  // namespace tw::test
