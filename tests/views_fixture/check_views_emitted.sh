#!/usr/bin/env bash
# Captures the fixture's RAM code on the interpreter, compiles views from the capture log with the
# stand-in emitter and compares them with the committed generated program.
set -euo pipefail
bin=$1
emitter=$2
rom=$3
committed=$4
frames=$5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin" "$rom" --interp-only --frames "$frames" --capture-log "$dir/capture.log" > /dev/null
mkdir "$dir/views"
"$emitter" "$rom" "$dir/views" ram_code_fixture --views "$dir/capture.log"
diff -r "$committed" "$dir/views"
