#!/usr/bin/env bash
# Builds everything and runs every test: unit and command-line tests through CTest (with the programs
# that host a generated program and their native-versus-interpreter checks: the reset stub of our stub
# fixture, and the RAM views of our RAM-code fixture), then the unit tests once more under sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
bash tools/check_format.sh
bash tools/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer (the program they
# drive through its command line is built the same way), with line tables only, to build quickly.
[ -f build-sanitize/build.ninja ] ||
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DTARNOWICK_LTO=OFF -DTARNOWICK_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)" --target tarnowick_tests
# Two shards, one a core, as CTest runs the main build's tests side by side.
sanitized_shard() {
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX="$1" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ./build-sanitize/tests/tarnowick_tests --gtest_brief=1 >"build-sanitize/shard-$1.log" 2>&1
}
sanitized_shard 0 & first_shard=$!
failed=0
sanitized_shard 1 || failed=1
wait "$first_shard" || failed=1
tail -n 4 build-sanitize/shard-0.log build-sanitize/shard-1.log
if [ "$failed" -ne 0 ]; then
  grep -h -B2 -A30 -E "FAILED|ERROR: AddressSanitizer|runtime error" build-sanitize/shard-*.log | head -n 200
  exit 1
fi
