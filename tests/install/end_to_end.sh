#!/usr/bin/env bash
# The whole installation as an operator makes it: `cmake --install` into a scratch root, the
# settings an operator gives before the first site, then Tallowbrook's save without a window,
# which rewrites a web server's configuration for the suite and creates a member site by
# starting Ombrane. Lantrel renders the new site's forms; a real Apache started with the
# configuration Tallowbrook wrote serves the site's pages in Shift_JIS, byte for byte, and
# refuses its registers and the programs; a headless Chromium loads the start page and every
# stylesheet and image of it comes back 200. Every server and browser started here is ended on
# every path. Chromium is skipped, with a message, only where it is not installed.
# Usage: end_to_end.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
chromium=$(command -v chromium || true)
begin_server_test
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
show() { echo "--- $1"; iconv -f CP932 -t UTF-8 "$1" 2>/dev/null | tr '\r' '\n' | head -"${2:-40}" || true; }

root="$scratch/root"
vk="$root/Home/vk"
site=ns0401
port=$(free_port)
base="http://127.0.0.1:$port"

# 1. The install step.
cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
[ -x "$vk/Tallowbrook" ] || { echo "FAIL: the installation has no Tallowbrook"; exit 1; }
touch "$root/Log/Log.Out"

# 2. What the README asks for before the first site: the host and the five built-in passwords.
# The host is the test server, so the absolute links of the generated pages lead to it.
passwords=("e2e-admin-Kq7" "e2e-menu-Zt4" "e2e-invite-Wm2" "e2e-group-Hx9" "えにしだ-Rb5")
{
  sed -e "s/^HOST\t.*\r$/HOST\t127.0.0.1:$port\r/" -e '/^[A-Z_]*PASS\t/d' "$vk/SetupX.dat"
  printf 'ADMIN_PASS\t%s\r\nMENU_GROUP_PASS\t%s\r\nINVITE_PASS\t%s\r\nGROUP_PASS\t%s\r\n' "${passwords[@]:0:4}"
  printf 'MEMBER_PASS\t'; cp932 "${passwords[4]}"; printf '\r\n'
} > "$scratch/SetupX.dat"
cat "$scratch/SetupX.dat" > "$vk/SetupX.dat"
check "HOST names the test server" grep -qx "HOST"$'\t'"127.0.0.1:$port"$'\r' "$vk/SetupX.dat"
# The top-menu list and the content lists that a site's members keep, from the model site, so
# that the start page carries its menus.
mkdir -p "$root/User/$site/Data"
cp "$root"/User/dm/Data/{TopMenu,U-Whats,U-Column,U-Gyouji}.dat "$root/User/$site/Data/"

# 3. A web server's configuration as a stock Apache 2.4 ships it: everything closed at "/",
# its own document root open, a default charset. Tallowbrook rewrites it for the suite.
conf_dir="$scratch/apache/conf"
mkdir -p "$conf_dir" "$scratch/apache/htdocs"
conf="$conf_dir/httpd.conf"
cat > "$conf" <<CONF
ServerName www.example.com:80
ServerAdmin you@example.com
<Directory />
    AllowOverride none
    Require all denied
</Directory>
DocumentRoot "$scratch/apache/htdocs"
<Directory "$scratch/apache/htdocs">
    Options Indexes FollowSymLinks
    AllowOverride None
    Require all granted
</Directory>
<IfModule dir_module>
    DirectoryIndex index.html
</IfModule>
<Files ".ht*">
    Require all denied
</Files>
AddDefaultCharset UTF-8
CONF
cp "$conf" "$scratch/httpd.original"

# Tallowbrook waits for Ombrane in pauses of the platform clock; the tests' fast clock would
# end that wait before Ombrane is done, so this run keeps the real clock.
SUITE_TIME_SCALE=1 XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  timeout 60 "$vk/Tallowbrook" --save --httpd "$conf" --site "$site" > "$scratch/tallowbrook.out" 2>&1 \
  || fail "Tallowbrook --save ran through"
saved=$(cat "$scratch/tallowbrook.out")
check "Tallowbrook saved the settings" grep -qx "設定保存完了" <<< "$saved"
check "Tallowbrook rewrote the web server's configuration" grep -qxF "== 設定完了 : $conf" <<< "$saved"
check "Tallowbrook created the site" grep -qx "== サイト作成完了 $site" <<< "$saved"
check "the configuration before the rewrite is kept as httpd.bk" cmp -s "$scratch/httpd.original" "$conf_dir/httpd.bk"
check "Ombrane answered OK(PGM)" test "$(head -1 "$root/tmp/Dummy.sys" 2>/dev/null)" = $'OK(PGM)\r'
for d in Entry Data HTML Images LOG DB Doc; do
  check "the site has its folder $d" test -d "$root/User/$site/$d"
done
check "the site has its start page" test -s "$root/User/$site/index.htm"
# The start URL of the site's record in the administration register.
start=$(awk -F'\t' -v site="$site" '$1 == site { print $14 }' "$root/User/dm/Data/MkSite.dat")
if [ "$start" != "$base/Usr/$site/" ]; then
  fail "the register gives the site the start URL '$start', not $base/Usr/$site/"
  start="$base/Usr/$site/"
fi
# The site got the passwords of the settings, none of the built-in ones.
check "the site's group keys hold GROUP_PASS" \
  grep -qxF "$(cp932 "一般用")"$'\t'"${passwords[3]}"$'\r' "$root/User/dm/Data/${site}NsData.dat"
check "the site's about values hold MEMBER_PASS" grep -qF "$(cp932 "${passwords[4]}")" "$root/User/$site/Data/U-About.dat"
for builtin in そらのしずく かぜのこ ほしぞらく むぎのーた ゆれそ; do
  hits=$(grep -rlF -- "$(cp932 "$builtin")" "$root/User/$site" "$root/User/dm/Data/${site}NsData.dat" || true)
  [ -z "$hits" ] || fail "a built-in password stands in" $hits
done
# No password in what Tallowbrook printed or in a log, as ASCII, CP932 or UTF-8 bytes.
for p in "${passwords[@]}"; do
  for bytes in "$p" "$(cp932 "$p")"; do
    hits=$(grep -rlF -- "$bytes" "$scratch/tallowbrook.out" "$root/Log" || true)
    [ -z "$hits" ] || fail "a password stands in" $hits
  done
done

# 4. Lantrel, started in Home/vk as a front end starts it, renders every form of the new site
# over the site's notices (the model site's three).
cp "$root/User/dm/Data/Kokuchi.dat" "$root/User/$site/Data/Whats.dat"
forms=("$root/User/$site"/Entry/*.ext)
[ ${#forms[@]} -ge 5 ] || fail "the site has its forms (found ${#forms[@]})"
missing=$(cp932 "エントリが指定されていません")
for ext in "${forms[@]}"; do
  entry=$(basename "$ext" .ext)
  out="$root/tmp/form-$entry.htm"
  ( cd "$vk" && SUITE_TIME_SCALE=0 timeout 30 ./Lantrel "/vk/Ulvard.exe" "$site" "Data" "$entry" "tmp/form-$entry.htm" \
      "Whats.dat" "$entry" "" "" "-1" "" "0" "880" "-0" "-0" "KEY=" "" "" ) || fail "Lantrel $entry exited 0"
  if [ ! -s "$out" ]; then fail "Lantrel rendered the form $entry"; continue; fi
  check "Lantrel found the entry $entry" bash -c '! grep -qF "$1" "$2"' _ "$missing" "$out"
  check "the form $entry is CP932 text" iconv -f CP932 -t UTF-8 "$out" -o /dev/null
  check "the form $entry read the three notices" grep -qF '<Input type=Hidden Name="SYSKEYMAX" Value="0003">' "$out"
  check "Lantrel ended normally on $entry" grep -qx "[0-9/: ]*  Normal End"$'\r' "$root/Log/Lantrel.log"
done

# 5. The web server with the configuration Tallowbrook wrote, and only what a test server
# needs around it: the modules, a loopback port, its files in the scratch folder, an access
# log of every request's status and path.
server_conf "$scratch" "$port" "$conf" mpm_event authz_core access_compat alias dir mime
if ! out=$("$apache" -t -f "$scratch/server.conf" 2>&1); then
  echo "FAIL: apache2 -t refused the configuration Tallowbrook wrote:"; echo "$out"
  echo "--- $conf"; cat "$conf"
  exit 1
fi
start_server "$scratch" "$port" || fail "the web server answers on port $port"

# 6. The site's pages over HTTP: 200, the file's own bytes, declared Shift_JIS (by the header,
# or by the page's META when the header names no charset; never another charset).
meta='<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">'
fetch() {  # path, body file -> "status<TAB>content type"
  curl -s --noproxy '*' --max-time 10 -o "$2" -w '%{http_code}\t%{content_type}\n' "$base$1" || echo $'000\t'
}
pages=("${start#"$base"}:index.htm" "/Usr/$site/index.htm:index.htm")
for f in "$root/User/$site"/HTML/*.htm; do pages+=("/Usr/$site/HTML/${f##*/}:HTML/${f##*/}"); done
for entry in "${pages[@]}"; do
  path=${entry%%:*} file="$root/User/$site/${entry#*:}"
  IFS=$'\t' read -r status type < <(fetch "$path" "$scratch/body")
  if [ "$status" != 200 ]; then fail "$path answered $status, not 200"; continue; fi
  check "$path comes back byte for byte" cmp -s "$file" "$scratch/body"
  check "$path is CP932 text" iconv -f CP932 -t UTF-8 "$scratch/body" -o /dev/null
  charset=$(grep -oiE 'charset=[^; ]+' <<< "$type" | cut -d= -f2 || true)
  case "${charset,,}" in
    shift_jis) ;;
    "") check "$path declares Shift_JIS in its head" bash -c 'sed -n "1,/<\/HEAD>/Ip" "$2" | grep -qF "$1"' _ "$meta" "$scratch/body" ;;
    *) fail "$path is served as $type, not Shift_JIS" ;;
  esac
done
IFS=$'\t' read -r status type < <(fetch "/Usr/dm/Images/site.css" "$scratch/body")
check "the model site's stylesheet is served as text/css ($status $type)" test "$status ${type%%;*}" = "200 text/css"

# Registers, entry definitions, the programs and the settings file are refused.
for path in "/Usr/$site/Data/Members.dat" "/Usr/$site/Data/MkSite.dat" "/Usr/$site/Data/Narabi.dat" \
            "/Usr/$site/Entry/Whats.ext" "/Usr/dm/Data/Members.dat" "/Usr/dm/Data/MkSite.dat" \
            "/Usr/$site/Data/" "/vk/SetupX.dat" "/vk/Ombrane" "/vk/Lantrel" "/vk/Tallowbrook"; do
  IFS=$'\t' read -r status _ < <(fetch "$path" "$scratch/body")
  case "$status" in 403 | 404) ;; *) fail "$path answered $status, not 403 or 404" ;; esac
done
# The site's logs and databases too, Tressik's window module and the counter's files: they
# answer 403, refused by the configuration.
printf 'not for the web\r\n' > "$root/User/$site/LOG/Count.log"
printf 'not for the web\r\n' > "$root/User/$site/DB/Shohin.dat"
chmod 644 "$root/User/$site/LOG/Count.log" "$root/User/$site/DB/Shohin.dat"
for path in "/Usr/$site/LOG/Count.log" "/Usr/$site/DB/Shohin.dat" "/vk/TressikWindow.so" \
            "/vk/wcount/conf/count.cfg" "/vk/wcount/Data/$site.dat"; do
  IFS=$'\t' read -r status _ < <(fetch "$path" "$scratch/body")
  [ "$status" = 403 ] || fail "$path answered $status, not 403"
done
# A link that the web server's user plants below /Usr/ is not followed, to a register of the
# site nor to the settings file, from a public folder nor as a folder of its own; the bytes
# of a regular page beside them still come back.
mkdir -p "$root/User/$site/HTML"
printf 'public\r\n' > "$root/User/$site/HTML/public.htm"
ln -s ../Data/Members.dat "$root/User/$site/HTML/members.htm"
ln -s "$vk/SetupX.dat" "$root/User/$site/HTML/setup.htm"
ln -s ../Data "$root/User/$site/HTML/data"
ln -s "$root/User/$site/Data/Members.dat" "$root/User/$site/members.htm"
IFS=$'\t' read -r status _ < <(fetch "/Usr/$site/HTML/public.htm" "$scratch/body")
check "a page beside the links is served ($status)" test "$status" = 200
for path in "/Usr/$site/HTML/members.htm" "/Usr/$site/HTML/setup.htm" "/Usr/$site/HTML/data/Members.dat" \
            "/Usr/$site/members.htm"; do
  IFS=$'\t' read -r status _ < <(fetch "$path" "$scratch/body")
  case "$status" in 403 | 404) ;; *) fail "$path, a link, answered $status, not 403 or 404" ;; esac
  for target in "$root/User/$site/Data/Members.dat" "$vk/SetupX.dat"; do
    ! cmp -s "$scratch/body" "$target" || fail "$path gave the bytes of $target"
  done
done
check "the links are refused for the options of /Usr/" grep -qF "Symbolic link not allowed" "$scratch/error.log"
# Refused by the configuration, not only by a file mode that an operator may change.
for file in Data/Members.dat LOG/Count.log DB/Shohin.dat; do
  check "$file is refused by the configuration" \
    grep -qF "client denied by server configuration: $root/User/$site/$file" "$scratch/error.log"
done

# 7. A headless Chromium loads the start page.
if [ -z "$chromium" ]; then
  echo "SKIP: chromium is not installed (scripts/setup installs it): the browser's load is not checked"
else
  : > "$scratch/access.log"
  mkdir -p "$scratch/chromium"
  timeout 60 /usr/bin/python3 "$src/tests/install/browser_load.py" "$chromium" "$start" \
    "$scratch/chromium" "$scratch/chromium.pgid" 30 > "$scratch/browser.out" \
    || fail "Chromium loaded the start page within 30 seconds"
  grep -qxF "request Document 200 $start" "$scratch/browser.out" || fail "Chromium got the start page"
  check "Chromium read the start page as Shift_JIS" grep -qx "charset Shift_JIS" "$scratch/browser.out"
  check "Chromium applied a stylesheet" grep -qE "^stylesheets [1-9]" "$scratch/browser.out"
  check "Chromium fetched the site's stylesheet" grep -qE "^request Stylesheet 200 $base/Usr/" "$scratch/browser.out"
  # The access counter's image comes from the counter program, which is not part of the suite.
  while read -r _ kind outcome address; do
    case "$kind:$address" in *"/vk/Count.exe?"*) continue ;; Stylesheet:* | Image:*) ;; *) continue ;; esac
    [ "$outcome" = 200 ] || fail "Chromium's request for the ${kind,,} $address ended in $outcome"
  done < <(grep '^request ' "$scratch/browser.out")
  while read -r _ address; do
    case "$address" in *"/vk/Count.exe?"*) continue ;; esac
    fail "Chromium shows a broken image: $address"
  done < <(grep '^broken-image ' "$scratch/browser.out")
  # The server's side of the same load: every stylesheet and image it was asked for it served.
  check "the server saw the browser's requests" test -s "$scratch/access.log"
  while read -r status path; do
    case "$path" in /vk/Count.exe) continue ;; *.css | *.png | *.gif | *.jpg | *.jpeg) ;; *) continue ;; esac
    [ "$status" = 200 ] || fail "the server answered $status to the browser's request for $path"
  done < "$scratch/access.log"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- Tallowbrook's output"; cat "$scratch/tallowbrook.out"
  echo "--- the configuration Tallowbrook wrote"; cat "$conf"
  for f in error.log access.log browser.out chromium.log; do
    [ -f "$scratch/$f" ] && { echo "--- $f"; tail -40 "$scratch/$f"; }
  done
  show "$root/Log/Ombrane.log" 30
  exit 1
fi
echo "end to end: all checks passed"
