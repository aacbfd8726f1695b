#!/usr/bin/env bash
# The generated page test (page_values.py): random values at every insertion point of the sample
# installation's templates and forms, every page read with the HTML5 parser and the first
# round's pages in headless Chromium. The browser started here ends on every path; Chromium is
# skipped, with a message, only where it is not installed.
# Usage: page_values.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
scratch=$(mktemp -d)
finish() {
  if [ -s "$scratch/chromium.pgid" ]; then
    kill -TERM -- "-$(cat "$scratch/chromium.pgid")" 2>/dev/null || true
    sleep 0.2
    kill -KILL -- "-$(cat "$scratch/chromium.pgid")" 2>/dev/null || true
  fi
  if [ -n "${SUITE_KEEP_SCRATCH:-}" ]; then echo "scratch folder: $scratch"; else rm -rf "$scratch"; fi
}
trap finish EXIT
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || echo "SKIP: chromium is not installed (scripts/setup installs it): no page is loaded in it"
/usr/bin/python3 "$src/tests/install/page_values.py" "$build" "$src" "$scratch" "$chromium"
