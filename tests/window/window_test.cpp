// Real windows on a virtual X display. CTest runs this program through xvfb-run with SDL's dummy audio
// driver and software renderer, so the pixels a window shows repeat exactly from run to run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "frontend/window.h"
#include "frontend/window_presentation.h"
#include "frontend/window_state.h"
#include "frontend/zapper_mouse.h"
#include "machine/machine.h"
#include "ppu/colour_table.h"
#include "present/presentation.h"
#include "run/frame_loop.h"
#include "run/png_writer.h"
#include "tests/test_support.h"
#include "tests/testrom_runner.h"

namespace tw::test {
namespace {

const std::string kDemo = std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes";

// Makes the named folder under the test temporary path and returns its path; create_directories
// also makes missing parents and leaves an existing folder as it is, so a rerun writes into the
// same folder.
std::string folder_for(const std::string& name) {
  const std::string folder = temp_path(name);
  std::filesystem::create_directories(folder);
  return folder;
}

// Appends "_", the frame number zero-padded to five digits, and ".png" to the stem, the pattern
// the program uses for numbered captures: numbered("dir/window", 11) gives "dir/window_00011.png".
// Larger numbers just take more digits, and 32 bytes hold any long.
std::string numbered(const std::string& stem, long frame_number) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%05ld.png", frame_number);
  return stem + suffix;
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& bytes) {
  // A PNG starts with an 8-byte signature and the IHDR chunk's length and type, so width and
  // height are the big-endian words at bytes 16 and 20. Anything shorter, such as an unreadable or
  // empty file, gives {0, 0}, which equals no real size.
  if (bytes.size() < 24) return {0, 0};
  const auto be32 = [&](size_t at) {
    int value = 0;
    // The u8 cast keeps bytes of 0x80 and above from sign-extending through char; bytes 00 00 01
    // 00 give 256.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | int(u8(bytes[at + i]));
    return value;
  };
  return {be32(16), be32(20)};
}

// Counts newline characters only, so "one line\n" counts 1 and a last line without a newline is
// not counted.
int count_lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Sets an environment variable (null: removes it) for one scope; the program runs inherit it.
class ScopedEnvironment {
 public:
  // The old value is saved before anything changes, so the destructor can put it back.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // Restores the saved value, or removes the variable again when it was absent at construction.
  ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  // Empty means the variable did not exist, which is restored differently from a variable that was
  // set.
  std::optional<std::string> old_;
};

// The program running in the background in `folder`, its output in files there.
pid_t start_program(const std::vector<std::string>& args, const std::string& folder) {
  // The child changes into `folder` so that relative paths, such as the screenshot key's files and
  // "p.png", land there. It also sends its output to out.txt and err.txt. If any of these steps
  // fails, it ends with 127 through _exit, which skips the stdio flushing and exit handlers copied
  // from the test process.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr))
      _exit(127);
    // execv takes non-const char pointers; the strings stay valid in the child's copy of memory
    // until the exec replaces it.
    std::vector<char*> argv{const_cast<char*>("tarnowick")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure, which then also ends the child with 127.
    execv(TARNOWICK_BIN, argv.data());
    _exit(127);
  }
  // The parent returns at once without waiting; the test must call wait_program on this pid to
  // reap the child.
  return pid;
}

// Blocks until the child ends and returns its exit code, or -1 when it did not exit normally, for
// example when a signal ended it.
int wait_program(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowRun, PresentedWindowEqualsTheHeadlessPictureOfTheSameFrame) {
  const std::string folder = folder_for("present");
  // A hidden window at scale 1 runs 30 frames and writes a capture every 10 presentations; the
  // headless run writes a screenshot every 10 frames for the same 30 frames.
  const CliResult window = run_cli({kDemo, "--exit-after", "30", "--hidden", "--scale", "1", "--present-out",
                                    folder + "/window.png", "--present-every", "10"});
  ASSERT_EQ(window.code, 0) << window.err;
  const CliResult headless =
      run_cli({kDemo, "--frames", "30", "--screenshot", folder + "/headless.png", "--shot-every", "10"});
  ASSERT_EQ(headless.code, 0) << headless.err;
  // The window names a capture by the frames completed, the headless run by the frame just run.
  for (long frame_number : {0L, 10L, 20L}) {
    // So window_00001.png is compared with headless_00000.png, window_00011.png with
    // headless_00010.png, and window_00021.png with headless_00020.png, byte for byte.
    const std::string shown = read_text_file(numbered(folder + "/window", frame_number + 1));
    // Without this check, two unread files would both read as empty and pass the comparison below.
    ASSERT_FALSE(shown.empty()) << frame_number;
    EXPECT_EQ(shown, read_text_file(numbered(folder + "/headless", frame_number))) << frame_number;
  }
}

TEST(WindowRun, CaptureCoversTheWholeScaledWindow) {
  const std::string folder = folder_for("scaled");
  const CliResult window = run_cli({kDemo, "--exit-after", "2", "--hidden", "--scale", "2", "--present-out",
                                    folder + "/window.png", "--present-every", "1"});
  ASSERT_EQ(window.code, 0) << window.err;
  // At scale 2 the 256x240 console picture fills a 512x480 window, and the capture is the whole
  // window.
  EXPECT_EQ(png_size(read_text_file(numbered(folder + "/window", 2))), std::make_pair(512, 480));
}

// WindowScale 8 would make a 2048x1920 window on the 1280x1024 screen: the largest scale that fits
// opens instead, and the run says so.
TEST(WindowRun, AScaleTooLargeForTheDisplayOpensTheLargestThatFits) {
  const std::string folder = folder_for("too-large");
  const std::string config = folder + "/config.ini";
  const std::string text = "[Display]\nWindowScale = 8\n";
  write_file(config, std::vector<u8>(text.begin(), text.end()));
  const CliResult window = run_cli({kDemo, "--exit-after", "2", "--hidden", "--config", config, "--present-out",
                                    folder + "/window.png", "--present-every", "1"});
  ASSERT_EQ(window.code, 0) << window.err;
  // The height decides: 1024 / 240 allows at most 4, and the width would allow 5; scale 4 makes
  // the 1024x960 capture checked below.
  EXPECT_NE(window.out.find("[cyc ui] window scale 8 does not fit the display's usable 1280x1024: scale 4\n"),
            std::string::npos)
      << window.out;
  EXPECT_EQ(png_size(read_text_file(numbered(folder + "/window", 2))), std::make_pair(1024, 960));
}

TEST(WindowRun, ScreenshotKeySavesAPictureTheHeadlessRunShowsToo) {
  const std::string folder = folder_for("shot-key");
  // The window is not hidden here, so xdotool can find it by its title, which is the ROM name
  // without folder and extension.
  const pid_t pid = start_program({kDemo, "--exit-after", "150", "--scale", "1"}, folder);
  // xdotool waits up to 20 seconds for the window, focuses it and taps F12. std::system gives 0
  // only when the whole command chain succeeded.
  const int pressed = std::system(
      "timeout 20 xdotool search --sync --name '^tarnowick_demo$' windowfocus --sync "
      "sleep 0.3 keydown F12 sleep 0.1 keyup F12");
  // The program is waited for before the key result is asserted, so a failed key press cannot
  // return early and leave it running.
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(pressed, 0);
  // The screenshot key writes numbered files, starting at 0000, in the program's working folder
  // and names each on stdout.
  EXPECT_NE(read_text_file(folder + "/out.txt").find("\nsaved cyc_shot_0000.png\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/cyc_shot_0001.png"));  // one press, one picture
  const std::string shot = read_text_file(folder + "/cyc_shot_0000.png");
  // At scale 1 the shot has the console's 256x240 size.
  ASSERT_EQ(png_size(shot), std::make_pair(256, 240));
  const CliResult headless =
      run_cli({kDemo, "--frames", "150", "--screenshot", folder + "/headless.png", "--shot-every", "1"});
  ASSERT_EQ(headless.code, 0);
  // The moment of the key press is not fixed, so the shot only has to equal one of the 150
  // headless frames.
  int matches = 0;
  for (long frame_number = 0; frame_number < 150; ++frame_number)
    matches += read_text_file(numbered(folder + "/headless", frame_number)) == shot;
  EXPECT_GE(matches, 1);
  // ASSERT failures return before this line, so the folder and its out.txt and err.txt stay behind
  // for a failed run.
  std::filesystem::remove_all(folder);
}

// The settings file rebinds a shortcut; the fullscreen shortcut saves the file at once, keeping the
// lines this program does not know.
TEST(WindowRun, SettingsFileBindsTheKeysAndKeepsItsOwnLines) {
  const std::string folder = folder_for("config-keys");
  const std::string config = folder + "/config.ini";
  const std::string original = "# my keys\n[Keyboard.Shortcuts]\nscreenshot = F5\n[Mine]\nkeep = this\n";
  write_file(config, std::vector<u8>(original.begin(), original.end()));
  // The keys are F12 (its default binding, replaced here), then F5 (now the screenshot), then F11
  // (fullscreen), each after a short pause.
  const pid_t pid = start_program({kDemo, "--exit-after", "150", "--scale", "1", "--config", config}, folder);
  const int pressed = std::system(
      "timeout 20 xdotool search --sync --name '^tarnowick_demo$' windowfocus --sync "
      "sleep 0.3 keydown F12 sleep 0.1 keyup F12 sleep 0.1 keydown F5 sleep 0.1 keyup F5 "
      "sleep 0.1 keydown F11 sleep 0.1 keyup F11");
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(pressed, 0);
  // The single saved picture comes from F5, because F12 no longer takes one.
  EXPECT_NE(read_text_file(folder + "/out.txt").find("\nsaved cyc_shot_0000.png\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/cyc_shot_0001.png"));  // F12 no longer takes one
  const std::string saved = read_text_file(config);
  // rfind at position 0 checks that the saved file begins with the original lines in their order,
  // followed by a disk binding written into the same section.
  EXPECT_EQ(saved.rfind("# my keys\n[Keyboard.Shortcuts]\nscreenshot = F5\ndisk = D\n", 0), 0u) << saved;
  // The unknown [Mine] section survives unchanged, and a [Display] section follows it. WindowScale
  // = 3 is expected there even though the run was given --scale 1.
  EXPECT_NE(saved.find("\n[Mine]\nkeep = this\n[Display]\nWindowScale = 3\nFullscreen = 1\n"), std::string::npos)
      << saved;
  std::filesystem::remove_all(folder);
}

TEST(WindowRun, InputScriptsThatCannotBeReadEndTheRunWithExitTwo) {
  const std::string folder = folder_for("bad-scripts");
  const std::string pad = folder + "/pad.txt", input = folder + "/input.txt";
  // The pad script has a number and an input name that the program does not know.
  write_file(pad, {'5', ' ', 'j', 'u', 'm', 'p', '\n'});
  const struct {
    std::vector<std::string> option;
    std::string message;
  } cases[] = {
      {{"--virtual-pad", pad}, pad + ": unknown controller input jump\n"},
      {{"--window-input", input}, "cannot read " + input + "\n"},
  };
  // input.txt is never written, so the window input case always meets a file that cannot be read.
  for (const auto& c : cases) {
    // Settings go to c.ini in the test folder, which is never written beforehand.
    std::vector<std::string> args = {kDemo, "--exit-after", "5", "--hidden", "--config", folder + "/c.ini"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << c.option[0];
    // The whole error output must be this one line.
    EXPECT_EQ(result.err, c.message);
  }
}

// The highest frame number among the window's numbered captures "p_NNNNN.png" in `folder`.
long last_capture(const std::string& folder) {
  // -1 means no capture has been written yet.
  long last = -1;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    long frame_number = -1;
    // sscanf returns 1 whenever the name starts with "p_" and a number, so out.txt and err.txt are
    // skipped.
    if (std::sscanf(entry.path().filename().c_str(), "p_%ld.png", &frame_number) == 1)
      last = std::max(last, frame_number);
  }
  return last;
}

TEST(WindowRun, UnfocusedWindowWaitsWithPauseUnfocused) {
  const std::string folder = folder_for("pause");
  // "p.png" is relative and so lands in `folder`; every frame's presentation is captured, and a
  // capture's number is the count of frames completed.
  const pid_t pid = start_program({kDemo, "--exit-after", "300", "--scale", "1", "--pause-unfocused", "--present-out",
                                   "p.png", "--present-every", "1"},
                                  folder);
  // Without a window manager the new window has the focus; giving it to the root window takes it away.
  const int unfocused = std::system(
      "timeout 20 xdotool search --sync --name '^tarnowick_demo$' >/dev/null && "
      "xdotool windowfocus \"$(xdotool search --maxdepth 0 --name '.*' | head -n 1)\"");
  // The first pause lets the window stop. The second lets any frames that still ran show up as a
  // higher capture number.
  usleep(300000);
  const long waiting_at = last_capture(folder);
  usleep(500000);
  // A waiting window goes on presenting the frame it stopped at and runs none.
  EXPECT_EQ(last_capture(folder), waiting_at);
  // It stopped before the end of the run, so the wait happened and the run did not simply finish.
  EXPECT_LT(waiting_at, 300);
  const int focused = std::system("timeout 20 xdotool search --name '^tarnowick_demo$' windowfocus");
  if (focused != 0) kill(pid, SIGTERM);  // it would wait for the focus for ever
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  EXPECT_EQ(unfocused, 0);
  EXPECT_EQ(focused, 0);
  // Once focused again, the program runs to the end: the last capture is numbered after all 300
  // completed frames.
  EXPECT_EQ(last_capture(folder), 300);
  std::filesystem::remove_all(folder);
}

TEST(WindowRun, HiddenWindowNeverWaitsForFocus) {
  // If a hidden window waited for the focus, this call would never return.
  const CliResult result = run_cli({kDemo, "--exit-after", "5", "--hidden", "--pause-unfocused"});
  EXPECT_EQ(result.code, 0) << result.err;
}

TEST(WindowRun, UncappedRunNeedsAPositiveFrameLimitAndReportsItsSpeed) {
  // Both a missing frame limit and a limit of 0 are refused with exit code 2 before anything runs.
  for (const std::vector<std::string>& limit : {std::vector<std::string>{}, {"--exit-after", "0"}}) {
    std::vector<std::string> args = {kDemo, "--uncapped", "--hidden"};
    args.insert(args.end(), limit.begin(), limit.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "--uncapped requires a positive --exit-after frame limit\n");
  }
  const CliResult result = run_cli({kDemo, "--uncapped", "--hidden", "--exit-after", "20"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("window benchmark: ppu=LLE frames=20 seconds="), std::string::npos) << result.out;
  // audio_device=1 shows that the sound device opened, as it does under SDL's dummy driver.
  EXPECT_NE(result.out.find(" audio_device=1 audio_enabled=1 produced_samples="), std::string::npos) << result.out;
}

TEST(WindowRun, NoDisplayFailsAtOnceWithOneLine) {
  // With neither variable set, SDL has no X or Wayland display to connect to.
  const ScopedEnvironment no_display("DISPLAY", nullptr);
  const ScopedEnvironment no_wayland("WAYLAND_DISPLAY", nullptr);
  // Without a runtime folder the Wayland library prints a line of its own while SDL looks for a display.
  const std::string runtime = folder_for("runtime");
  // The XDG base directory rules expect a runtime folder that only its owner may use.
  chmod(runtime.c_str(), 0700);
  const ScopedEnvironment runtime_folder("XDG_RUNTIME_DIR", runtime.c_str());
  // No --hidden is needed, because the run fails before any window opens.
  const CliResult result = run_cli({kDemo, "--exit-after", "5"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err,
            "SDL initialization failed: no display found for the game window (DISPLAY is not set or "
            "cannot be opened)\n");
}

TEST(WindowRun, AudioThatCannotOpenLeavesASilentWorkingWindow) {
  // An unknown driver name makes opening the sound device fail, while the video part still starts.
  const ScopedEnvironment no_audio("SDL_AUDIODRIVER", "no-such-driver");
  const CliResult result = run_cli({kDemo, "--exit-after", "10", "--hidden", "--uncapped"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(count_lines(result.err), 1) << result.err;
  EXPECT_EQ(result.err.rfind("SDL audio: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(" (continuing without sound)\n"), std::string::npos) << result.err;
  // All 10 frames ran, and the benchmark line reports that no sound device is open.
  EXPECT_NE(result.out.find("frames=10 "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" audio_device=0 "), std::string::npos) << result.out;
}

// The window's presentation driven from this process, on the bundled demo after 30 frames.
class GameWindow : public ::testing::Test {
 protected:
  // This runs once for the whole suite: the demo is loaded and advanced 30 frames, so every test
  // compares against the same console picture from frame_rgb.
  static void SetUpTestSuite() {
    ASSERT_TRUE(start_test_rom(kDemo));
    for (int f = 0; f < 30; ++f) run_frame();
  }

  // Each test gets its own window at scale 1, hidden unless a subclass sets shown_window before
  // calling this.
  void SetUp() override {
    WindowOptions options;
    options.title = "window test";
    options.scale = 1;
    options.hidden = !shown_window;
    ASSERT_TRUE(open_game_window(options));
  }

  // The view mode and the Zapper port are global, so they go back to stock and port 0 before the
  // next test.
  void TearDown() override {
    close_game_window();
    set_view_mode(kViewStock);
    set_zapper_port(0);
  }

  // Read only by SetUp, so it must be set before GameWindow::SetUp runs.
  bool shown_window = false;

  // The X server confirms a new window size with an event of its own.
  static bool wait_for_drawable_width(int wanted) {
    // Polls the renderer's output size up to 200 times, 10 ms apart (about two seconds), because
    // the new size arrives only after the X server's event has been pumped.
    int width = 0, height = 0;
    for (int tries = 0; tries < 200; ++tries) {
      SDL_PumpEvents();
      SDL_GetRendererOutputSize(game_window.renderer, &width, &height);
      if (width == wanted) return true;
      SDL_Delay(10);
    }
    return false;
  }

  // As the loop does: a mode change takes effect after a presentation; the window then takes its size.
  static void present_and_resize() {
    // An empty Crosshair is not known, so no crosshair is drawn.
    draw_frame({});
    SDL_RenderPresent(game_window.renderer);
    // The pending width must be applied first, since apply_window_settings sizes the window from
    // it.
    apply_pending_width();
    apply_window_settings();
    EXPECT_TRUE(wait_for_drawable_width(presented_width()));
  }

  // The console picture centred in a black picture of `width`, as the window should show it.
  static std::vector<u32> expected_picture(int width) {
    // Opaque black everywhere, then the console picture at x0: width 426 gives x0 = 85 and bars of
    // 85 columns on both sides; width 640 gives x0 = 192.
    std::vector<u32> pixels(size_t(width) * 240, 0xFF000000u);
    const int x0 = (width - 256) / 2;
    const u32* console = frame_rgb();
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 256; ++x) pixels[size_t(y * width + x0 + x)] = console[y * 256 + x];
    return pixels;
  }

  static std::string window_capture(const std::string& path) {
    int width = 0, height = 0;
    const char* error = nullptr;
    // The width and height it reports are not used; the file's bytes are compared instead.
    EXPECT_TRUE(write_window_png(path.c_str(), width, height, error)) << (error ? error : "");
    return read_text_file(path);
  }

  static std::string png_of(const std::vector<u32>& pixels, int width, const std::string& path) {
    // Tests compare these bytes with a window capture, so equal pixels must encode to equal files
    // through both writers.
    EXPECT_TRUE(write_png(path.c_str(), pixels.data(), width, 240));
    return read_text_file(path);
  }
};

TEST_F(GameWindow, EachViewModeShowsTheConsolePictureBetweenBlackBars) {
  const std::string folder = folder_for("modes");
  // Each view mode is paired with the picture width it must present, 240 rows high.
  const std::pair<int, int> modes[] = {{kViewStock, 256}, {kView16x9, 426}, {kView21x9, 560}, {kView32x9, 854}};
  for (const auto& [mode, width] : modes) {
    set_view_mode(mode);
    present_and_resize();
    ASSERT_EQ(presented_width(), width) << mode;
    // The frame drawn in present_and_resize came before the new size, so it is drawn again at that
    // size before the capture.
    draw_frame({});
    // The file names start with the mode name's first letter followed by the width, for example a
    // name ending in 426.
    const std::string name = folder + "/" + view_mode_name(mode)[0] + std::to_string(width);
    const std::string shown = window_capture(name + "-window.png");
    EXPECT_EQ(png_size(shown), std::make_pair(width, 240)) << mode;
    EXPECT_EQ(shown, png_of(expected_picture(width), width, name + "-expected.png")) << mode;
    ASSERT_TRUE(write_picture_png((name + "-picture.png").c_str()));
    // write_picture_png must produce exactly the window's capture.
    EXPECT_EQ(read_text_file(name + "-picture.png"), shown) << mode;
  }
}

TEST_F(GameWindow, FitModeFollowsTheWindowShape) {
  SDL_SetWindowSize(game_window.window, 1280, 480);
  ASSERT_TRUE(wait_for_drawable_width(1280));
  // The presentation is told the drawable size directly; it does not read it from the window.
  set_drawable_size(1280, 480);
  set_view_mode(kViewFit);
  EXPECT_EQ(presented_width(), 256);  // not before the next presentation
  present_and_resize();
  // A height of 480 holds the picture at twice its size, so the 1280 columns hold 1280 / 2 = 640
  // picture columns.
  EXPECT_EQ(presented_width(), 640);
  draw_frame({});
  const std::string folder = folder_for("fit");
  EXPECT_EQ(window_capture(folder + "/window.png"), png_of(expected_picture(640), 640, folder + "/expected.png"));
}

TEST_F(GameWindow, CrosshairMarksTheAimOnlyInsideThePictureWhenAZapperIsAttached) {
  const std::string folder = folder_for("crosshair");
  std::vector<u32> marked = expected_picture(256);
  const auto put = [&](int x, int y, u32 colour) { marked[size_t(y * 256 + x)] = colour; };
  // put writes into the 256-wide expected picture. A black 11x3 bar and a black 3x11 bar around
  // (100, 120) outline the cross; white arms of 4 pixels each way are then drawn over them.
  for (int y = 119; y <= 121; ++y)
    for (int x = 95; x <= 105; ++x) put(x, y, 0xFF000000u);
  for (int y = 115; y <= 125; ++y)
    for (int x = 99; x <= 101; ++x) put(x, y, 0xFF000000u);
  for (int d = -4; d <= 4; ++d) {
    put(100 + d, 120, 0xFFFFFFFFu);
    put(100, 120 + d, 0xFFFFFFFFu);
  }
  const std::string with_mark = png_of(marked, 256, folder + "/marked.png");
  const std::string without = png_of(expected_picture(256), 256, folder + "/plain.png");
  struct Case {
    const char* what;
    int zapper_port;
    u8 crosshair_setting;
    Crosshair crosshair;
    bool drawn;
  };
  // Only the first case draws. The others each change one condition: no Zapper attached, the
  // crosshair setting off (on port 2), an aim at column 256 just past the last one, and an aim
  // that is not known.
  const Case cases[] = {
      {"aim inside the picture", 1, 1, {true, 100, 120}, true},
      {"no Zapper attached", 0, 1, {true, 100, 120}, false},
      {"crosshair switched off", 2, 0, {true, 100, 120}, false},
      {"aim right of the picture", 1, 1, {true, 256, 120}, false},
      {"aim not known", 1, 1, {false, 100, 120}, false},
  };
  for (const Case& c : cases) {
    set_zapper_port(c.zapper_port);
    // settings is global, and the crosshair setting changes from case to case here.
    settings.crosshair = c.crosshair_setting;
    draw_frame(c.crosshair);
    EXPECT_EQ(window_capture(folder + "/window.png"), c.drawn ? with_mark : without) << c.what;
  }
}

// A shown window, so that the pointer can enter it.
class ShownGameWindow : public GameWindow {
 protected:
  void SetUp() override {
    // This must happen before GameWindow::SetUp, which reads it when opening the window.
    shown_window = true;
    GameWindow::SetUp();
  }
};

TEST_F(ShownGameWindow, MouseAimsTheZapperInConsoleCoordinates) {
  // At 16:9 the presented width is 426, with 85-column bars, so console column = window column -
  // 85.
  set_view_mode(kView16x9);
  present_and_resize();
  set_zapper_port(1);
  struct Case {
    int window_x, window_y;
    bool in_picture;
    int aim_x, aim_y;  // -1: off screen
  };
  // 185 gives console column 100. Column 425 gives 340, past the picture's last column 255, so
  // that aim is off screen. Column 85 gives console column 0.
  const Case cases[] = {
      {185, 120, true, 100, 120},  // console column 0 is picture column 85
      {40, 30, true, -1, -1},      // on the left bar: a crosshair, but the Zapper sees no screen
      {425, 239, true, -1, -1},
      {85, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SDL_WarpMouseInWindow(game_window.window, c.window_x, c.window_y);
    // The warp takes effect only after events are pumped, so this polls up to two seconds until
    // SDL reports the pointer in this window at the wanted spot.
    for (int tries = 0; tries < 200; ++tries) {
      SDL_PumpEvents();
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      if (SDL_GetMouseFocus() == game_window.window && x == c.window_x && y == c.window_y) break;
      SDL_Delay(10);
    }
    update_zapper_from_mouse();
    const Crosshair crosshair = zapper_crosshair();
    EXPECT_EQ(crosshair.known, c.in_picture) << c.window_x;
    // The crosshair keeps window coordinates, while the Zapper gets console coordinates.
    EXPECT_EQ(crosshair.x, c.window_x);
    EXPECT_EQ(crosshair.y, c.window_y);
    EXPECT_EQ(zapper.x, c.aim_x) << c.window_x;
    EXPECT_EQ(zapper.y, c.aim_y) << c.window_x;
    // No button is pressed, so the trigger stays released.
    EXPECT_EQ(zapper.trigger, 0);
  }
}

}  // namespace
}  // namespace tw::test
