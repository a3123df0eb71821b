#!/usr/bin/env bash
# Wall time of window runs of the bundled demo: paced (--exit-after N should take N console frame
# periods, 4.99 s for 300 NTSC frames) and --uncapped (as fast as the machine goes). Runs on a virtual
# X display when there is no display, with SDL's dummy audio driver and the software renderer unless
# the environment names others.
# Usage: tools/bench_window_pacing.sh [frames] [binary] [window options...]   (build first: tools/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-300}
bin=${2:-build/tarnowick}
shift $(($# < 2 ? $# : 2))
extra=("$@")
rom=build/roms/tarnowick_demo.nes
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software}
export TARNOWICK_NO_LAUNCHER=1  # the window alone is timed
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
run() {
  local start end
  start=$(date +%s.%N)
  "${display[@]}" "$bin" "$rom" --hidden --exit-after "$frames" "${extra[@]}" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
# xvfb-run's own start and stop, measured with a run of one frame, is taken off both figures.
overhead=$(frames=1 run)
paced=$(run)
uncapped=$(run --uncapped)
awk -v f="$frames" -v o="$overhead" -v p="$paced" -v u="$uncapped" 'BEGIN {
  ideal = f * 0.016639267339780495
  printf "paced    %d frames: %6.3f s (ideal %.3f s, %+.1f%%)\n", f, p - o, ideal, ((p - o) / ideal - 1) * 100
  printf "uncapped %d frames: %6.3f s (%.1f frames/s)\n", f, u - o, f / (u - o)
  printf "(start-up and shutdown of a one-frame run, taken off both: %.3f s)\n", o
}'
