#!/usr/bin/env bash
# Builds everything and runs every test: unit and command-line tests through CTest, then the builds
# that host a generated program with their native-versus-interpreter checks: the reset stub of our
# stub fixture, and the RAM views of our RAM-code fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
bash tools/check_format.sh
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
# The unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer (the program they
# drive through its command line is built the same way), with line tables only, to build quickly.
[ -f build-sanitize/build.ninja ] ||
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DTARNOWICK_LTO=OFF -DTARNOWICK_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)" --target tarnowick_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ./build-sanitize/tests/tarnowick_tests --gtest_brief=1
