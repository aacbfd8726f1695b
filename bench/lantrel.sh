#!/usr/bin/env bash
# Lantrel's record-list benchmark: takes the build folder, builds nothing, generates the data in a
# scratch folder, runs the record list and prints the ratios (figures only, no goal is asserted).
set -euo pipefail
build=$(cd "${1:?usage: lantrel.sh <build folder>}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_lantrel" "$build/programs/Lantrel" "$here/sample/User/dm/Entry/Shohin.ext" "$work"
