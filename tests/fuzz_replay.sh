#!/usr/bin/env bash
# Replays every fuzz seed and every kept finding (fuzz/<target>/seeds, fuzz/<target>/findings)
# through the sanitizer build of the harness: each must end normally, its reader taking at most a
# second (the harness times the reader itself; the sanitizer build's start is not counted).
set -uo pipefail
harness="$1/fuzz/SuiteFuzz"
source="$2"
export SUITE_TIME_SCALE=0 SUITE_FUZZ_LIMIT_MS=1000
failed=0
for target in $("$harness" --list); do
  for input in "$source/fuzz/$target"/seeds/* "$source/fuzz/$target"/findings/*; do
    [ -e "$input" ] || continue
    timeout 20 "$harness" "$target" "$input" > /dev/null
    case $? in
      0) ;;
      3) echo "SLOW: $target $input"; failed=1 ;;
      *) echo "FAILED: $target $input"; failed=1 ;;
    esac
  done
done
exit $failed
