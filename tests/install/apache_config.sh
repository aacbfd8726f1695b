#!/usr/bin/env bash
# The README's Apache settings are accepted by the real server: the first ```apache block of
# README.md, its root /srv/suite moved to a scratch installation, is included in a minimal
# configuration that loads only the modules it needs, and `apache2 -t -f` must find it sound,
# without a warning. Never skipped: scripts/setup installs apache2-bin.
# Usage: apache_config.sh <build folder> <source folder>
set -euo pipefail
src=$(cd "${2:?source folder}" && pwd)
apache=$(command -v apache2 || echo /usr/sbin/apache2)
modules=/usr/lib/apache2/modules
[ -x "$apache" ] || { echo "FAIL: $apache missing (scripts/setup installs apache2-bin)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
mkdir -p "$root/Home/vk" "$root/User/dm/Data" "$root/Log" "$root/tmp"

awk '/^```apache$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$src/README.md" \
  | sed "s|/srv/suite|$root|g" > "$scratch/suite.conf"
[ -s "$scratch/suite.conf" ] || { echo "FAIL: README.md has no \`\`\`apache block"; exit 1; }
grep -q "$root/User" "$scratch/suite.conf" || { echo "FAIL: the block names no /srv/suite/User"; exit 1; }

{
  for m in mpm_event authz_core access_compat alias dir mime; do
    echo "LoadModule ${m}_module $modules/mod_$m.so"
  done
  cat <<CONF
ServerName localhost
Listen 127.0.0.1:8080
DefaultRuntimeDir "$scratch"
PidFile "$scratch/apache.pid"
ErrorLog "$scratch/error.log"
Include "$scratch/suite.conf"
CONF
} > "$scratch/httpd.conf"

if ! out=$("$apache" -t -f "$scratch/httpd.conf" 2>&1); then
  echo "FAIL: apache2 -t refused the README's settings:"; echo "$out"
  echo "--- the settings:"; cat "$scratch/suite.conf"
  exit 1
fi
echo "$out"
grep -qx "Syntax OK" <<< "$out" || { echo "FAIL: no Syntax OK"; exit 1; }
! grep -qi "warn" <<< "$out" || { echo "FAIL: apache2 -t warned"; exit 1; }
echo "apache settings: accepted"
