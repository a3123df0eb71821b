#!/usr/bin/env bash
# Frame-time jitter of a paced window run: the time between presentations, noted by a preloaded
# library around SDL_RenderPresent, against the console's frame period (16.639 ms NTSC). Prints the
# mean, the standard deviation, the median and the largest distance from the period and the 99th
# percentile, over the whole run, its first second and the rest (the median is the figure a busy
# machine disturbs least). Runs on a virtual X display when there is no display, with the software
# renderer and SDL's disk audio driver (so that a sound device paces the run) unless the environment
# names others.
# Usage: tools/bench_frame_jitter.sh [frames] [binary] [image]   (build first: tools/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-600}
bin=${2:-build/tarnowick}
rom=${3:-build/roms/tarnowick_demo.nes}
clock=$PWD/build/tools/bench/libtarnowick_present_clock.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-$work/sound.raw}
export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software} TARNOWICK_NO_LAUNCHER=1
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
TARNOWICK_PRESENT_TIMES=$work/times LD_PRELOAD=$clock \
  "${display[@]}" "$bin" "$rom" --hidden --exit-after "$frames" --config "$work/config.ini" >/dev/null
python3 - "$work/times" <<'PY'
import statistics, sys
period = 16.639267339780495
times = [int(line) / 1e6 for line in open(sys.argv[1])]
def line(name, gaps):
    gaps = sorted(gaps)
    p99 = gaps[min(len(gaps) - 1, int(0.99 * len(gaps)))]
    off = sorted(abs(g - period) for g in gaps)
    print("%-12s %4d frames: mean %.3f ms, sd %.3f ms, median %.3f ms and worst %.3f ms off the period, p99 %.3f ms"
          % (name, len(gaps), statistics.mean(gaps), statistics.pstdev(gaps), statistics.median(off), off[-1], p99))
gaps = [b - a for a, b in zip(times, times[1:])]
line("whole run", gaps)
line("first second", gaps[:60])
line("from 1 s on", gaps[60:])
PY
