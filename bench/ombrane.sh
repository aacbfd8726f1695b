#!/bin/sh
# Times CM_GEN of one member site against a plain recursive copy of the sample model site, in
# the same scratch installation: both whole processes, run alternately (bench_compare), each
# after removing what the run before made. Prints the ratio with its range (figures only).
# Usage: bench/ombrane.sh <build folder>
set -eu
build=$(cd "${1:?usage: ombrane.sh <build folder>}" && pwd)
program="$build/programs/Ombrane"
compare="$build/bench/bench_compare"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$program" ] || { echo "no Ombrane in $build/programs" >&2; exit 1; }
scratch=$(mktemp -d /tmp/bench-ombrane-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
cp -a "$source_dir/sample" "$root"
bash "$source_dir/tests/fixtures/site_ns0012/add.sh" "$root"
rm -f "$root/Log/Log.Out"   # time the work, not the trace

"$compare" -n "${BENCH_RUNS:-15}" -g "<= 1.3" "ombrane CM_GEN / cp -r of the model site" \
  -p "rm -rf '$root/User/ns0012'" -- \
    "$program" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1 \
  --vs -p "rm -rf '$scratch/copy'" -- cp -r "$root/User/dm" "$scratch/copy"
grep -q 'OK(PGM)' "$root/tmp/Dummy.sys" || { echo "ombrane: CM_GEN failed" >&2; exit 1; }
