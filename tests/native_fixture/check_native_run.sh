#!/usr/bin/env bash
# Runs the stub fixture natively and interpreted; hash lines and the trace of frame 0 must match,
# and only the native run may count native cycles.
set -euo pipefail
bin=$1
rom=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for mode in native interp; do
  extra=()
  [ "$mode" = interp ] && extra=(--interp-only)
  "$bin" "$rom" --frames 120 --hash-out "$dir/$mode.hash" --trace-frame 0 --trace-out "$dir/$mode.trace" \
    "${extra[@]}" > "$dir/$mode.out"
done
cmp "$dir/native.hash" "$dir/interp.hash"
cmp "$dir/native.trace" "$dir/interp.trace"
grep -q 'INSN PC=FFE0' "$dir/native.trace"
grep -Eq '^mode=native frames=120 cycles=[0-9]+ native_cycles=[1-9][0-9]* ' "$dir/native.out"
grep -Eq '^mode=interp-only frames=120 cycles=[0-9]+ native_cycles=0 ' "$dir/interp.out"
echo "native and interpreted runs match"

# An image whose PRG ROM differs in one byte fails the hash check; one whose header differs fails
# earlier, on the metadata.
python3 - "$rom" "$dir" <<'PY'
import sys
rom, out = sys.argv[1], sys.argv[2]
data = bytearray(open(rom, 'rb').read())
prg = bytearray(data); prg[16 + 5] ^= 1
open(out + '/prg.nes', 'wb').write(prg)
header = bytearray(data); header[6] ^= 1; header[16 + 5] ^= 1
open(out + '/header.nes', 'wb').write(header)
PY
set +e
"$bin" "$dir/prg.nes" --frames 1 > /dev/null 2> "$dir/prg.err"; prg_code=$?
"$bin" "$dir/header.nes" --frames 1 > /dev/null 2> "$dir/header.err"; header_code=$?
set -e
[ "$prg_code" = 2 ] && grep -Eq "^PRG ROM does not match the ROM 'stub_fixture' was recompiled from \(hash [0-9A-F]{8}, expected [0-9A-F]{8}\)$" "$dir/prg.err"
[ "$header_code" = 2 ] && grep -qx "Cartridge metadata differs from the compiled program; regenerate native code" "$dir/header.err"
echo "mismatching images are refused"
