#include "diagnostics/crash_handler.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace tw {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
constexpr size_t kAltStackSize = 65536;
constexpr int kDumpWaitMs = 10000;

// Everything the handler needs, prepared while the program is healthy: a handler may only call
// what is safe inside a signal handler, so no allocation and no stdio there.
struct CrashState {
  std::atomic<bool> entered{false};
  int log_fd = -1;
  char folder[1024];
  char kernel_core[1100];  // where the kernel writes the core of a process whose folder is `folder`
  char core_path[1100];
  bool core_possible = false;
  const volatile EmulationPosition* position = nullptr;
  struct sigaction previous[kSignalCount];
  stack_t previous_stack{};
  bool installed = false;
};

CrashState crash;
alignas(16) char alternate_stack[kAltStackSize];

// A line assembled without stdio.
struct LineBuffer {
  char text[512];
  size_t length = 0;
  void text_of(const char* s) {
    while (*s && length < sizeof text - 1) text[length++] = *s++;
  }
  void number(unsigned long long v) {
    char digits[24];
    int n = 0;
    do digits[n++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    while (n > 0 && length < sizeof text - 1) text[length++] = digits[--n];
  }
  void hex(unsigned long long v, int width) {
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
      if (length < sizeof text - 1) text[length++] = "0123456789ABCDEF"[(v >> shift) & 15];
  }
  void send(int fd) {
    text[length++] = '\n';
    if (write(fd, text, length) < 0) return;
  }
};

// The kernel's pattern decides where a core file goes; only a plain relative name puts it in the
// crashed process's folder, where it can be renamed beside the log.
void find_kernel_core_name() {
  std::ifstream pattern_file("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(pattern_file, pattern);
  std::ifstream pid_file("/proc/sys/kernel/core_uses_pid");
  int uses_pid = 0;
  pid_file >> uses_pid;
  crash.core_possible = !pattern.empty() && pattern.find_first_of("%|/") == std::string::npos && uses_pid == 0;
  std::snprintf(crash.kernel_core, sizeof crash.kernel_core, "%s/%s", crash.folder, pattern.c_str());
}

// The copy of the crashed process that the kernel dumps: the same memory, stopped at the crash.
[[noreturn]] void dump_in_child() {
  if (chdir(crash.folder) != 0) _exit(127);
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &unlimited);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGABRT, &plain, nullptr);
  sigset_t abort_only;
  sigemptyset(&abort_only);
  sigaddset(&abort_only, SIGABRT);
  sigprocmask(SIG_UNBLOCK, &abort_only, nullptr);
  raise(SIGABRT);
  _exit(127);
}

bool wait_for_dump(pid_t child) {
  for (int waited = 0; waited < kDumpWaitMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFSIGNALED(status) && WCOREDUMP(status);
    if (done < 0) return false;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

void write_core_line(bool written, int error) {
  LineBuffer line;
  line.text_of("[diagnostics] core=");
  line.text_of(written ? crash.core_path : "failed");
  line.text_of(" error=");
  line.number(unsigned(error));
  line.send(crash.log_fd);
}

void make_core_file() {
  if (!crash.core_possible) return write_core_line(false, EPERM);
  const pid_t child = fork();
  if (child == 0) dump_in_child();
  if (child < 0) return write_core_line(false, errno);
  if (!wait_for_dump(child)) {
    unlink(crash.kernel_core);
    return write_core_line(false, ECHILD);
  }
  const bool renamed = rename(crash.kernel_core, crash.core_path) == 0;
  write_core_line(renamed, renamed ? 0 : errno);
}

// Where the faulting instruction is; the fault's memory address where the machine has no known
// register layout.
unsigned long long fault_address(siginfo_t* info, void* context) {
#if defined(__x86_64__)
  if (context) return static_cast<unsigned long long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
  (void)context;
  return reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr);
}

void on_crash(int signal_number, siginfo_t* info, void* context) {
  bool expected = false;
  if (!crash.entered.compare_exchange_strong(expected, true)) return;
  LineBuffer line;
  line.text_of("[diagnostics] CRASH signal=");
  line.number(unsigned(signal_number));
  line.text_of(" address=0x");
  line.hex(fault_address(info, context), 16);
  line.text_of(" thread=");
  line.number(static_cast<unsigned long long>(gettid()));
  line.text_of(" frame=");
  line.number(crash.position->frame);
  line.text_of(" cycles=");
  line.number(crash.position->cycles);
  line.text_of(" pc=");
  line.hex(crash.position->pc, 4);
  line.send(crash.log_fd);
  make_core_file();
  // The handler was installed to run once: returning repeats the fault under the default action.
}

}  // namespace

const char* install_crash_handler(int log_fd, const std::string& folder, const std::string& core_path,
                                  const volatile EmulationPosition* position) {
  crash.log_fd = log_fd;
  crash.position = position;
  std::snprintf(crash.folder, sizeof crash.folder, "%s", folder.c_str());
  std::snprintf(crash.core_path, sizeof crash.core_path, "%s", core_path.c_str());
  find_kernel_core_name();
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, &crash.previous_stack);
  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kCrashSignals[i], &action, &crash.previous[i]);
  crash.installed = true;
  return crash.core_possible ? "ready" : "unavailable (kernel core pattern)";
}

void remove_crash_handler() {
  if (!crash.installed) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kCrashSignals[i], &crash.previous[i], nullptr);
  sigaltstack(&crash.previous_stack, nullptr);
  crash.installed = false;
}

}  // namespace tw
