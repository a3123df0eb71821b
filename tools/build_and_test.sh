#!/usr/bin/env bash
# Builds everything and runs every test: unit and command-line tests through CTest, then the builds
# that host a generated program with their native-versus-interpreter checks: the reset stub of our
# stub fixture, and the RAM views of our RAM-code fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
[ -f build-native/build.ninja ] ||
  cmake -S . -B build-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNOWICK_GENERATED_DIR="$PWD/generated/reset_stub"
cmake --build build-native -j"$(nproc)" --target tarnowick rom_stub_fixture
ctest --test-dir build-native --output-on-failure -R '^native_'
# Only the program and the fixture are built here, without link-time optimisation, to keep it quick.
[ -f build-ram-views/build.ninja ] ||
  cmake -S . -B build-ram-views -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNOWICK_LTO=OFF \
    -DTARNOWICK_GENERATED_DIR="$PWD/generated/ram_views"
cmake --build build-ram-views -j"$(nproc)" --target tarnowick rom_ram_code_fixture
ctest --test-dir build-ram-views --output-on-failure -R '^views_'
