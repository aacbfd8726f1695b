#!/usr/bin/env bash
# Load figures (nothing is asserted): records lost, duplicated or torn and runs that gave up when
# many runs work on the same files at once.
#  1. bench_textdb load: 32 writers x 100 changes, all at once, on one register
#     (LOAD_WRITERS, LOAD_CHANGES; LOAD_WRITERS=0 leaves it out).
#  2. bench/load.py: LOAD_ROUNDS rounds (default 20) of Quenlo, Lantrel, Ombrane and Tressik runs
#     started all at once on one site of a scratch installation (see its header).
# Usage: bench/load.sh <build folder>
set -euo pipefail
build=$(cd "${1:?usage: load.sh <build folder>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
unset SUITE_TIME_SCALE SUITE_FAIL_AT   # the programs' real waits, no injected faults
if [ "${LOAD_WRITERS:-32}" = 0 ]; then
  :  # the register figure left out on purpose
elif [ -x "$build/bench/bench_textdb" ]; then
  "$build/bench/bench_textdb" load "${LOAD_WRITERS:-32}" "${LOAD_CHANGES:-100}"
else
  echo "load: no bench_textdb in $build/bench; the register figure is left out"
fi
exec /usr/bin/python3 "$here/load.py" "$build"
