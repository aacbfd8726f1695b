#!/usr/bin/env bash
# Lantrel's small page with the trace on against the same page with it off: the sample's Kokuchi
# form in two installed trees of this build (`cmake --install`), one with `Log/Log.Out` (as the
# sample ships it), one without. Both sides are whole processes run alternately (bench_compare);
# the page is the one a front end asks for most. Prints the ratio with its range (figures only).
# Usage: bench/page.sh <build folder>
set -euo pipefail
build=$(cd "${1:?usage: page.sh <build folder>}" && pwd)
compare="$build/bench/bench_compare"
runs=${BENCH_RUNS:-15}
scratch=$(mktemp -d /tmp/bench-page-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for side in on off; do
  cmake --install "$build" --prefix "$scratch/$side" > "$scratch/install-$side.log" 2>&1 \
    || { cat "$scratch/install-$side.log"; exit 1; }
done
touch "$scratch/on/Log/Log.Out"
rm -f "$scratch/off/Log/Log.Out"
args=(/cgi/front dm "" Kokuchi tmp/Kokuchi.htm Kokuchi.dat Kokuchi "" "" "" "" 0 "" -0 -0 "" "" "")
for side in on off; do
  ( cd "$scratch/$side/Home/vk" && ./Lantrel "${args[@]}" > /dev/null ) \
    || { echo "page: Lantrel failed in the $side tree"; exit 1; }
  [ -s "$scratch/$side/tmp/Kokuchi.htm" ] || { echo "page: no page in the $side tree"; exit 1; }
done
[ -s "$scratch/on/Log/Lantrel.log" ] && [ ! -e "$scratch/off/Log/Lantrel.log" ] \
  || { echo "page: the trace is not on in one tree and off in the other"; exit 1; }
"$compare" -n "$runs" -g "<= 1.2" \
  "lantrel small page (Kokuchi), trace on / trace off ($(wc -l < "$scratch/on/Log/Lantrel.log") trace lines)" \
  -C "$scratch/on/Home/vk" -- "$scratch/on/Home/vk/Lantrel" "${args[@]}" \
  --vs -C "$scratch/off/Home/vk" -- "$scratch/off/Home/vk/Lantrel" "${args[@]}"
