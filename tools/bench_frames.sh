#!/usr/bin/env bash
# Frames per second of headless runs, and the ratio to the console's real time (60.0988 frames/s),
# for the bundled demo and spritecans, with hashing off and on. Each figure is the best of a few runs:
# on a shared machine the slower runs measure the neighbours, not the program.
# Usage: tools/bench_frames.sh [frames] [runs]   (build first: tools/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-1200}
runs=${2:-3}
bin=build/tarnowick
roms=(build/roms/tarnowick_demo.nes ../shared/testroms/demos/spritecans.nes)
hash_file=$(mktemp)
trap 'rm -f "$hash_file"' EXIT
for rom in "${roms[@]}"; do
  [ -f "$rom" ] || { echo "missing $rom"; continue; }
  for mode in off on; do
    args=("$rom" --frames "$frames" --interp-only)
    [ "$mode" = on ] && args+=(--hash-out "$hash_file")
    best=
    for _ in $(seq "$runs"); do
      start=$(date +%s.%N)
      "$bin" "${args[@]}" >/dev/null
      end=$(date +%s.%N)
      best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    awk -v f="$frames" -v t="$best" -v r="$(basename "$rom")" -v m="$mode" \
      'BEGIN { fps = f / t; printf "%-22s hash %-3s %7.1f frames/s  %6.1fx real time\n", r, m, fps, fps / 60.0988 }'
  done
done
