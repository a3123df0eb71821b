#!/usr/bin/env bash
# Builds everything and runs every test: unit and command-line tests through CTest, then the build
# that hosts a generated program (the reset stub of our fixture) with its native-versus-interpreter check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
[ -f build-native/build.ninja ] ||
  cmake -S . -B build-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNOWICK_GENERATED_DIR="$PWD/generated/reset_stub"
cmake --build build-native -j"$(nproc)" --target tarnowick rom_stub_fixture
ctest --test-dir build-native --output-on-failure -R '^native_'
