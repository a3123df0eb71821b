#!/usr/bin/env bash
# The main job: builds the program (not the tests) and runs the bundled demo ROM headless for ten seconds of console
# time, writing the last frame to out/demo.png, the tune to out/demo.wav and the run's hash lines to
# out/demo.hash.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh --program-only
mkdir -p out
./build/tarnowick build/roms/tarnowick_demo.nes --frames 600 \
  --screenshot out/demo.png --wav-out out/demo.wav --hash-out out/demo.hash "$@"
echo "wrote out/demo.png, out/demo.wav and out/demo.hash"
