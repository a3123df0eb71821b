// Files a user names on the command line: hostile inputs end in bounded time with a message, outputs
// never overwrite an input or each other, and a failed write fails the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/test_support.h"

namespace tw::test {
namespace {

// Returns the path of a plain image. The function-local static writes the file on the first call
// only, and every later call gets the same path. Later checks rebuild the bytes with the same
// make_ines_image arguments and compare them with the file, to show that nothing wrote to it.
const std::string& image() {
  static const std::string path = [] {
    const std::string p = temp_path("files.nes");
    write_file(p, make_ines_image(0, 1, 1));
    return p;
  }();
  return path;
}

// A battery-backed MMC1 board, so that --save-file has something to load.
const std::string& battery_image() {
  static const std::string path = [] {
    const std::string p = temp_path("battery.nes");
    write_file(p, make_ines_image(1, 2, 1, {0x4C, 0x00, 0xC0}, 0x02));
    return p;
  }();
  return path;
}

// A named pipe with owner-only permissions, created once. It stands for an input that a
// regular-file check must turn away before anything tries to read it.
const std::string& fifo() {
  static const std::string path = [] {
    const std::string p = temp_path("fifo");
    mkfifo(p.c_str(), 0600);
    return p;
  }();
  return path;
}

// A directory under the temp path, created once. If the directory is already there,
// create_directory returns false and leaves it as it is.
const std::string& folder() {
  static const std::string path = [] {
    const std::string p = temp_path("a-folder");
    std::filesystem::create_directory(p);
    return p;
  }();
  return path;
}

// A path that every option reading a file must refuse, with the text the message prints after that
// path.
struct HostileInput {
  std::string path;
  std::string reason;  // as the image load reports it
};

// The last path runs below a regular file, so it can never exist. Its reason is therefore "cannot
// be read" rather than "not a regular file".
std::vector<HostileInput> hostile_inputs() {
  return {{fifo(), "not a regular file"},
          {folder(), "not a regular file"},
          {"/dev/zero", "not a regular file"},
          {"/dev/urandom", "not a regular file"},
          {image() + "/below-a-file", "cannot be read"}};
}

// Each hostile path is given as the image and must end with exit code 2 and two lines: the general
// load failure, then the path with its reason. /dev/zero and /dev/urandom never reach end of file,
// so a run that finishes at all has refused them by their kind and not by reading them.
TEST(CommandLineFiles, HostileImagesAreRefused) {
  for (const HostileInput& input : hostile_inputs()) {
    const CliResult result = run_cli({input.path, "--frames", "1"});
    EXPECT_EQ(result.code, 2) << input.path;
    EXPECT_EQ(result.err, "cannot load selected ROM (invalid or unsupported cartridge)\n" + input.path + ": " +
                              input.reason + "\n");
  }
}

// The same paths are passed to each option that reads a file. The save-file case uses the battery
// image, since the plain image has nothing for --save-file to load.
TEST(CommandLineFiles, HostileInputFilesAreRefused) {
  for (const HostileInput& input : hostile_inputs()) {
    const struct {
      std::vector<std::string> args;
      std::string message;
    } cases[] = {
        {{battery_image(), "--save-file", input.path}, "cannot read save " + input.path + ": " + input.reason + "\n"},
        {{image(), "--input", input.path}, "cannot read " + input.path + "\n"},
        {{image(), "--zapper-port", "2", "--zapper-input", input.path},
         "cannot read Zapper input " + input.path + "\n"},
    };
    for (const auto& c : cases) {
      std::vector<std::string> args = c.args;
      // --frames 1 goes after the case's own arguments, so c.args[1] is still the option name that
      // a failed expectation prints.
      args.insert(args.end(), {"--frames", "1"});
      const CliResult result = run_cli(args);
      EXPECT_EQ(result.code, 2) << c.args[1] << " " << input.path;
      // Only the save-file message carries the reason; the --input and --zapper-input messages end
      // at the path.
      EXPECT_EQ(result.err, c.message);
    }
  }
}

TEST(CommandLineFiles, OutputsThatNameAnInputOrEachOtherAreRefused) {
  const std::string script = temp_path("files-script.txt");
  write_file(script, {'0', ' ', 'A', '\n'});
  const std::string hash = temp_path("files.hash");
  // A relative spelling of the image path, so this case passes only if outputs are matched by
  // file, not by string.
  const std::string relative_image = std::filesystem::relative(image()).string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--hash-out", image()}, "--hash-out " + image() + " is the same file as the image\n"},
      {{"--wav-out", relative_image}, "--wav-out " + relative_image + " is the same file as the image\n"},
      {{"--input", script, "--state-frame", "0", "--state-out", script},
       "--state-out " + script + " is the same file as --input\n"},
      {{"--hash-out", hash, "--ring-out", hash}, "--ring-out " + hash + " is the same file as --hash-out\n"},
      {{"--save-file", hash, "--screenshot", hash}, "--screenshot " + hash + " is the same file as --save-file\n"},
  };
  // Fresh bytes from image()'s arguments. After the refusals they show that the image was never
  // truncated or written.
  const std::vector<u8> image_bytes = make_ines_image(0, 1, 1);
  for (const auto& c : cases) {
    std::vector<std::string> args = {image(), "--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << c.args[0];
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_EQ(read_text_file(image()), std::string(image_bytes.begin(), image_bytes.end()));
  // No refused case may create the hash file, even where it came first of two clashing outputs.
  EXPECT_FALSE(std::filesystem::exists(hash));
  // The settings file of a window run is written before anything else happens.
  const CliResult config = run_cli({image(), "--hidden", "--config", image()});
  EXPECT_EQ(config.code, 2);
  EXPECT_EQ(config.err, "--config " + image() + " is the same file as the image\n");
  // The window run leaves the image untouched as well, so its settings file was checked before it
  // was written.
  EXPECT_EQ(read_text_file(image()), std::string(image_bytes.begin(), image_bytes.end()));
  // Devices may take several outputs.
  EXPECT_EQ(run_cli({image(), "--frames", "1", "--hash-out", "/dev/null", "--wav-out", "/dev/null"}).code, 0);
}

// A numbered output writes a file a frame; every name it can make is checked before the first frame.
TEST(CommandLineFiles, NumberedOutputsThatWouldNameAnotherFileAreRefused) {
  // The numbered names here are the stem, an underscore and five digits. A screenshot of .../g.nes
  // taken every frame therefore reaches g_00001.nes at frame 1, which is the image itself.
  const std::string folder = temp_path("numbered");
  std::filesystem::create_directory(folder);
  const std::string numbered_image = folder + "/g_00001.nes";
  const std::vector<u8> image_bytes = make_ines_image(0, 1, 1);
  write_file(numbered_image, image_bytes);
  const std::string shot = folder + "/shot.png";
  const std::string shot_hash = folder + "/shot_00001.png";
  const std::string picture = folder + "/p_00011.png";
  // Three known bytes, so that a later read shows the picture was never overwritten.
  write_file(picture, {1, 2, 3});
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--screenshot", folder + "/g.nes", "--shot-every", "1"},
       "--screenshot " + folder + "/g.nes with its frame numbers names the same file as the image\n"},
      {{"--present-out", folder + "/p", "--present-every", "1", "--hash-out", picture},
       "--present-out " + folder + "/p with its frame numbers names the same file as --hash-out\n"},
      {{"--hash-out", shot_hash, "--screenshot", shot, "--shot-every", "1"},
       "--screenshot " + shot + " with its frame numbers names the same file as --hash-out\n"},
      {{"--screenshot", shot, "--shot-every", "1", "--present-out", folder + "/shot", "--present-every", "1"},
       "--present-out " + folder + "/shot with its frame numbers names the same file as --screenshot\n"},
  };
  for (const auto& c : cases) {
    // Two frames, so frames 0 and 1 are played and a per-frame output can name both _00000 and
    // _00001.
    std::vector<std::string> args = {numbered_image, "--frames", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << c.args[0];
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_EQ(read_text_file(numbered_image), std::string(image_bytes.begin(), image_bytes.end()));
  EXPECT_EQ(read_text_file(picture), std::string("\x01\x02\x03"));
  // shot_00001.png is the name the refused screenshot cases would have written at frame 1.
  EXPECT_FALSE(std::filesystem::exists(shot_hash));
  // Names that only look alike are other files.
  const CliResult apart = run_cli({numbered_image, "--frames", "2", "--screenshot", shot, "--shot-every", "1",
                                   "--hash-out", folder + "/shot_0001.png"});
  // shot_0001.png has four digits, so it never equals a name the screenshot makes, and the run
  // must succeed. The error text is printed if it does not.
  EXPECT_EQ(apart.code, 0) << apart.err;
}

// Outputs are opened (and truncated) only once every input has been read and accepted.
TEST(CommandLineFiles, ARefusedInputLeavesTheOutputsAsTheyWere) {
  // The hash file starts with known contents. If outputs were opened before the Zapper script was
  // refused, the failed run would have truncated the hash file.
  const std::string script = temp_path("refused-zapper.txt");
  const std::string hash = temp_path("kept.hash");
  write_file(script, {'x', '\n'});
  write_file(hash, {'k', 'e', 'p', 't', '\n'});
  const CliResult result =
      run_cli({image(), "--frames", "1", "--zapper-port", "2", "--zapper-input", script, "--hash-out", hash});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(read_text_file(hash), "kept\n");
}

// Two names of one file that does not exist yet, through a linked folder, are one output.
TEST(CommandLineFiles, OutputsThroughALinkedFolderAreOneFile) {
  const std::filesystem::path real = temp_path("files-real-folder");
  const std::filesystem::path link = temp_path("files-linked-folder");
  // Both leftovers are removed so that create_directory_symlink, which fails if the link already
  // exists, starts clean. remove deletes the link itself, not the folder it points to.
  std::filesystem::remove_all(real);
  std::filesystem::remove(link);
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, link);
  // Neither x.out exists yet, so the two spellings can only be matched through their folders, with
  // the link resolved.
  const std::string first = (real / "x.out").string();
  const std::string second = (link / "x.out").string();
  const CliResult result = run_cli({image(), "--frames", "1", "--hash-out", first, "--wav-out", second});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "--wav-out " + second + " is the same file as --hash-out\n");
  // The refusal comes before --hash-out can create its file through the real folder.
  EXPECT_FALSE(std::filesystem::exists(real / "x.out"));
}

TEST(CommandLineFiles, FailedWritesFailTheRun) {
  // /dev/full refuses every write for lack of space. Each output option must turn that into exit
  // code 2 and the same "cannot write" line.
  const std::vector<std::vector<std::string>> cases = {
      {"--hash-out", "/dev/full"},
      {"--trace-frame", "0", "--trace-out", "/dev/full"},
      {"--wav-out", "/dev/full"},
      {"--frame-log", "/dev/full"},
      {"--frame-log", "/dev/full", "--frame-log-at", "mesen"},
      {"--screenshot", "/dev/full"},
      {"--state-frame", "0", "--state-out", "/dev/full"},
      {"--mem-frame", "0", "--mem-out", "/dev/full"},
      {"--ring-out", "/dev/full"},
  };
  for (const std::vector<std::string>& option : cases) {
    std::vector<std::string> args = {image(), "--frames", "2"};
    args.insert(args.end(), option.begin(), option.end());
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.code, 2) << option[0];
    EXPECT_EQ(result.err, "cannot write /dev/full\n") << option[0];
  }
  // A named pipe as an output must end in the same message rather than leave the run waiting.
  const CliResult to_fifo = run_cli({image(), "--frames", "2", "--hash-out", fifo()});
  EXPECT_EQ(to_fifo.code, 2);
  EXPECT_EQ(to_fifo.err, "cannot write " + fifo() + "\n");
}

TEST(CommandLineFiles, RealtimeRunsAreNotFasterThanTheConsole) {
  const auto start = std::chrono::steady_clock::now();
  const CliResult result = run_cli({image(), "--frames", "15", "--realtime"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.code, 0) << result.err;
  // 15 frames divided by 60.0988 is about 0.2496 s; less 0.002, the run must take at least about
  // 0.2476 s.
  EXPECT_GE(seconds, 15 / 60.0988 - 0.002);
}

}  // namespace
}  // namespace tw::test
