#!/usr/bin/env bash
# The README's Apache settings are accepted by the real server: the first ```apache block of
# README.md, its root /srv/suite moved to a scratch installation, is included in a minimal
# configuration that loads only the modules it needs, and `apache2 -t -f` must find it sound,
# without a warning. The server then runs on a free loopback port and must serve the pages,
# stylesheets and images of the sites and refuse their registers, the programs, Tressik's window
# module, the settings file and the counter's files. Never skipped: scripts/setup installs apache2-bin.
# Usage: apache_config.sh <build folder> <source folder>
set -euo pipefail
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
begin_server_test
root="$scratch/root"
mkdir -p "$root/Home/vk" "$root/Log" "$root/tmp"
for d in Data Entry HTML Images LOG DB; do mkdir -p "$root/User/ns0012/$d"; done
printf '<HTML><BODY>site</BODY></HTML>\r\n' > "$root/User/ns0012/index.htm"
printf 'body { color: #000000; }\r\n' > "$root/User/ns0012/Images/site.css"
for f in Data/Members.dat Data/data.htm Entry/Kokuchi.ext LOG/Count.log DB/Shohin.dat; do
  printf 'not for the web\r\n' > "$root/User/ns0012/$f"
done
printf 'GROUP_PASS\tsecret\r\n' > "$root/Home/vk/SetupX.dat"
printf 'not for the web\n' > "$root/Home/vk/Ombrane"
printf 'not for the web\n' > "$root/Home/vk/TressikWindow.so"
chmod 755 "$root/Home/vk/Ombrane" "$root/Home/vk/TressikWindow.so"
mkdir -p "$root/Home/vk/wcount/conf" "$root/Home/vk/wcount/Data"
printf 'hosts {\r\nlocalhost\r\n}\r\n' > "$root/Home/vk/wcount/conf/count.cfg"
printf '0001\r\n' > "$root/Home/vk/wcount/Data/ns0012.dat"

awk '/^```apache$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$src/README.md" \
  | sed "s|/srv/suite|$root|g" > "$scratch/suite.conf"
[ -s "$scratch/suite.conf" ] || { echo "FAIL: README.md has no \`\`\`apache block"; exit 1; }
grep -q "$root/User" "$scratch/suite.conf" || { echo "FAIL: the block names no /srv/suite/User"; exit 1; }

port=$(free_port)
server_conf "$scratch" "$port" "$scratch/suite.conf" mpm_event authz_core access_compat alias dir mime autoindex

if ! out=$("$apache" -t -f "$scratch/server.conf" 2>&1); then
  echo "FAIL: apache2 -t refused the README's settings:"; echo "$out"
  echo "--- the settings:"; cat "$scratch/suite.conf"
  exit 1
fi
echo "$out"
grep -qx "Syntax OK" <<< "$out" || { echo "FAIL: no Syntax OK"; exit 1; }
! grep -qi "warn" <<< "$out" || { echo "FAIL: apache2 -t warned"; exit 1; }
echo "apache settings: accepted"

start_server "$scratch" "$port" || true
# Every case in one client run; no proxy of the environment stands between it and the server.
python3 - "http://127.0.0.1:$port" <<'PY' || { echo "--- error log"; cat "$scratch/error.log" 2>/dev/null; exit 1; }
import sys, time, urllib.request, urllib.error
base = sys.argv[1]
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
def status(path):
    try:
        return opener.open(base + path, timeout=5).status
    except urllib.error.HTTPError as e:
        return e.code
    except OSError:
        return 0
deadline = time.monotonic() + 10
while status("/Usr/ns0012/index.htm") != 200 and time.monotonic() < deadline:
    time.sleep(0.1)
cases = [
    (200, "/Usr/ns0012/index.htm"), (200, "/Usr/ns0012/"), (200, "/Usr/ns0012/Images/site.css"),
    (403, "/Usr/ns0012/Images/"),  # no listing
    (403, "/Usr/ns0012/Data/Members.dat"), (403, "/Usr/ns0012/Data/data.htm"),
    (403, "/Usr/ns0012/Entry/Kokuchi.ext"), (403, "/Usr/ns0012/LOG/Count.log"),
    (403, "/Usr/ns0012/DB/Shohin.dat"), (403, "/vk/SetupX.dat"), (403, "/vk/Ombrane"),
    (403, "/vk/TressikWindow.so"), (403, "/vk/wcount/conf/count.cfg"), (403, "/vk/wcount/Data/ns0012.dat"),
    (403, "/vk/wcount/"),
]
failed = [(want, path, got) for want, path in cases for got in [status(path)] if got != want]
for want, path, got in failed:
    print(f"FAIL: {path} answered {got}, not {want}")
sys.exit(1 if failed else 0)
PY
echo "apache settings: pages served, registers, programs and settings refused"
