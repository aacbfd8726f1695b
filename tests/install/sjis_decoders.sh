#!/usr/bin/env bash
# Runs sjis_decoders.py in a headless Chromium with a scratch profile, which is removed, and the
# browser ended, on every path. Chromium is skipped, with a message, only where it is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "SKIP: chromium is not installed (scripts/setup installs it)"; exit 0; }
scratch=$(mktemp -d)
stop() {
  [ -s "$scratch/pgid" ] && kill -KILL -- "-$(cat "$scratch/pgid")" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop EXIT
trap "exit 1" INT TERM HUP
mkdir "$scratch/profile"
timeout 90 /usr/bin/python3 "$here/sjis_decoders.py" "$chromium" "$scratch/profile" "$scratch/pgid"
