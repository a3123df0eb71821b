/*
 * Opens a per-run log file once, in the first folder that accepts it, and writes every later line
 * straight to its descriptor with write(), bypassing stdio. All state sits in the one `session`
 * record: the descriptor, the standard streams redirected into the log with their saved originals,
 * and the last emulation position, whose address the crash handler keeps. open_session_log must
 * run first; the other entry points return at once while the descriptor is -1. An atexit hook
 * writes the closing lines, removes the crash handler, restores the streams and closes the log.
 */
#include "diagnostics/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_places.h"
#include "diagnostics/crash_handler.h"

namespace tw {

namespace {

// fd -1 means no log is open; tried makes a failed open final; attempts numbers each file name
// tried, so two tries within one millisecond still get different names.
struct SessionLog {
  int fd = -1;
  bool tried = false;
  unsigned attempts = 0;
  int saved_stdout = -1, saved_stderr = -1;
  // Set only when standard error was redirected into the log, so print_and_log does not write its
  // text twice.
  bool stderr_in_log = false;
  bool exit_recorded = false;
  // Kept current by heartbeat; its address goes to the crash handler, which reads it as volatile.
  EmulationPosition position{};
};

SessionLog session;

void write_formatted(const char* format, va_list args) {
  char text[2048];
  // The buffer holds the 14-byte prefix, the body and one newline; vsnprintf gets one byte less
  // than what remains, so the newline always fits.
  int length = std::snprintf(text, sizeof text, "[diagnostics] ");
  const int body = std::vsnprintf(text + length, sizeof text - size_t(length) - 1, format, args);
  // A truncated body reports its full length, so the total is clamped: with a 3000-byte body it
  // becomes 2046, the newline lands at index 2046 and 2047 bytes are written. On a formatting
  // error only the prefix goes out.
  length = body < 0 ? length : std::min<int>(length + body, int(sizeof text) - 2);
  text[length++] = '\n';
  if (write(session.fd, text, size_t(length)) < 0) return;
}

std::vector<std::string> folder_candidates() {
  const char* chosen = std::getenv("TARNOWICK_DIAGNOSTICS_DIR");
  // A non-empty TARNOWICK_DIAGNOSTICS_DIR replaces every other candidate.
  if (chosen && *chosen) return {chosen};
  std::vector<std::string> folders{file_places().diagnostics};
  // Beside a program whose folder turns out unwritable, the user's state folder still takes the log.
  if (!file_places().beside_program) return folders;
  const char* state_home = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // XDG_STATE_HOME wins over HOME; with neither set only the program's own diagnostics folder is
  // tried.
  if (state_home && *state_home)
    folders.push_back(std::string(state_home) + "/tarnowick/diagnostics");
  else if (home && *home)
    folders.push_back(std::string(home) + "/.local/state/tarnowick/diagnostics");
  return folders;
}

std::string base_name(const std::string& folder) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char name[128];
  // The leading slash lets the result append to the folder; UTC time to the millisecond, the
  // process ID and the attempt counter keep names apart, and the caller adds ".log" or ".core".
  std::snprintf(name, sizeof name, "/tarnowick-%04u%02u%02u-%02u%02u%02u-%03u-%lu-%u", unsigned(utc.tm_year + 1900),
                unsigned(utc.tm_mon + 1), unsigned(utc.tm_mday), unsigned(utc.tm_hour), unsigned(utc.tm_min),
                unsigned(utc.tm_sec), unsigned(now.tv_nsec / 1000000), static_cast<unsigned long>(getpid()),
                session.attempts++);
  return folder + name;
}

// Standard output and error follow into the log unless they already go to a file or a pipe.
void redirect(int stream_fd, int& saved, std::FILE* stream) {
  struct stat st {};
  // A stream already going to a regular file or a pipe is left alone, so whoever captures it keeps
  // the output.
  if (fstat(stream_fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return;
  // Flushing first sends text buffered for the old target there, not into the log.
  std::fflush(stream);
  // The duplicate lets restore put the original target back; saved stays -1 when nothing was
  // redirected.
  saved = dup(stream_fd);
  if (dup2(session.fd, stream_fd) < 0) return;
  // Unbuffered, so stdio text and write() lines reach the log in the order they were produced.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  if (stream == stderr) session.stderr_in_log = true;
}

void restore(int stream_fd, int& saved, std::FILE* stream) {
  if (saved < 0) return;
  std::fflush(stream);
  dup2(saved, stream_fd);
  close(saved);
  saved = -1;
}

std::string first_cpu_name() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    // rfind at position 0 is a prefix test; only the first "model name" line is used.
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(": ");
    return colon == std::string::npos ? std::string() : line.substr(colon + 2);
  }
  return {};
}

void log_start_facts(const char* crash_handler) {
  log_line("session version=%s revision=%s pointer_bits=%u time=UTC backend=cycle", "development", "unknown",
           unsigned(sizeof(void*) * 8));
  log_line("Linux pid=%ld core_handler=%s processors=%ld", long(getpid()), crash_handler,
           sysconf(_SC_NPROCESSORS_ONLN));
  const std::string cpu = first_cpu_name();
  if (!cpu.empty() && cpu.size() < 512) log_line("CPU=%s", cpu.c_str());
  char executable[4096];
  // readlink does not terminate its text, so one byte is held back for the terminator.
  const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length > 0) {
    executable[length] = 0;
    log_line("executable=%s", executable);
  }
  utsname system{};
  if (uname(&system) == 0) log_line("kernel=%s %s %s", system.sysname, system.release, system.machine);
}

void stop_at_exit() {
  if (session.fd < 0) return;
  if (!session.exit_recorded) log_line("process exit without recorded return code");
  log_line("diagnostics stopped frame=%llu cycles=%llu pc=%04X",
           static_cast<unsigned long long>(session.position.frame),
           static_cast<unsigned long long>(session.position.cycles), session.position.pc);
  // The handler writes to session.fd, so it is removed before that descriptor is closed.
  remove_crash_handler();
  restore(STDOUT_FILENO, session.saved_stdout, stdout);
  restore(STDERR_FILENO, session.saved_stderr, stderr);
  session.stderr_in_log = false;
  close(session.fd);
  session.fd = -1;
}

}  // namespace

void open_session_log() {
  // tried is set before any attempt, so a failed open is not repeated on later calls.
  if (!diagnostics_switched_on || session.tried) return;
  session.tried = true;
  std::string base;
  for (const std::string& folder : folder_candidates()) {
    if (!make_folders(folder, 0755)) continue;
    base = base_name(folder);
    // O_EXCL refuses an existing file instead of overwriting it; O_CLOEXEC keeps child processes
    // from inheriting the log.
    session.fd = open((base + ".log").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (session.fd >= 0) {
      // Installed before the streams are redirected and the first line is written, so a crash
      // during the rest of start-up is already covered.
      const char* handler = install_crash_handler(session.fd, folder, base + ".core", &session.position);
      std::atexit(stop_at_exit);
      redirect(STDOUT_FILENO, session.saved_stdout, stdout);
      redirect(STDERR_FILENO, session.saved_stderr, stderr);
      log_start_facts(handler);
      return;
    }
  }
  // Reached only when every folder failed; errno is whatever the last failed step left.
  std::fprintf(stderr, "[diagnostics] Cannot create a session log (errno=%d)\n", errno);
}

void log_line(const char* format, ...) {
  if (session.fd < 0) return;
  va_list args;
  va_start(args, format);
  write_formatted(format, args);
  va_end(args);
}

void print_and_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // vfprintf consumes the argument list, so a copy is kept for the second formatting.
  va_copy(again, args);
  std::vfprintf(stderr, format, args);
  if (session.fd >= 0 && !session.stderr_in_log) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, again);
    // Trailing newlines are stripped because write_formatted adds its own.
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    log_line("%s", line.c_str());
  }
  va_end(again);
  va_end(args);
}

void heartbeat(u64 frame, u64 cycles, u16 pc) {
  if (session.fd < 0) return;
  // The position updates on every frame for the crash handler and the closing line, even when no
  // line is written.
  session.position.frame = frame;
  session.position.cycles = cycles;
  session.position.pc = pc;
  // Logs frame 1 and each multiple of 300, and frame 0 too if it is ever passed.
  if (frame == 1 || frame % 300 == 0)
    log_line("heartbeat frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(frame),
             static_cast<unsigned long long>(cycles), pc);
}

void record_exit(int code) {
  if (session.fd < 0) return;
  // Suppresses the "without recorded return code" line at exit.
  session.exit_recorded = true;
  log_line("exit code=%d frame=%llu cycles=%llu pc=%04X", code, static_cast<unsigned long long>(session.position.frame),
           static_cast<unsigned long long>(session.position.cycles), session.position.pc);
}

}  // namespace tw
