// The launcher at the start of a window run, on a virtual X display: shown or skipped, refusing an
// image that is not the build's, and starting the game with the one that is. Its buttons are clicked
// where the page puts them: Play at (110, 835) and Quit at (310, 835) of the default 1100 x 880
// window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace tw::test {
namespace {

const std::string kDemo = std::string(TARNOWICK_ROM_DIR) + "/tarnowick_demo.nes";
const std::string kOtherRom = std::string(TARNOWICK_ROM_DIR) + "/board_camerica.nes";

// The start-up's one line on where the files of a program in a folder it may write go.
std::string files_line(const std::string& program) {
  return "[cyc files] settings and saves beside the program in " +
         std::filesystem::path(program).parent_path().string() + "; screenshots in the working folder\n";
}

std::string fresh_folder(const std::string& name) {
  const std::string folder = temp_path(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// `program` with the launcher wanted, running in the background in `folder`, its output in files there.
pid_t start_with_launcher(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(120);  // a launcher no click reaches ends as a failed test
    if (chdir(folder.c_str()) != 0 || !std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr))
      _exit(127);
    setenv("TARNOWICK_NO_LAUNCHER", "0", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int wait_program(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the launcher window named `title`, then runs the xdotool steps on it (%1 is the window).
int drive_launcher(const std::string& title, const std::string& steps) {
  const std::string command =
      "timeout 30 xdotool search --sync --name '^" + title + " - Launcher$' windowfocus --sync %1 sleep 0.5 " + steps;
  return std::system(command.c_str());
}

const char* const kClickPlay = " mousemove --window %1 110 835 click 1 sleep 0.5";
const char* const kClickQuit = " mousemove --window %1 310 835 click 1";

TEST(Launcher, IsShownUnlessSkippedAndClosingItEndsTheRunWithoutAGame) {
  const std::string folder = fresh_folder("launcher-shown");
  // The launcher creates keybinds.ini beside the program; the build folder keeps none.
  const std::string keybinds = std::filesystem::path(TARNOWICK_BIN).parent_path() / "keybinds.ini";
  const bool had_keybinds = std::filesystem::exists(keybinds);
  const pid_t pid =
      start_with_launcher(TARNOWICK_BIN, {kDemo, "--config", folder + "/config.ini", "--exit-after", "5"}, folder);
  const int clicked = drive_launcher("game", kClickQuit);
  const int code = wait_program(pid);
  EXPECT_TRUE(std::filesystem::exists(keybinds));
  if (!had_keybinds) std::filesystem::remove(keybinds);
  ASSERT_EQ(code, 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(clicked, 0);
  const std::string out = read_text_file(folder + "/out.txt");
  // No build digest: the image is not verified, and nothing of the game ran.
  EXPECT_EQ(out, files_line(TARNOWICK_BIN) + "[cyc ui] launcher ROM not verified: " + kDemo + "\n");
  EXPECT_EQ(read_text_file(folder + "/launcher-window.ini"),
            "# Launcher dimensions in logical UI units.\nlogical_width=1100\nlogical_height=880\n");
}

// A size remembered from a larger screen opens as large as this one allows, and the run says so;
// the buttons stay where the bottom of the window is.
TEST(Launcher, ASizeLargerThanTheDisplayIsClampedToIt) {
  const std::string folder = fresh_folder("launcher-too-tall");
  const std::string remembered = "logical_width=1100\nlogical_height=2000\n";
  write_file(folder + "/launcher-window.ini", std::vector<u8>(remembered.begin(), remembered.end()));
  const pid_t pid =
      start_with_launcher(TARNOWICK_BIN, {kDemo, "--config", folder + "/config.ini", "--exit-after", "5"}, folder);
  const int clicked = drive_launcher("game", " mousemove --window %1 310 979 click 1");
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(clicked, 0);
  EXPECT_NE(read_text_file(folder + "/out.txt")
                .find("[cyc ui] launcher 1100x2000 does not fit the display's usable 1280x1024: 1100x1024\n"),
            std::string::npos)
      << read_text_file(folder + "/out.txt");
}

TEST(Launcher, EnvironmentOrSettingSkipsIt) {
  const std::string folder = fresh_folder("launcher-skipped");
  const std::string config = folder + "/config.ini";
  const std::string skip_setting = "[Launcher]\nSkipLauncher = 1\n";
  write_file(config, std::vector<u8>(skip_setting.begin(), skip_setting.end()));
  const struct {
    const char* what;
    const char* environment;
    std::string config;
  } cases[] = {
      {"TARNOWICK_NO_LAUNCHER=1", "1", folder + "/none.ini"},
      {"SkipLauncher = 1", "0", config},
  };
  for (const auto& c : cases) {
    setenv("TARNOWICK_NO_LAUNCHER", c.environment, 1);
    const CliResult result = run_cli({kDemo, "--config", c.config, "--exit-after", "3", "--hidden"});
    unsetenv("TARNOWICK_NO_LAUNCHER");
    EXPECT_EQ(result.code, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out.find("[cyc ui] launcher"), std::string::npos) << c.what;
    EXPECT_NE(result.out.find("ppu: implementation="), std::string::npos) << c.what;
  }
}

TEST(Launcher, RefusesAnImageThatIsNotTheBuildsAndSaysWhy) {
  const std::string folder = fresh_folder("launcher-wrong");
  const pid_t pid = start_with_launcher(
      TARNOWICK_LAUNCHER_PROBE, {kDemo, kOtherRom, "--config", folder + "/config.ini", "--exit-after", "5"}, folder);
  // Play does nothing for this image; Quit ends the run.
  const int clicked = drive_launcher("launcher_probe", std::string(kClickPlay) + kClickQuit);
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(clicked, 0);
  EXPECT_EQ(read_text_file(folder + "/out.txt"),
            files_line(TARNOWICK_LAUNCHER_PROBE) + "[cyc ui] launcher ROM not recognized: " + kOtherRom + "\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/rom.cfg"));
}

// An image the checks let through but the program cannot start with: Play stays on the page and
// says why (the refusal's own line), and the run goes on until the user leaves.
TEST(Launcher, PlayWithAnImageThatCannotStartStaysAndSaysWhy) {
  std::vector<u8> unknown_board = make_ines_image(0, 1, 1);
  unknown_board[6] = 0x60;
  const struct {
    const char* name;
    std::vector<u8> image;
    const char* reason;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "the file is not an NES image: it has no iNES header"},
      {"board", unknown_board, "board 6 (submapper 0) is not supported by this build"},
  };
  const std::string keybinds = std::filesystem::path(TARNOWICK_BIN).parent_path() / "keybinds.ini";
  const bool had_keybinds = std::filesystem::exists(keybinds);
  for (const auto& c : cases) {
    const std::string folder = fresh_folder(std::string("launcher-cannot-start-") + c.name);
    const std::string image = folder + "/refused.nes";
    write_file(image, c.image);
    const pid_t pid = start_with_launcher(TARNOWICK_BIN, {image, "--config", folder + "/config.ini"}, folder);
    const int clicked = drive_launcher("game", std::string(kClickPlay) + kClickQuit);
    ASSERT_EQ(wait_program(pid), 0) << c.name << ": " << read_text_file(folder + "/err.txt");
    ASSERT_EQ(clicked, 0);
    const std::string verified = "[cyc ui] launcher ROM not verified: " + image + "\n";
    EXPECT_EQ(read_text_file(folder + "/out.txt"),
              files_line(TARNOWICK_BIN) + verified + verified + "[cyc ui] launcher cannot start: " + c.reason + "\n")
        << c.name;
  }
  if (!had_keybinds) std::filesystem::remove(keybinds);
}

TEST(Launcher, VerifiedPickStartsTheGameAndIsRemembered) {
  const std::string folder = fresh_folder("launcher-verified");
  const pid_t pid = start_with_launcher(
      TARNOWICK_LAUNCHER_PROBE, {kDemo, kOtherRom, "--config", folder + "/config.ini", "--exit-after", "5"}, folder);
  // The path field has the keyboard: the build's image replaces the wrong one. xdotool's type takes
  // every word after it, so Enter and Play come in a second command.
  const int typed = drive_launcher("launcher_probe", "key ctrl+a type --delay 5 '" + kDemo + "'");
  const int clicked = drive_launcher("launcher_probe", std::string("key Return sleep 0.3") + kClickPlay);
  ASSERT_EQ(wait_program(pid), 0) << read_text_file(folder + "/err.txt");
  ASSERT_EQ(typed, 0);
  ASSERT_EQ(clicked, 0);
  const std::string out = read_text_file(folder + "/out.txt");
  EXPECT_NE(out.find("[cyc ui] launcher ROM verified: " + kDemo + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ppu: implementation="), std::string::npos) << out;
  EXPECT_EQ(read_text_file(folder + "/rom.cfg"), std::filesystem::absolute(kDemo).string() + "\n");
}

}  // namespace
}  // namespace tw::test
