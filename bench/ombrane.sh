#!/bin/sh
# Times CM_GEN of one member site against a plain recursive copy of the sample model site, in
# the same scratch installation, and prints the ratio (goal: 2.0 or less).
# Usage: bench/ombrane.sh <build folder>
set -eu
build=$(cd "${1:?usage: ombrane.sh <build folder>}" && pwd)
program="$build/programs/Ombrane"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$program" ] || { echo "no Ombrane in $build/programs" >&2; exit 1; }
scratch=$(mktemp -d /tmp/bench-ombrane-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
cp -a "$source_dir/sample" "$root"
rm -f "$root/Log/Log.Out"   # time the work, not the trace
rounds=${ROUNDS:-20}

now() { date +%s%N; }

start=$(now)
i=0
while [ $i -lt $rounds ]; do
  rm -rf "$root/User/ns0012"
  "$program" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1
  i=$((i + 1))
done
gen=$(( $(now) - start ))
grep -q 'OK(PGM)' "$root/tmp/Dummy.sys" || { echo "CM_GEN failed" >&2; exit 1; }

start=$(now)
i=0
while [ $i -lt $rounds ]; do
  rm -rf "$scratch/copy"
  cp -r "$root/User/dm" "$scratch/copy"
  i=$((i + 1))
done
copy=$(( $(now) - start ))

awk -v g="$gen" -v c="$copy" -v n="$rounds" 'BEGIN {
  printf "ombrane CM_GEN %.2f ms, cp -r %.2f ms per run, ratio %.2f (goal <= 2.0)\n",
         g / n / 1e6, c / n / 1e6, g / c }'
