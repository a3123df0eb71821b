#!/usr/bin/env bash
# Re-emits the reset stub of the fixture and compares it with the committed generated program.
set -euo pipefail
emitter=$1
rom=$2
committed=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$emitter" "$rom" "$dir" stub_fixture FFE0
diff -r "$committed" "$dir"
