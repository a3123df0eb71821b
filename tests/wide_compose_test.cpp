// Wide pictures through the real program's captures: the world beside the console picture where the
// game keeps it, bars where it does not, and nothing emulated changed by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tw::test {
namespace {

constexpr u32 kBar = 0x000000;
// The fixture's world repeats every 128 pixels.
constexpr int kWorldPeriod = 128;
// The nametable pair reaches this far beside the console picture.
constexpr int kPairReach = 128;
// Below sprite 0 and the split.
constexpr int kFirstPlayfieldLine = 40;
constexpr int kStatusBarLines = 24;

std::string rom(const std::string& name) { return std::string(TARNOWICK_ROM_DIR) + "/" + name + ".nes"; }

u32 big_endian(const std::string& bytes, size_t at) {
  return u32(u8(bytes[at])) << 24 | u32(u8(bytes[at + 1])) << 16 | u32(u8(bytes[at + 2])) << 8 | u8(bytes[at + 3]);
}

// The program's captures: one IDAT of stored deflate blocks, rows of RGB after a filter byte of 0.
struct Capture {
  int width = 0, height = 0;
  std::vector<u32> rgb;
  u32 at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
  int x0() const { return (width - 256) / 2; }
};

Capture read_capture(const std::string& path) {
  const std::string png = read_text_file(path);
  Capture capture;
  std::string zlib;
  for (size_t at = 8; at + 8 <= png.size();) {
    const u32 length = big_endian(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      capture.width = int(big_endian(png, at + 8));
      capture.height = int(big_endian(png, at + 12));
    }
    if (type == "IDAT") zlib += png.substr(at + 8, length);
    at += 12 + length;
  }
  std::string raw;
  for (size_t at = 2; at + 5 <= zlib.size();) {
    const size_t length = u8(zlib[at + 1]) | size_t(u8(zlib[at + 2])) << 8;
    raw += zlib.substr(at + 5, length);
    at += 5 + length;
  }
  for (int y = 0; y < capture.height; ++y)
    for (int x = 0; x < capture.width; ++x) {
      const size_t p = size_t(y) * (1 + 3 * size_t(capture.width)) + 1 + 3 * size_t(x);
      capture.rgb.push_back(u32(u8(raw[p])) << 16 | u32(u8(raw[p + 1])) << 8 | u8(raw[p + 2]));
    }
  return capture;
}

CliResult run_capture(const std::string& image, int frames, const std::string& mode, const std::string& path,
                      std::vector<std::string> more = {}) {
  std::vector<std::string> args = {image,         "--frames", std::to_string(frames), "--present-out", path,
                                   "--view-mode", mode};
  args.insert(args.end(), more.begin(), more.end());
  return run_cli(args);
}

Capture capture_of(const std::string& image, int frames, const std::string& mode) {
  const std::string path =
      temp_path("wide_" + image.substr(image.rfind('/') + 1) + mode.substr(0, 2) + std::to_string(frames) + ".png");
  const CliResult run = run_capture(image, frames, mode, path);
  EXPECT_EQ(run.code, 0) << run.err;
  return read_capture(path);
}

// Pixels composed beside the console picture from its edge outward, each checked against the console
// pixel a world period back towards the middle; from the first bar on, only bars.
int composed_run(const Capture& c, int y, int step) {
  const int edge = step > 0 ? c.x0() + 256 : c.x0() - 1;
  int run = 0;
  for (int d = 0; d < c.x0(); ++d) {
    const int x = edge + step * d;
    if (c.at(x, y) == kBar) break;
    EXPECT_EQ(c.at(x, y), c.at(x - step * kWorldPeriod, y)) << "line " << y << " x " << x;
    ++run;
  }
  for (int d = run; d < c.x0(); ++d) EXPECT_EQ(c.at(edge + step * d, y), kBar) << "line " << y << " d " << d;
  return run;
}

struct LevelCase {
  const char* rom;
  const char* mode;
  int frames;
  int leading_step;   // the side the level scrolls towards, where the game writes its world
  int trailing_run;   // composed pixels on the other side; 0: the whole side
  bool turned_round;  // the leading side was on the picture before, and is remembered
  int switch_lines;   // lines during which the board's windows switch, which keep their bars
};

// The world continues exactly beside the picture on the playfield's lines. On the trailing side the
// nametable pair reaches 128 pixels, and what the picture showed before goes on from there. On the
// leading side the column the game rewrites is masked with everything past it, unless the level
// turned round and the picture showed that part of the world already. The status bar above the
// split keeps its bars. Each line is drawn with the board's windows it was drawn with on the console.
TEST(WideCompose, LevelContinuesBesideThePicture) {
  const LevelCase cases[] = {
      {"present_wide_world_right", "16:9", 200, 1, 0, false, 0},
      {"present_wide_world_right", "21:9", 200, 1, 0, false, 0},
      {"present_wide_world_right", "21:9", 60, 1, kPairReach, false, 0},
      {"present_wide_world_left", "16:9", 200, -1, 0, false, 0},
      {"present_wide_world_turning", "16:9", 260, -1, 0, true, 0},
      {"present_wide_world_mmc3", "16:9", 200, 1, 0, false, 1},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(std::string(c.rom) + " " + c.mode + " frame " + std::to_string(c.frames));
    const Capture capture = capture_of(rom(c.rom), c.frames, c.mode);
    ASSERT_GT(capture.x0(), 0);
    const int trailing_run = c.trailing_run ? c.trailing_run : capture.x0();
    int barred_lines = 0;
    for (int y = kFirstPlayfieldLine; y < capture.height; ++y) {
      const int trailing = composed_run(capture, y, -c.leading_step);
      if (trailing == 0 && composed_run(capture, y, c.leading_step) == 0) {
        ++barred_lines;
        continue;
      }
      EXPECT_EQ(trailing, trailing_run) << "line " << y;
      const int leading = composed_run(capture, y, c.leading_step);
      if (c.turned_round) {
        EXPECT_EQ(leading, capture.x0()) << "line " << y;
        continue;
      }
      // The rewritten columns start 48 to 64 pixels out, by the scroll's fine part and the column of the frame before.
      EXPECT_GE(leading, 48) << "line " << y;
      EXPECT_LE(leading, 64) << "line " << y;
    }
    EXPECT_EQ(barred_lines, c.switch_lines);
    for (int y = 0; y < kStatusBarLines; ++y) {
      EXPECT_EQ(composed_run(capture, y, 1), 0) << "line " << y;
      EXPECT_EQ(composed_run(capture, y, -1), 0) << "line " << y;
    }
  }
}

// With horizontal mirroring both halves of a nametable row are one page: nothing beside the picture
// is known, and the bars stay while the picture itself shows the level.
TEST(WideCompose, VerticalScrollerKeepsItsBars) {
  const Capture capture = capture_of(rom("present_wide_world_vertical"), 200, "16:9");
  bool level_shown = false;
  for (int y = 0; y < capture.height; ++y) {
    EXPECT_EQ(composed_run(capture, y, 1), 0) << "line " << y;
    EXPECT_EQ(composed_run(capture, y, -1), 0) << "line " << y;
    for (int x = 0; x < 256; ++x) level_shown |= capture.at(capture.x0() + x, y) != capture.at(capture.x0(), 0);
  }
  EXPECT_TRUE(level_shown);
}

// Composing is presentation alone: the hash lines are those of the stock picture, and the console's
// 256 pixels are the stock capture's; the picture unit's catch-up notes the lines' sources as the exact
// steps do. The summary, printed before the last capture, counts the composed pictures.
TEST(WideCompose, EmulationAndConsolePixelsStayTheSame) {
  const std::string image = rom("present_wide_world_turning");
  const struct {
    const char* mode;
    std::vector<std::string> more;
    const char* counts;
  } runs[] = {
      {"stock", {}, "0 composed, 0 pillarboxed, 3 native"},
      {"32:9", {}, "3 composed, 0 pillarboxed, 0 native"},
      {"32:9", {"--exact-steps"}, "3 composed, 0 pillarboxed, 0 native"},
  };
  std::vector<std::string> hashes, captures;
  for (const auto& run : runs) {
    hashes.push_back(temp_path("wide_hash_" + std::to_string(hashes.size()) + ".txt"));
    captures.push_back(temp_path("wide_same_" + std::to_string(captures.size()) + ".png"));
    std::vector<std::string> more = {"--hash-out", hashes.back(), "--present-every", "70"};
    more.insert(more.end(), run.more.begin(), run.more.end());
    const CliResult result = run_capture(image, 210, run.mode, captures.back(), more);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find(run.counts), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("present: composing took ") != std::string::npos, run.mode != std::string("stock"))
        << result.out;
  }
  EXPECT_EQ(read_text_file(hashes[1]), read_text_file(hashes[0]));
  EXPECT_EQ(read_text_file(hashes[2]), read_text_file(hashes[0]));
  EXPECT_EQ(read_text_file(captures[2]), read_text_file(captures[1]));
  const Capture stock = read_capture(captures[0]);
  const Capture wide = read_capture(captures[1]);
  for (int y = 0; y < stock.height; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(wide.at(wide.x0() + x, y), stock.at(x, y)) << x << "," << y;
}

// Off, the wide modes only centre the picture between bars.
TEST(WideCompose, OffKeepsTheBars) {
  const std::string path = temp_path("wide_off.png");
  const CliResult run = run_capture(rom("present_wide_world_right"), 200, "16:9", path, {"--wide-compose", "off"});
  ASSERT_EQ(run.code, 0) << run.err;
  const Capture capture = read_capture(path);
  for (int y = 0; y < capture.height; ++y) {
    EXPECT_EQ(composed_run(capture, y, 1), 0) << "line " << y;
    EXPECT_EQ(composed_run(capture, y, -1), 0) << "line " << y;
  }
}

TEST(WideCompose, BadOptionsAreRefused) {
  const std::string image = rom("present_wide_world_right");
  const std::string path = temp_path("wide_refused.png");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{image, "--frames", "5", "--present-out", path, "--view-mode", "17:9"},
       "--view-mode: stock, 16:9, 21:9, 32:9 or fit\n"},
      {{image, "--frames", "5", "--present-out", path, "--wide-compose", "maybe"}, "--wide-compose: on or off\n"},
      {{image, "--frames", "5", "--view-mode", "16:9"}, "--view-mode needs --present-out\n"},
  };
  for (const auto& c : cases) {
    const CliResult run = run_cli(c.args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
}  // namespace tw::test
