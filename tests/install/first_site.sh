#!/usr/bin/env bash
# The first site of a new installation reads as a finished page: installed into a scratch root,
# the site made by `Tallowbrook --save --site` without a name, served by a real Apache on the
# configuration Tallowbrook wrote and looked at in headless Chromium, as created and then in
# every colour pattern (Ombrane CM_50 with the pattern, then CM_GEN); the patterns follow the
# README's post of one item and its placing of the feed links, run as the README gives them, so
# that their pages also carry the links to the feed. On each screenshot every
# piece of text that shows has at least the WCAG AA contrast against the colour around it
# (4.5, large text 3), measured from the pixels; the page has a title and no placeholder marker;
# and every address it links or loads answers 200. The links to the front ends (`/vk/<PGM>`)
# and to the access counter (`/vk/Count.exe`) lead to programs outside the suite and are only
# counted. The screenshots stay in the scratch folder (SUITE_KEEP_SCRATCH=1 keeps it).
# Usage: first_site.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "FAIL: chromium missing (scripts/setup installs it)"; exit 1; }
begin_server_test
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root="$scratch/root"
vk="$root/Home/vk"
site=ns0042
port=$(free_port)
base="http://127.0.0.1:$port"

cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
# The host is the test server, so the absolute links of the pages lead to it; the passwords are
# the ones the install step made.
sed -i "s/^HOST\t.*\r$/HOST\t127.0.0.1:$port\r/" "$vk/SetupX.dat"

SUITE_TIME_SCALE=1 XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  timeout 60 "$vk/Tallowbrook" --save --site "$site" > "$scratch/tallowbrook.out" 2>&1 \
  || fail "Tallowbrook --save ran through"
grep -qx "== サイト作成完了 $site" "$scratch/tallowbrook.out" || { cat "$scratch/tallowbrook.out"; exit 1; }
# The web server with the README's settings for Apache.
awk '/^```apache$/ { on = 1; next } on && /^```$/ { exit } on' "$src/README.md" | sed "s|/srv/suite|$root|g" \
  > "$scratch/suite.conf"
server_conf "$scratch" "$port" "$scratch/suite.conf" mpm_event authz_core alias dir mime cgid
start_server "$scratch" "$port" || { echo "FAIL: the web server answers on port $port"; tail "$scratch/error.log"; exit 1; }

# The page as created; after the README's post of one item and its placing of the feed links;
# then in each colour pattern: Ombrane, as a front end starts it, applies the pattern (CM_50) and
# makes the pages again (CM_GEN), before the browser looks at page n.
# The installation is this test's user's own, so the README's owner is that user.
sed -n '/^Posting one item/,/index.htm  *# 1$/p' "$src/README.md" | awk '/^    / { print substr($0, 5) }' \
  | sed -e "s|^root=/srv/suite |root=$root |" -e 's|^owner() { runuser -u www-data -- "$@"; }$|owner() { "$@"; }|' \
  > "$scratch/post.sh"
grep -q "dm Whats" "$scratch/post.sh" || { echo "FAIL: the README's post of one item is not found"; exit 1; }
grep -qxF 'owner() { "$@"; }' "$scratch/post.sh" || { echo "FAIL: the README's post names no owner"; exit 1; }
grep -q "index.htm  *# 1$" "$scratch/post.sh" || { echo "FAIL: the README's post on the start page is not found"; exit 1; }
patterns=(created posted 1 2 3 4 5 6 7 8 9 0)
cat > "$scratch/pattern.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
read -r -a patterns <<< "$PATTERNS"
pattern=${patterns[$1 - 1]}
[ "$pattern" != created ] || exit 0
if [ "$pattern" = posted ]; then
  bash -e "$SCRATCH/post.sh" > "$SCRATCH/post.out" 2>&1 || { cat "$SCRATCH/post.out"; exit 1; }
  grep -q '^OK(PGM)' "$SCRATCH/post.out" || { echo "the README's post: no OK(PGM)"; cat "$SCRATCH/post.out"; exit 1; }
  [ "$(tail -1 "$SCRATCH/post.out")" = 1 ] || { echo "the README's post is not on the start page"; cat "$SCRATCH/post.out"; exit 1; }
  exit 0
fi
for run in "CM_50 $SITE $pattern" "CM_GEN $SITE 127.0.0.1"; do
  printf '01\tx\r\n' > "$ROOT/tmp/Parm.sys"
  # shellcheck disable=SC2086
  SUITE_TIME_SCALE=0 "$ROOT/Home/vk/Ombrane" "$ROOT/tmp/Answer.sys" "$ROOT/tmp/Parm.sys" dm $run
  grep -qax $'OK(PGM)\r' "$ROOT/tmp/Answer.sys" || { echo "$run: no OK(PGM)"; exit 1; }
done
SCRIPT
chmod +x "$scratch/pattern.sh"
mkdir -p "$scratch/shots"
urls=()
for _ in "${patterns[@]}"; do urls+=("$base/Usr/$site/"); done
PATTERNS="${patterns[*]}" SITE=$site ROOT=$root SCRATCH=$scratch timeout 200 python3 "$src/tests/install/page_look.py" "$chromium" "$scratch/chromium" "$scratch/chromium.pgid" 180 \
  "$scratch/shots" --before "$scratch/pattern.sh" "${urls[@]}" > "$scratch/look.out" 2> "$scratch/look.err" \
  || { fail "Chromium looked at every page"; cat "$scratch/look.err"; }

pgm=$(iconv -f CP932 -t UTF-8 "$vk/SetupX.dat" | sed -n 's/^PGM\t\(.*\)\r$/\1/p')
status() { curl -s --noproxy '*' --max-time 10 -o /dev/null -w '%{http_code}' "$1" || true; }
declare -A answered=()
outside=0
for n in $(seq ${#patterns[@]}); do
  pattern=${patterns[n - 1]}
  look="$scratch/look-$pattern.out"
  awk -v n="$n" '$1 == "page" { on = $2 == n; next } on' "$scratch/look.out" > "$look"
  [ -s "$look" ] || { fail "pattern $pattern: the browser did not look at the page"; continue; }
  title=$(sed -n 's/^title //p' "$look")
  [ "$title" = "$site" ] || fail "pattern $pattern: the page's title is '$title', not the site's name $site"
  while read -r _ marker; do fail "pattern $pattern: the page shows the marker $marker"; done < <(grep '^marker ' "$look")
  shown=0
  while read -r _ contrast needed background glyphs text; do
    shown=$((shown + 1))
    awk -v c="$contrast" -v n="$needed" 'BEGIN { exit !(c >= n) }' \
      || fail "pattern $pattern: '$text' has a contrast of $contrast (at least $needed): $glyphs on $background"
  done < <(grep '^text ' "$look")
  [ "$shown" -ge 5 ] || fail "pattern $pattern: only $shown pieces of text show"
  grep -q "^text .* $site\$" "$look" || fail "pattern $pattern: the site's name does not show"
  feed="$base/Usr/$site/HTML/Rss.xml"
  if [ "$pattern" = created ]; then
    ! grep -qx "link $feed" "$look" || fail "the new site links its feed before it has one"
  else
    grep -qx "link $feed" "$look" || fail "pattern $pattern: the page does not link the feed"
  fi
  while read -r _ address; do
    case "$address" in
      "$base/vk/$pgm?"* | "$base/vk/Count.exe?"*) outside=$((outside + 1)); continue ;;
    esac
    [ -n "${answered[$address]:-}" ] || answered[$address]=$(status "$address")
    [ "${answered[$address]}" = 200 ] || fail "pattern $pattern: the link $address answers ${answered[$address]}"
  done < <(grep '^link ' "$look" | sort -u)
done
echo "first site: ${#answered[@]} addresses fetched, $outside links to programs outside the suite"

if [ "$failures" -ne 0 ]; then
  for f in "$scratch"/look-*.out; do echo "--- $f"; cat "$f"; done
  tail -20 "$scratch/error.log"
  exit 1
fi
echo "first site: all checks passed"
