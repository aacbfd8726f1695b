#!/usr/bin/env bash
# The title background image of a site (field 278 of its settings) shows: a site whose record
# names a file of its Images folder, its name holding a blank, is generated (CM_GEN); a real
# Apache serves it and a headless Chromium loads its start page. The background image that the
# browser computes for the page's body and for its title area names the file, and the server
# handed the file out. The browser and the server end on every path.
# Usage: background_image.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
chromium=$(command -v chromium || echo /usr/bin/chromium)
[ -x "$chromium" ] || { echo "FAIL: $chromium missing (scripts/setup installs chromium)"; exit 1; }
begin_server_test
chmod 755 "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root="$scratch/root"
vk="$root/Home/vk"
site=ns0012
image="title bg.png"
port=$(free_port)
base="http://127.0.0.1:$port"

cp -a "$src/sample" "$root"
bash "$src/tests/fixtures/site_ns0012/add.sh" "$root"
mkdir -p "$root/tmp" "$root/Log" "$root/User/$site/Images"
ln -s "$build/programs/Ombrane" "$vk/Ombrane"
sed -i -e "s|^ROOT\t.*\r$|ROOT\t$root\r|" -e "s|^HOST\t.*\r$|HOST\t127.0.0.1:$port\r|" "$vk/SetupX.dat"
# Field 278 of the site's record in the administration register, which CM_GEN loads.
awk -F'\t' -v OFS='\t' -v site="$site" -v image="$image" '$1 == site { $278 = image } { print }' \
  "$root/User/dm/Data/MkSite.dat" > "$scratch/MkSite.dat"
cat "$scratch/MkSite.dat" > "$root/User/dm/Data/MkSite.dat"
cp "$root/User/dm/Images/mark.png" "$root/User/$site/Images/$image"

( cd "$vk" && timeout 60 ./Ombrane "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN "$site" 127.0.0.1 ) \
  || fail "Ombrane CM_GEN exited 0"
tr -d '\r' < "$root/tmp/Dummy.sys" | grep -aqx "OK(PGM)" || fail "CM_GEN answered OK(PGM)"
page="$root/User/$site/index.htm"
grep -aq "<BODY BackGround=\"/Usr/$site/Images/title%20bg.png\">" "$page" \
  || fail "the start page's body tag carries the background attribute: $(grep -a '<BODY' "$page" || true)"

cat > "$scratch/site.conf" <<CONF
Alias /Usr/ "$root/User/"
<Directory "$root/User">
    Require all granted
</Directory>
CONF
server_conf "$scratch" "$port" "$scratch/site.conf" mpm_event authz_core alias mime
start_server "$scratch" "$port" || { fail "the web server answers on port $port"; exit 1; }

mkdir -p "$scratch/chromium"
timeout 60 /usr/bin/python3 "$src/tests/site_generator/background_probe.py" "$chromium" \
  "$base/Usr/$site/index.htm" "$scratch/chromium" "$scratch/chromium.pgid" 30 body .title \
  > "$scratch/probe.out" || fail "Chromium loaded the start page"
want="url(\"$base/Usr/$site/Images/title%20bg.png\")"
for selector in body .title; do
  got=$(sed -n "s/^background $selector //p" "$scratch/probe.out")
  [ "$got" = "$want" ] || fail "the computed background image of $selector is ${got:-nothing}, not $want"
done
grep -qx "200 /Usr/$site/Images/$image" "$scratch/access.log" || fail "the server handed out the image"

if [ "$failures" -ne 0 ]; then
  cat "$scratch/probe.out" 2>/dev/null || true
  for f in access.log error.log chromium.log; do [ -f "$scratch/$f" ] && { echo "--- $f"; tail -20 "$scratch/$f"; }; done
  exit 1
fi
echo "background image: computed for the body and the title area, and served"
