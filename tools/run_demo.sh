#!/usr/bin/env bash
# The main job: builds the program and runs the bundled demo ROM headless for ten seconds of
# console time, writing a screenshot and a WAV recording beside the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
mkdir -p out
./build/tarnowick build/roms/tarnowick_demo.nes --frames 600 "$@"
