#!/usr/bin/env bash
# Replays every fuzz seed and every kept finding (fuzz/<target>/seeds, fuzz/<target>/findings)
# through the sanitizer build of the harness: each must end normally within a second.
set -uo pipefail
harness="$1/fuzz/SuiteFuzz"
source="$2"
export SUITE_TIME_SCALE=0
failed=0
for target in $("$harness" --list); do
  for input in "$source/fuzz/$target"/seeds/* "$source/fuzz/$target"/findings/*; do
    [ -e "$input" ] || continue
    start=$(date +%s%N)
    if ! timeout 20 "$harness" "$target" "$input" > /dev/null; then
      echo "FAILED: $target $input"; failed=1; continue
    fi
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    # The sanitizer build starts slowly; the second is the reader's own time on top of that.
    [ "$ms" -lt 3000 ] || { echo "SLOW (${ms} ms): $target $input"; failed=1; }
  done
done
exit $failed
