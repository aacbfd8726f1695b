#!/usr/bin/env bash
# The operator's smoke check, scripts/smoke, on an installation as the README makes it: installed
# into a scratch root, a site made by Tallowbrook, served by a real Apache on the README's
# settings. Every program and the web server answer, and the check changes nothing of the
# installation but its logs and its own answers in tmp/ (which it removes). A program that
# cannot run makes it fail and name that program.
# Usage: smoke_check.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
begin_server_test
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

root="$scratch/root"
vk="$root/Home/vk"
site=ns0042
port=$(free_port)
cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
touch "$root/Log/Log.Out"
SUITE_TIME_SCALE=1 XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  timeout 60 "$vk/Tallowbrook" --save --site "$site" > "$scratch/tallowbrook.out" 2>&1 || true
grep -qx "== サイト作成完了 $site" "$scratch/tallowbrook.out" || { cat "$scratch/tallowbrook.out"; exit 1; }
awk '/^```apache$/ { on = 1; next } on && /^```$/ { exit } on' "$src/README.md" | sed "s|/srv/suite|$root|g" \
  > "$scratch/suite.conf"
server_conf "$scratch" "$port" "$scratch/suite.conf" mpm_event authz_core alias dir mime cgid
start_server "$scratch" "$port" || { echo "FAIL: the web server answers on port $port"; exit 1; }

# What the installation holds, besides the logs and tmp/, before the check.
snapshot() { (cd "$root" && find . -path ./Log -prune -o -path ./tmp -prune -o -type f -printf '%p %s %T@\n' | sort); }
snapshot > "$scratch/before"
ls "$root/tmp" > "$scratch/tmp-before"
status=0
bash "$src/scripts/smoke" "$root" "" "http://127.0.0.1:$port" > "$scratch/smoke.out" 2>&1 || status=$?
check "the smoke check passes on a working installation (exit $status)" test "$status" = 0
check "it looked at the site of the register" grep -qF "site $site" "$scratch/smoke.out"
for program in Lantrel Ombrane Quenlo Tressik Tallowbrook "web server: the site's page" \
               "web server: the settings file" "web server: the site's register"; do
  check "it checked $program" grep -q "^ok    $program" "$scratch/smoke.out"
done
snapshot > "$scratch/after"
check "it changed nothing of the installation" cmp -s "$scratch/before" "$scratch/after"
check "it left nothing in tmp/" test "$(ls "$root/tmp")" = "$(cat "$scratch/tmp-before")"

# A program that cannot start is named.
chmod -x "$vk/Quenlo"
status=0
bash "$src/scripts/smoke" "$root" "$site" > "$scratch/broken.out" 2>&1 || status=$?
chmod +x "$vk/Quenlo"
check "the smoke check fails when Quenlo cannot run" test "$status" = 1
check "it names Quenlo" grep -q "^FAIL  Quenlo" "$scratch/broken.out"
check "the other programs still answered" test "$(grep -c '^ok ' "$scratch/broken.out")" = 4

if [ "$failures" -ne 0 ]; then
  for f in smoke.out broken.out; do echo "--- $f"; cat "$scratch/$f"; done
  diff "$scratch/before" "$scratch/after" || true
  exit 1
fi
echo "smoke check: all checks passed"
