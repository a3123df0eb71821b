/*
 * Builds fixtures for tests and runs the real program. make_ines_image assembles an iNES image in
 * memory, and temp_path hands out names inside one temporary folder made once per process. The
 * small file helpers read and write whole files, and capture_text collects what a function prints
 * to a stdio stream. run_cli forks and execs the program binary with stdout and stderr redirected
 * to files from temp_path, waits for it, then reads those files back with read_text_file and
 * returns them with the exit code and any ending signal.
 */
#include "tests/test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tw::test {

std::vector<u8> make_ines_image(u8 mapper, u8 prg_16k, u8 chr_8k, const std::vector<u8>& code, u8 flags6_low) {
  // Flags 6 takes the mapper's low nibble in its high half plus flags6_low, and flags 7 takes the
  // mapper's high nibble; mapper 4 gives flags 6 = 0x40 and flags 7 = 0x00.
  std::vector<u8> image = {
      'N', 'E', 'S', 0x1A, prg_16k, chr_8k, u8((mapper & 0x0F) << 4 | (flags6_low & 0x0F)), u8(mapper & 0xF0), 0, 0,
      0,   0,   0,   0,    0,       0};
  const size_t prg_size = size_t(prg_16k) * 16384;
  std::vector<u8> prg(prg_size, 0xEA);
  // With prg_16k of 0 there is no bank, so neither the code nor the vectors are written.
  if (prg_size >= 16384) {
    const size_t last_bank = prg_size - 16384;
    std::copy(code.begin(), code.end(), prg.begin() + long(last_bank));
    // Vectors at the top of the last bank; the code runs at $C000.
    for (size_t v = 0x3FFA; v < 0x4000; v += 2) {
      prg[last_bank + v] = 0x00;
      prg[last_bank + v + 1] = 0xC0;
    }
  }
  image.insert(image.end(), prg.begin(), prg.end());
  image.insert(image.end(), size_t(chr_8k) * 8192, 0x00);
  return image;
}

std::string temp_path(const std::string& name) {
  // The lambda runs once per process, so all paths share one folder; if mkdtemp fails, names fall
  // back to /tmp itself.
  static const std::string folder = [] {
    char pattern[] = "/tmp/tarnowick-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder + "/" + name;
}

void write_file(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string capture_text(const std::function<void(std::FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  // open_memstream's buffer and size are only final after fclose, so the stream is closed before
  // the string is built, and the malloc'd buffer is freed afterwards.
  std::FILE* out = open_memstream(&buffer, &size);
  write(out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

CliResult run_cli(const std::vector<std::string>& args, long file_size_limit) {
  // The counter gives each run its own output and error file names within the process.
  static int serial = 0;
  const std::string out_path = temp_path("cli-out-" + std::to_string(serial));
  const std::string err_path = temp_path("cli-err-" + std::to_string(serial++));
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(120);  // a run that hangs ends as a failed test, not a stuck suite
    const rlimit size{rlim_t(file_size_limit), rlim_t(file_size_limit)};
    // A negative limit means no limit; the child exits with 127 if the limit or either redirection
    // cannot be set.
    if (file_size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    if (!std::freopen(out_path.c_str(), "w", stdout) || !std::freopen(err_path.c_str(), "w", stderr)) _exit(127);
    // The last argument 0 keeps any value the test has already set in the environment.
    setenv("TARNOWICK_NO_LAUNCHER", "1", 0);  // no one would answer a launcher; a test may ask for it with "0"
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("tarnowick"));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv only returns on failure, which the child reports as exit code 127.
    execv(TARNOWICK_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The code is -1 unless the child exited normally, and the signal field is set only when a
  // signal ended it.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text_file(out_path), read_text_file(err_path),
          WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace tw::test
