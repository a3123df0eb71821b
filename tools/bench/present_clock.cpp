// Preloaded into a window run (LD_PRELOAD), notes the monotonic time of every SDL_RenderPresent in
// the file TARNOWICK_PRESENT_TIMES, one line of nanoseconds each: the frame times a player sees, taken
// from outside the program (tools/bench_frame_jitter.sh).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Present = void (*)(void*);

std::FILE* times_file() {
  static std::FILE* file = [] {
    const char* path = std::getenv("TARNOWICK_PRESENT_TIMES");
    return path ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

}  // namespace

extern "C" void SDL_RenderPresent(void* renderer) {
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  real(renderer);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE* file = times_file()) std::fprintf(file, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
}
