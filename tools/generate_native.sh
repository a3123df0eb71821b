#!/usr/bin/env bash
# Closes the code generator's loop for one image with the stand-in generator:
#   interpreted run with the miss and capture logs -> generate -> build a tarnowick for the image
#   -> native run that feeds the miss log once more -> regenerate and rebuild when it found more code
#   -> native run against --interp-only of the same build: hash lines of every frame, the trace of the
#      middle frame and the memory dump of the last must be identical.
# Prints the native run's summary line and "identical", or the first frame whose hash lines differ;
# exits 1 on any difference, 2 on bad input.
#
# Usage: bash tools/generate_native.sh IMAGE [FRAMES] [RUN_OPTION...]
#   FRAMES      frames of every run (default 600)
#   RUN_OPTION  options given to every run, e.g. --input FILE for a program that waits for a button
# The image's build lives in build-gen-NAME (NAME from the image's file name). The run-time library it
# links, the interpreter's program and the generator come from the build folder TARNOWICK_RUNTIME_BUILD
# as it stands, or else from build-gen-runtime, which is built (and brought up to date) here.
# TARNOWICK_GEN_ROOT puts the build-gen-NAME folders elsewhere (default: the checkout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "generate_native: $*" >&2
  exit 2
}
[ $# -ge 1 ] || fail "usage: bash tools/generate_native.sh IMAGE [FRAMES] [RUN_OPTION...]"
[ -f "$1" ] || fail "cannot read $1"
image=$(realpath "$1")
shift
frames=600
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  frames=$1
  shift
fi
[ "$frames" -ge 2 ] || fail "FRAMES must be at least 2"
run_options=("$@")

name=$(basename "$image")
name=${name%.*}
name=${name//[^A-Za-z0-9_]/_}
runtime=${TARNOWICK_RUNTIME_BUILD:-$root/build-gen-runtime}
build=${TARNOWICK_GEN_ROOT:-$root}/build-gen-$name
work=$build/work
jobs=${TARNOWICK_JOBS:-2}
progress() { echo "[gen $name] $*"; }

if [ -z "${TARNOWICK_RUNTIME_BUILD:-}" ]; then
  progress "run-time library in $runtime"
  [ -f "$runtime/build.ninja" ] ||
    cmake -S "$root" -B "$runtime" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNOWICK_LTO=OFF > /dev/null
  mkdir -p "$build"
  cmake --build "$runtime" -j"$jobs" --target tarnowick tarnowick_lib imgui_sdl_backends native_emitter \
    > "$build/runtime.log" 2>&1 || { cat "$build/runtime.log" >&2; fail "building the run-time failed"; }
fi
for needed in tarnowick libtarnowick_lib.a libimgui_sdl_backends.a tools/native_emitter/native_emitter; do
  [ -f "$runtime/$needed" ] || fail "$runtime has no $needed"
done

rm -rf "$work"
mkdir -p "$work" "$build/generated"
progress "interpreted run of $frames frames with the miss and capture logs"
"$runtime/tarnowick" "$image" --interp-only --frames "$frames" --miss-log "$work/miss.log" \
  --capture-log "$work/capture.log" "${run_options[@]}" > "$work/logs.out"

# Emits into a scratch folder and copies over only what changed, so a rebuild compiles only that.
# Prints "changed" when the generated program differs from the previous one.
generate() {
  local emitted=$work/emitted views=()
  rm -rf "$emitted"
  mkdir -p "$emitted"
  grep -q '^code ' "$work/capture.log" 2> /dev/null && views=(--views "$work/capture.log")
  "$runtime/tools/native_emitter/native_emitter" "$image" "$emitted" "$name" --seeds "$work/miss.log" \
    "${views[@]}" > "$work/emitter.out"
  local changed=""
  for file in "$build/generated"/*.cpp; do
    [ -e "$file" ] || continue
    [ -e "$emitted/$(basename "$file")" ] || { rm "$file"; changed=1; }
  done
  for file in "$emitted"/*.cpp; do
    cmp -s "$file" "$build/generated/$(basename "$file")" || { cp "$file" "$build/generated/"; changed=1; }
  done
  [ -z "$changed" ] || echo changed
}

compile_program() {
  progress "building $build/program/tarnowick ($(ls "$build/generated" | wc -l) generated files)"
  [ -f "$build/program/build.ninja" ] ||
    cmake -S "$root/tools/native_build" -B "$build/program" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTARNOWICK_SOURCE_DIR="$root" -DTARNOWICK_RUNTIME_BUILD="$runtime" \
      -DTARNOWICK_GENERATED_DIR="$build/generated" > /dev/null
  cmake --build "$build/program" -j"$jobs" > "$work/build.out" 2>&1 ||
    { cat "$work/build.out" >&2; fail "building the generated program failed"; }
}

progress "generating"
generate > /dev/null
cat "$work/emitter.out"
compile_program
bin=$build/program/tarnowick

progress "feedback round: native run with the miss log"
"$bin" "$image" --frames "$frames" --miss-log "$work/miss.log" "${run_options[@]}" > "$work/feedback.out"
if [ -n "$(generate)" ]; then
  cat "$work/emitter.out"
  compile_program
fi

trace_frame=$((frames / 2))
last_frame=$((frames - 1))
for mode in native interp; do
  extra=()
  [ "$mode" = interp ] && extra=(--interp-only)
  "$bin" "$image" --frames "$frames" --hash-out "$work/$mode.hash" --trace-frame "$trace_frame" \
    --trace-out "$work/$mode.trace" --mem-frame "$last_frame" --mem-out "$work/$mode.mem" "${extra[@]}" \
    "${run_options[@]}" > "$work/$mode.out"
done
grep '^mode=native' "$work/native.out"

first_difference=$(awk 'NR == FNR { line[FNR] = $0; n = FNR; next }
                        !found && line[FNR] != $0 { print FNR; found = 1 }
                        END { if (!found && FNR != n) print "count" }' "$work/native.hash" "$work/interp.hash")
if [ -n "$first_difference" ]; then
  if [ "$first_difference" = count ]; then
    echo "the native and --interp-only runs wrote different numbers of hash lines"
  else
    echo "frame $((first_difference - 1)) differs:"
    sed -n "${first_difference}p" "$work/native.hash" | sed 's/^/  native: /'
    sed -n "${first_difference}p" "$work/interp.hash" | sed 's/^/  interp: /'
  fi
  exit 1
fi
cmp -s "$work/native.trace" "$work/interp.trace" || { echo "the traces of frame $trace_frame differ"; exit 1; }
cmp -s "$work/native.mem" "$work/interp.mem" || { echo "the memory dumps of frame $last_frame differ"; exit 1; }
echo "identical to --interp-only: hash lines of $frames frames, trace of frame $trace_frame, memory at frame $last_frame"
