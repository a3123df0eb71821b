#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
