#!/usr/bin/env bash
# Frames per second of headless runs, and the ratio to the console's real time (60.0988 frames/s),
# for the bundled demo and spritecans, with hashing off and on. Each figure is the best of a few runs:
# on a shared machine the slower runs measure the neighbours, not the program.
# With --before BINARY, the given build and ours run side by side, alternating, and the line reports
# both and the speed ratio (ours / before): builds compared in one run see the same neighbours.
# Usage: tools/bench_frames.sh [--before BINARY] [frames] [runs]   (build first: tools/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
before=
if [ "${1:-}" = --before ]; then
  before=${2:?--before needs a program}
  [ -x "$before" ] || { echo "--before: $before is not a program"; exit 2; }
  shift 2
fi
frames=${1:-1200}
runs=${2:-3}
bin=build/tarnowick
roms=(build/roms/tarnowick_demo.nes ../shared/testroms/demos/spritecans.nes)
hash_file=$(mktemp)
trap 'rm -f "$hash_file"' EXIT

# Seconds of one run of program $1 with the remaining arguments.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

least() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t < b) ? t : b }'; }

for rom in "${roms[@]}"; do
  [ -f "$rom" ] || { echo "missing $rom"; continue; }
  for mode in off on; do
    args=("$rom" --frames "$frames" --interp-only)
    [ "$mode" = on ] && args+=(--hash-out "$hash_file")
    best=
    best_before=
    for _ in $(seq "$runs"); do
      [ -n "$before" ] && best_before=$(least "$(seconds "$before" "${args[@]}")" "$best_before")
      best=$(least "$(seconds "$bin" "${args[@]}")" "$best")
    done
    if [ -n "$before" ]; then
      awk -v f="$frames" -v t="$best" -v b="$best_before" -v r="$(basename "$rom")" -v m="$mode" \
        'BEGIN { printf "%-22s hash %-3s before %7.1f frames/s  now %7.1f frames/s  ratio %.2f\n", r, m, f / b, f / t, b / t }'
    else
      awk -v f="$frames" -v t="$best" -v r="$(basename "$rom")" -v m="$mode" \
        'BEGIN { fps = f / t; printf "%-22s hash %-3s %7.1f frames/s  %6.1fx real time\n", r, m, fps, fps / 60.0988 }'
    fi
  done
done
