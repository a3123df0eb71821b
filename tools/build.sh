#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, release with debug info). The first full build
# of a fresh tree is profile-guided: an instrumented program runs the bundled demo, then the tree is
# rebuilt with that profile.
#   --program-only  only the program and the bundled ROM (the main job's build): no test binaries, and
#                   no profile run while none was recorded; the next full build records it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
configure() { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNOWICK_PROFILE="$1" >/dev/null; }
if [ "${1:-}" = "--program-only" ]; then
  [ -f build/build.ninja ] || configure ""
  exec cmake --build build -j"$(nproc)" --target tarnowick rom_tarnowick_demo
fi
if [ ! -f build/profile-recorded ]; then
  echo "recording the optimisation profile"
  configure generate
  cmake --build build -j"$(nproc)" --target tarnowick rom_tarnowick_demo
  find build -name '*.gcda' -delete
  # The catch-up path, the step-by-step path (boards that watch the picture unit, --exact-steps) and
  # the PAL console's tick loop each get their share of the profile.
  ./build/tarnowick build/roms/tarnowick_demo.nes --frames 600 --interp-only >/dev/null
  ./build/tarnowick build/roms/tarnowick_demo.nes --frames 300 --interp-only --exact-steps >/dev/null
  ./build/tarnowick build/roms/tarnowick_demo.nes --frames 300 --interp-only --region pal >/dev/null
  touch build/profile-recorded
  configure use
fi
cmake --build build -j"$(nproc)"
