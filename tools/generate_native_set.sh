#!/usr/bin/env bash
# The stand-in generator's loop (tools/generate_native.sh) over the whole check set: the bundled
# program, spritecans, nestest and conformance programs that together use every CPU feature (all
# opcodes, interrupts, DMA, MMC1 and MMC3 banking), and board fixtures of the homebrew boards (a
# flash PRG that the program rewrites). Each image must match --interp-only exactly, reach its
# native coverage (90% for the bundled program and spritecans, 80% for the others) and keep its
# conformance verdict when the conformance suite runs its native build.
# Usage: bash tools/generate_native_set.sh [NAME_FILTER]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
roms=${TARNOWICK_TESTROMS:-$root/../shared/testroms}
runtime=${TARNOWICK_RUNTIME_BUILD:-$root/build-gen-runtime}
filter=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '30 START\n36 -\n60 SELECT\n66 -\n80 START\n86 -\n' > "$work/nestest.input"

if [ -z "${TARNOWICK_RUNTIME_BUILD:-}" ]; then
  [ -f "$runtime/build.ninja" ] ||
    cmake -S "$root" -B "$runtime" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNOWICK_LTO=OFF > /dev/null
  cmake --build "$runtime" -j2 --target tarnowick tarnowick_lib imgui_sdl_backends native_emitter rom_tarnowick_demo \
    board_fixtures \
    > /dev/null || exit 2
fi

# image (a path under the test ROM folder, "bundled", or fixture:NAME for a board fixture), frames,
# coverage floor, run options
SET=(
  "bundled 600 90"
  "demos/spritecans.nes 600 90"
  "nestest/nestest.nes 150 80 --input $work/nestest.input --ram-init zeros"
  "instr_test-v5/rom_singles/01-basics.nes 50 80"
  "instr_test-v5/rom_singles/02-implied.nes 140 80"
  "instr_test-v5/rom_singles/03-immediate.nes 130 80"
  "instr_test-v5/rom_singles/04-zero_page.nes 160 80"
  "instr_test-v5/rom_singles/05-zp_xy.nes 320 80"
  "instr_test-v5/rom_singles/06-absolute.nes 160 80"
  "instr_test-v5/rom_singles/07-abs_xy.nes 440 80"
  "instr_test-v5/rom_singles/08-ind_x.nes 200 80"
  "instr_test-v5/rom_singles/09-ind_y.nes 190 80"
  "instr_test-v5/rom_singles/10-branches.nes 80 80"
  "instr_test-v5/rom_singles/11-stack.nes 220 80"
  "instr_test-v5/rom_singles/12-jmp_jsr.nes 50 80"
  "instr_test-v5/rom_singles/13-rts.nes 40 80"
  "instr_test-v5/rom_singles/14-rti.nes 40 80"
  "instr_test-v5/rom_singles/15-brk.nes 50 80"
  "instr_test-v5/rom_singles/16-special.nes 40 80"
  "cpu_interrupts_v2/cpu_interrupts.nes 870 80"
  "sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes 190 80"
  "dmc_dma_during_read4/dma_2007_read.nes 120 80"
  "dmc_dma_during_read4/dma_4016_read.nes 50 80"
  "instr_misc/instr_misc.nes 280 80"
  "mmc3_test_2/rom_singles/4-scanline_timing.nes 400 80"
  "cpu_dummy_reads/cpu_dummy_reads.nes 80 80"
  "fixture:board_action53 60 80"
  "fixture:board_unrom512_flash 60 80"
  "fixture:board_gtrom_flash 60 80"
)

failures=0
for entry in "${SET[@]}"; do
  read -r rom frames floor options <<< "$entry"
  [ -n "$filter" ] && [[ $rom != *"$filter"* ]] && continue
  image=$roms/$rom
  [ "$rom" = bundled ] && image=$runtime/roms/tarnowick_demo.nes
  [[ $rom == fixture:* ]] && image=$runtime/roms/${rom#fixture:}.nes
  # shellcheck disable=SC2086  # the options are words
  out=$(TARNOWICK_RUNTIME_BUILD=$runtime bash "$root/tools/generate_native.sh" "$image" "$frames" $options 2>&1)
  code=$?
  summary=$(grep '^mode=native' <<< "$out")
  verdict=$(tail -n 1 <<< "$out")
  percent=$(sed -n 's/.*native_cycles=[0-9]* (\([0-9.]*\)%).*/\1/p' <<< "$summary")
  status=ok
  [ "$code" = 0 ] || status="DIFFERS"
  awk -v p="${percent:-0}" -v f="$floor" 'BEGIN { exit !(p >= f) }' || status="$status coverage<$floor%"
  if [ "$rom" != bundled ] && [[ $rom != fixture:* ]]; then
    name=$(basename "$image")
    name=${name%.*}
    name=${name//[^A-Za-z0-9_]/_}
    conformance=$(python3 "$root/tools/conformance/run_conformance.py" --binary "$root/build-gen-$name/program/tarnowick" \
      --roms "$roms" --jobs 1 --only "$rom" 2>&1 | tail -n 1)
    grep -q ' 0 differ from expectations' <<< "$conformance" || status="$status verdict-differs"
  fi
  [ "$status" = ok ] || failures=$((failures + 1))
  printf '%-48s %6s%%  %s  %s\n' "$rom" "${percent:-?}" "$status" "$verdict"
done
echo "native set: $failures failing"
[ "$failures" = 0 ]
