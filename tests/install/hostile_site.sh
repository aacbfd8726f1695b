#!/usr/bin/env bash
# A member site whose registers, settings and posted values hold hostile text (tests/install/
# hostile/make_fixture.py lists every payload): Ombrane generates its pages (CM_GEN, What's new,
# a column command, the feeds, the settings tables of LIST, CM_END and a refused CM_GEN), reposts
# its news into a linked site's thread, Quenlo logs a login, and Lantrel renders record lists at
# tag levels 3 and 4, the notices form that generation copied into the site (its labels took
# content captions that name the form engine's placeholders), and a record list once for each
# Shift-JIS lead byte of the fixture's
# rounds, with that round's request environment (its output item puts the title into a quoted
# attribute and carries a hidden copy, and its memo without tags shows a body that spells a
# closing text area with entities). Then the families of values that a browser reads otherwise
# than the writer meant, at tag levels 1 to 3 (make_fixture.py): allowed markup whose quotes hold
# a handler, Lantrel's arguments, placeholders typed into records, the request's environment in
# labels and output items, and titles ending in a lone lead byte before template text; and two
# design rounds (UpDesign) with a styled base tag with handlers and colours and sizes written as
# CSS. A real Apache serves it all and a headless Chromium loads every page, touches every
# element and reports each script that ran and each request that left the page's host
# (hostile_probe.py): none may. No page shows a Password item's value.
# Every value with a marker must show somewhere, and wherever it shows it reads back as Chromium
# decodes the bytes typed (placeholder names in it stay names); no page shows the installation path. Every record written from the
# hostile values keeps its field count. Servers and browsers started here end on every path.
# Chromium is skipped, with a message, only where it is not installed.
# Usage: hostile_site.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
source "$src/tests/install/test_server.sh"
chromium=$(command -v chromium || true)
begin_server_test
chmod 755 "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root="$scratch/root"
vk="$root/Home/vk"
site=ns0012
port=$(free_port)
base="http://127.0.0.1:$port"

# The sample installation with the built programs beside its settings, the host being this test's
# server.
cp -a "$src/sample" "$root"
bash "$src/tests/fixtures/site_ns0012/add.sh" "$root"
mkdir -p "$root/tmp" "$root/Log" "$root/Home/probe"
for p in Lantrel Ombrane Quenlo; do ln -s "$build/programs/$p" "$vk/$p"; done
sed -i -e "s|^ROOT\t.*\r$|ROOT\t$root\r|" -e "s|^HOST\t.*\r$|HOST\t127.0.0.1:$port\r|" "$vk/SetupX.dat"
touch "$root/Log/Log.Out"
/usr/bin/python3 "$src/tests/install/hostile/make_fixture.py" "$root"

ombrane() {  # command, site argument, key argument, sixth argument, parameter file -> result file
  local result="$root/tmp/$1.sys"
  ( cd "$vk" && timeout 60 ./Ombrane "$result" "${5:-$root/tmp/FOut.sys}" "$2" "$1" "$3" "$4" ) \
    || fail "Ombrane $1 exited 0"
  # LIST and RSS answer NG by design; the others must have done their job.
  case "$1" in LIST | RSS) return ;; esac
  tr -d '\r' < "$result" | grep -aqx "OK(PGM)" || fail "Ombrane $1 answered OK(PGM)"
}
ombrane CM_GEN dm "$site" 127.0.0.1
[ -s "$root/User/$site/index.htm" ] || fail "CM_GEN wrote the start page"
ombrane Whats "$site" "$site" "" "$root/tmp/Post.sys"
ombrane UpColumn "$site" "$site" "" "$root/tmp/Post.sys"
ombrane UpSite18 "$site" "$site" "" "$root/tmp/Post.sys"
ombrane RSS "$site" "$site" ""
ombrane LIST dm "$site" ""
ombrane CM_END dm "$site" ""
( cd "$vk" && timeout 30 ./Quenlo "$root/tmp/Quenlo.sys" "$root/tmp/Login.sys" "$site" ) || fail "Quenlo exited 0"
# Two design rounds over the generated site: its own settings record takes a base tag with a
# style and handlers, and colours and sizes written as CSS, and UpDesign rewrites the start page
# and its template. The start page of the generation and of the first round are kept beside it.
own="$root/User/$site/Data/MkSite.dat"
cp "$root/User/$site/index.htm" "$root/User/$site/index-gen.htm"
for round in 0 1; do
  /usr/bin/python3 - "$own" "$root/tmp/Design.txt" "$round" <<'SET'
import sys
own, design, wanted = sys.argv[1:]
with open(own, "rb") as f:
    lines = f.read().split(b"\r\n")
with open(design, "rb") as f:
    for line in f.read().splitlines():
        r, n, value = line.split(b"\t", 2)
        if r.decode() == wanted:
            for i, record in enumerate(lines):
                if record.startswith(b"0001\t"):
                    fields = record.split(b"\t")
                    fields[int(n) - 1] = value
                    lines[i] = b"\t".join(fields)
with open(own, "wb") as f:
    f.write(b"\r\n".join(lines))
SET
  ombrane UpDesign "$site" "$site" ""
  if [ "$round" -eq 0 ]; then
    cp "$root/User/$site/index.htm" "$root/User/$site/index-design1.htm"
    cp "$root/User/$site/HTML/StartO.htm" "$root/User/$site/HTML/StartO-design1.htm"
  fi
done
# A CM_GEN from another client address is refused, and answers with the settings table.
( cd "$vk" && timeout 60 ./Ombrane "$root/tmp/Refused.sys" "$root/tmp/FOut.sys" dm CM_GEN "$site" 10.0.0.9 ) \
  || fail "Ombrane's refused CM_GEN exited 0"
tr -d '\r' < "$root/tmp/Refused.sys" | grep -aqx "<!----- NG(PGM) ----->" || fail "CM_GEN from another address was refused"

# Lantrel's fragments and the settings tables, each in the page a front end would put it in.
wrap() {  # source file, page
  { printf '<HTML><HEAD><META http-equiv="Content-Type" content="text/html; charset=Shift_JIS"></HEAD><BODY><FORM>\r\n'
    cat "$1"; printf '\r\n</FORM></BODY></HTML>\r\n'; } > "$root/Home/probe/$2"
}
for level in 3 4; do
  ( cd "$vk" && SUITE_TIME_SCALE=0 timeout 30 ./Lantrel "/vk/Ulvard.exe" "$site" "Data" "Hostile$level" \
      "tmp/Hostile$level.htm" "Hostile$level.dat" "Hostile$level" "" "" "-1" "" "0" "880" "-0" "-0" "KEY=" "" "" ) \
    || fail "Lantrel Hostile$level exited 0"
  [ -s "$root/tmp/Hostile$level.htm" ] || fail "Lantrel rendered the level-$level list"
  wrap "$root/tmp/Hostile$level.htm" "lantrel$level.htm"
done
# The notices form that generation copied into the site, whose labels took content captions that
# name the form engine's placeholders, over the model's notices.
cp "$root/User/dm/Data/Kokuchi.dat" "$root/User/$site/Data/Copied.dat"
( cd "$vk" && SUITE_TIME_SCALE=0 timeout 30 ./Lantrel "/vk/Ulvard.exe" "$site" "Data" "Whats" "tmp/Copied.htm" \
    "Copied.dat" "Whats" "" "" "-1" "" "0" "880" "-0" "-0" "KEY=" "" "" ) || fail "Lantrel Whats (copied form) exited 0"
grep -aq "Q3901q" "$root/tmp/Copied.htm" || fail "the copied form shows the captions that generation put into it"
wrap "$root/tmp/Copied.htm" "copied.htm"
fam_pages=()
# The lead-byte rounds of the record list, one run a lead byte, each with its own request
# environment (the referring page, the forwarded address).
for lead in 81 9F E0 FC; do
  ( cd "$vk" && source "$root/tmp/LeadEnv$lead.sh" && SUITE_TIME_SCALE=0 timeout 30 ./Lantrel "/vk/Ulvard.exe" \
      "$site" "Data" "HostileLead" "tmp/Lead$lead.htm" "HostileLead$lead.dat" "HostileLead" "" "" "-1" "" "0" "880" \
      "-0" "-0" "KEY=" "" "" ) || fail "Lantrel HostileLead$lead exited 0"
  [ -s "$root/tmp/Lead$lead.htm" ] || fail "Lantrel rendered the round of lead byte $lead"
  wrap "$root/tmp/Lead$lead.htm" "lead$lead.htm"
done
# The families' runs, each with its arguments and request environment.
while IFS=$'\t' read -r number form data a8 a11 a14 a16 a17 a18; do
  ( cd "$vk" && source "$root/tmp/FamEnv$number.sh" && SUITE_TIME_SCALE=0 timeout 30 ./Lantrel "/vk/Ulvard.exe" \
      "$site" "Data" "$form" "tmp/Fam$number.htm" "$data" "$form" "$a8" "" "-1" "$a11" "0" "880" "$a14" "-0" \
      "$a16" "$a17" "$a18" ) || fail "Lantrel family run $number ($form over $data) exited 0"
  [ -s "$root/tmp/Fam$number.htm" ] || fail "Lantrel rendered family run $number ($form over $data)"
  wrap "$root/tmp/Fam$number.htm" "fam$number.htm"
  fam_pages+=("fam$number")
done < "$root/tmp/FamRuns.txt"
wrap "$root/tmp/LIST.sys" list.htm
wrap "$root/tmp/CM_END.sys" cmend.htm
wrap "$root/tmp/Refused.sys" refused.htm

# Records written from the hostile values keep their field counts.
fields() {  # file, expected TAB-separated field count of every line, what
  local bad
  [ -s "$1" ] || { fail "$3: ${1#"$root/"} was written"; return; }
  bad=$(tr -d '\r' < "$1" | awk -F'\t' -v n="$2" 'NF != n { print NR ": " NF " fields" }')
  [ -z "$bad" ] || fail "$3: ${1#"$root/"} line $bad, not $2"
}
fields "$root/User/ls0001/Data/Topics.dat" 13 "the reposted articles"
[ "$(wc -l < "$root/User/ls0001/Data/Topics.dat")" -eq 3 ] || fail "UpSite18, Whats and UpColumn each posted one article"
fields "$root/User/$site/Data/LoginR.dat" 5 "the login record"
fields "$root/User/$site/Data/MkSite.dat" 296 "the site's own settings record"
fields "$root/User/dm/Data/MkSite.dat" 295 "the administration site's settings register"
fields "$root/User/$site/Data/Members.dat" 10 "the site's member register"
fields "$root/User/$site/Data/U-About.dat" 2 "the site's about values"
fields "$root/User/dm/Data/NsMember.dat" 2 "the site list"

# The web server: /Usr/ is the sites' folders, / the document root with the pages made above.
cat > "$scratch/site.conf" <<CONF
DocumentRoot "$root/Home"
Alias /Usr/ "$root/User/"
<Directory "$root">
    Require all granted
</Directory>
AddType application/xml .xml
CONF
server_conf "$scratch" "$port" "$scratch/site.conf" mpm_event authz_core alias dir mime
start_server "$scratch" "$port" || { fail "the web server answers on port $port"; exit 1; }

pages=("$base/Usr/$site/index.htm" "$base/Usr/$site/index-gen.htm" "$base/Usr/$site/index-design1.htm")
for f in "$root/User/$site"/HTML/*.htm "$root/User/$site"/HTML/*.xml; do
  [ -e "$f" ] && pages+=("$base/Usr/$site/HTML/${f##*/}")
done
for f in copied lantrel3 lantrel4 lead81 lead9F leadE0 leadFC "${fam_pages[@]}" list cmend refused; do pages+=("$base/probe/$f.htm"); done

if [ -z "$chromium" ]; then
  echo "SKIP: chromium is not installed (scripts/setup installs it): no page was loaded"
else
  mkdir -p "$scratch/chromium"
  timeout 240 /usr/bin/python3 "$src/tests/install/hostile_probe.py" "$chromium" "$scratch/chromium" \
    "$scratch/chromium.pgid" 20 --readback="$root/READBACK.txt" "${pages[@]}" > "$scratch/probe.out" \
    || fail "Chromium probed every page"
  for page in "${pages[@]}"; do
    grep -q "^probed $page " "$scratch/probe.out" || fail "Chromium did not probe $page"
  done
  while read -r _ page what; do
    number=$(grep -oE '[0-9]+' <<< "$what" | head -1 || true)
    where=$(awk -F'\t' -v n="$number" '$1 == n { print $2 }' "$root/PAYLOADS.txt")
    fail "script ran on ${page#"$base"}: $what (${where:-not a payload})"
  done < <(grep -E '^(ran|live-address) ' "$scratch/probe.out" | sort -u)
  while read -r _ page address; do
    number=$(grep -oE '[0-9]+$' <<< "$address" || true)
    where=$(awk -F'\t' -v n="$number" '$1 == n { print $2 }' "$root/PAYLOADS.txt")
    fail "a request left the page's host on ${page#"$base"}: $address (${where:-not a payload})"
  done < <(grep -E '^left ' "$scratch/probe.out" | sort -u)
  # Every value with a marker reads back as typed, wherever it shows, and shows somewhere.
  while read -r _ page marker where difference; do
    where_typed=$(awk -F'\t' -v n="${marker//[Qq]/}" '$1 == n { print $2 }' "$root/PAYLOADS.txt")
    fail "$marker ($where_typed) reads back wrong on ${page#"$base"} in $where: $difference"
  done < <(grep -E '^misread ' "$scratch/probe.out")
  while read -r _ marker; do
    where_typed=$(awk -F'\t' -v n="${marker//[Qq]/}" '$1 == n { print $2 }' "$root/PAYLOADS.txt")
    fail "$marker ($where_typed) shows on no page"
  done < <(grep -E '^unseen ' "$scratch/probe.out")
  grep -E '^unfinished ' "$scratch/probe.out" || true
  echo "$(grep -c '^probed ' "$scratch/probe.out") pages probed, $(wc -l < "$root/PAYLOADS.txt") payloads"
fi

# No page shows the installation path (a "$SETUP" that a value brought along, replaced).
shown=$(grep -rlaF "Home/vk/Setup.dat" "$root/User/$site"/*.htm "$root/User/$site/HTML" "$root/Home/probe" || true)
[ -z "$shown" ] || fail "the installation path shows in ${shown//$'\n'/, }"

# No page shows the value of a Password item.
while read -r secret; do
  shown=$(grep -rlaF "$secret" "$root/User/$site"/*.htm "$root/User/$site/HTML" "$root/Home/probe" || true)
  [ -z "$shown" ] || fail "a Password item's value shows in ${shown//$'\n'/, }"
done < "$root/SECRETS.txt"

if [ "$failures" -ne 0 ]; then
  for f in error.log chromium.log; do [ -f "$scratch/$f" ] && { echo "--- $f"; tail -20 "$scratch/$f"; }; done
  exit 1
fi
echo "hostile site: no script ran, every marked value read back as typed, every record kept its fields"
