#!/usr/bin/env bash
# Runs the fixture with its RAM views and interpreted: hash lines and the trace of a frame in which
# views run must match, while the views take RAM instructions off the interpreter.
set -euo pipefail
bin=$1
rom=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for mode in views interp; do
  extra=()
  [ "$mode" = interp ] && extra=(--interp-only)
  "$bin" "$rom" --frames 120 --hash-out "$dir/$mode.hash" --trace-frame 20 --trace-out "$dir/$mode.trace" \
    --ram-view-list "$dir/$mode.list" --ring-out "$dir/$mode.ring" "${extra[@]}" > "$dir/$mode.out"
done
cmp "$dir/views.hash" "$dir/interp.hash"
cmp "$dir/views.trace" "$dir/interp.trace"
echo "runs with views and interpreted runs match"

# ram views: C compiled (U usable here), E entries, V validated, R rejected, I invalidated by stores,
# B block exits after code stores, N RAM instructions interpreted
counts() { sed -nE 's/^ram views: ([0-9]+) compiled \(([0-9]+) usable here\), ([0-9]+) entries, ([0-9]+) validated, ([0-9]+) rejected, ([0-9]+) invalidated by stores, ([0-9]+) block exits after code stores, ([0-9]+) RAM instructions interpreted$/\1 \2 \3 \4 \5 \6 \7 \8/p' "$1"; }
read -r compiled usable entries validated rejected invalidated exits views_interpreted < <(counts "$dir/views.out")
read -r _ _ interp_entries _ _ _ _ all_interpreted < <(counts "$dir/interp.out")
[ "$compiled" -gt 0 ] && [ "$usable" = "$compiled" ]
[ "$entries" -gt 0 ] && [ "$validated" -gt 0 ] && [ "$rejected" -gt 0 ]
[ "$invalidated" -gt 0 ] && [ "$exits" -gt 0 ]
[ "$interp_entries" = 0 ] && [ "$views_interpreted" -lt "$all_interpreted" ]
grep -Eq '^  native: ROM 0 \(0\.0%\)  RAM views [1-9][0-9]* ' "$dir/views.out"
grep -Eq '^mode=interp-only frames=120 cycles=[0-9]+ native_cycles=0 ' "$dir/interp.out"
echo "views took $((all_interpreted - views_interpreted)) of $all_interpreted RAM instructions off the interpreter"

# The view list names every view with its state; the ring holds the view decisions.
[ "$(grep -c '^view ' "$dir/views.list")" = "$compiled" ]
grep -Eq '^view 0 [0-9A-F]{8} 0300-0313 10 19 2 valid$' "$dir/views.list"
for kind in view.valid view.reject view.invalid view.exit view.frame ram.interp; do
  grep -q " $kind=" "$dir/views.ring"
done
grep -Eq ' view\.frame entries=[1-9][0-9]* validated=' "$dir/views.ring"
