/*
 * Keeps an absolute monotonic deadline and moves it forward one frame period per frame, so
 * lateness in one frame is made up in the next instead of adding up.
 */
#include "run/frame_pacer.h"

namespace tw {

namespace {

constexpr long kNanosecondsPerSecond = 1000000000L;

timespec now() {
  timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return time;
}

double seconds_until(const timespec& target) {
  const timespec current = now();
  return double(target.tv_sec - current.tv_sec) + double(target.tv_nsec - current.tv_nsec) / kNanosecondsPerSecond;
}

void advance(timespec& time, double seconds) {
  const long nanoseconds = time.tv_nsec + long(seconds * kNanosecondsPerSecond);
  time.tv_sec += nanoseconds / kNanosecondsPerSecond;
  // Carries whole seconds out of the nanosecond field: 0.9 s plus a 0.2 s period gives
  // 1,100,000,000 ns, so one second is added and 100,000,000 ns kept.
  time.tv_nsec = nanoseconds % kNanosecondsPerSecond;
}

}  // namespace

void start_pacing(FramePacer& pacer) { pacer.target = now(); }

void pace_frame(FramePacer& pacer, double frame_period_s) {
  advance(pacer.target, frame_period_s);
  for (double remaining; (remaining = seconds_until(pacer.target)) > 0;) {
    if (remaining <= 0.002) continue;
    timespec nap{};
    advance(nap, remaining - 0.001);
    nanosleep(&nap, nullptr);
  }
}

}  // namespace tw
