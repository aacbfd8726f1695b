#!/usr/bin/env bash
# The install step: `cmake --install <build> --prefix <root>` lays out a runnable installation,
# the demo's Quenlo, Lantrel and Ombrane calls work against it, and a second install keeps the
# installation's data.
# Usage: install_tree.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
scratch=$(mktemp -d)
trap '[ -n "${SUITE_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
root="$scratch/root"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

cmake --install "$build" --prefix "$root" > "$scratch/install1.log" || { cat "$scratch/install1.log"; exit 1; }

# The tree.
for p in Lantrel Ombrane Tressik Quenlo; do
  f="$root/Home/vk/$p"
  check "$p is a program file in Home/vk" test -f "$f" -a -x "$f" -a ! -L "$f"
done
check "no symbolic link anywhere in the installation" test -z "$(find "$root" -type l)"
for d in Log tmp User/dm/Entry User/dm/Data User/dm/HTML User/dm/Images User/dm/LOG User/dm/DB User/dm/Doc; do
  check "folder $d" test -d "$root/$d"
done
check "logs are off in a fresh installation" test ! -e "$root/Log/Log.Out"
check "the model site's start template" cmp -s "$src/sample/User/dm/HTML/StartO.htm" "$root/User/dm/HTML/StartO.htm"
check "no placeholder files of the sample" test -z "$(find "$root" -name .keep)"
setup="$root/Home/vk/SetupX.dat"
check "SetupX.dat names the root" grep -qx "ROOT"$'\t'"$root"$'\r' "$setup"
check "SetupX.dat keeps the sample's other lines" grep -qx "KANRI_SITE"$'\t'"dm"$'\r' "$setup"
check "SetupX.dat has the sample's lines and the five passwords" \
  test "$(wc -l < "$setup")" = "$(($(wc -l < "$src/sample/Home/vk/SetupX.dat") + 5))"
# Each password that a new site gets is a random value of this installation, never a default.
for key in GROUP_PASS MEMBER_PASS ADMIN_PASS MENU_GROUP_PASS INVITE_PASS; do
  check "SetupX.dat gives $key a value of its own" grep -qxE "$key"$'\t''[0-9a-f]{18}'$'\r' "$setup"
done
check "the five passwords differ" \
  test "$(grep -cE $'^[A-Z_]+PASS\t' "$setup")" = "$(grep -E $'^[A-Z_]+PASS\t' "$setup" | cut -f2 | sort -u | wc -l)"
check "the counter's host list" cmp -s "$src/sample/Home/vk/wcount/conf/count.cfg" "$root/Home/vk/wcount/conf/count.cfg"
check "the counter's data folder" test -d "$root/Home/vk/wcount/Data"
check "SetupX.dat is readable by owner and group only" test "$(stat -c %a "$setup")" = 640
check "the site register is readable by owner and group only" test "$(stat -c %a "$root/User/dm/Data/MkSite.dat")" = 640
check "the installed tree holds no site's record" \
  test "$(cut -f1 "$root/User/dm/Data/MkSite.dat" | tr -d '\r')" = 0001
check "the installed tree holds no password of the tests or the sample" \
  bash "$src/tests/secret_scan.sh" "$root" "$src/tests/test_passwords.txt" --every-file

# The demo's calls against the installation.
SUITE_TIME_SCALE=0 bash "$src/tests/install/demo_sections.sh" "$root" > "$scratch/demo.out" 2>&1 \
  || { cat "$scratch/demo.out"; fail "the demo's calls ran through"; }
check "Quenlo left its result file empty" test -f "$root/tmp/QnResult.sys" -a ! -s "$root/tmp/QnResult.sys"
check "Quenlo wrote the login record" grep -q $'\t127.0.0.1\tMozilla/5.0\r$' "$root/User/dm/Data/LoginR.dat"
missing=$(cp932 "エントリが指定されていません")
for out in Kokuchi Shohin; do
  check "Lantrel wrote tmp/$out.htm" test -s "$root/tmp/$out.htm"
  check "Lantrel found the entry for $out" bash -c '! grep -qF "$1" "$2"' _ "$missing" "$root/tmp/$out.htm"
done
check "the product list holds text inputs" grep -qi '<input' "$root/tmp/Shohin.htm"
check "Ombrane answered OK(PGM)" test "$(head -1 "$root/tmp/Dummy.sys")" = $'OK(PGM)\r'
check "the login log is for its owner and group only" test "$(stat -c %a "$root/User/dm/Data/LoginR.dat")" = 640
check "Ombrane wrote the new site's public page" test -s "$root/User/ns0012/index.htm"

# Lantrel reads SetupX.dat from its current folder: started elsewhere it finds no entry. Started
# so as root it knows no installation, so no owner whose powers to take: it refuses at once.
status=0
( cd "$scratch" && SUITE_TIME_SCALE=0 "$root/Home/vk/Lantrel" "/cgi/front" "dm" "" "Kokuchi" \
    "$scratch/elsewhere.htm" "Kokuchi.dat" "Kokuchi" "" "" "" "" "0" "" "-0" "-0" "" "" "" ) \
  2> "$scratch/elsewhere.err" || status=$?
if [ "$(id -u)" -eq 0 ]; then
  check "Lantrel started elsewhere as root refuses" test "$status" = 1
  check "Lantrel says why" grep -qx "Lantrel: root では実行できません: インストール先のフォルダが分かりません" "$scratch/elsewhere.err"
  check "Lantrel started elsewhere as root writes nothing" test ! -e "$scratch/elsewhere.htm"
else
  check "Lantrel started elsewhere answers that no entry is given" grep -qF "$missing" "$scratch/elsewhere.htm"
fi

# A second install keeps the settings, the model site and the data; the programs are renewed.
printf 'SMTP_PORT\t2525\r\n' >> "$setup"
passwords=$(grep PASS "$setup")
rm "$root/User/dm/HTML/XmKiji.htm"
printf 'own\r\n' > "$root/User/dm/HTML/StartO.htm"
touch "$root/Log/Log.Out" "$root/tmp/keep.sys"
: > "$root/Home/vk/Quenlo"
cmake --install "$build" --prefix "$root" > "$scratch/install2.log" || { cat "$scratch/install2.log"; exit 1; }
check "the second install keeps SetupX.dat" grep -qx $'SMTP_PORT\t2525\r' "$setup"
check "the second install keeps the passwords" test "$(grep PASS "$setup")" = "$passwords"
check "the second install leaves the model site alone" test ! -e "$root/User/dm/HTML/XmKiji.htm"
check "the second install keeps the site's own template" test "$(cat "$root/User/dm/HTML/StartO.htm")" = $'own\r'
check "the second install keeps the generated site" test -s "$root/User/ns0012/index.htm"
check "the second install keeps the login log" test -s "$root/User/dm/Data/LoginR.dat"
check "the second install keeps Log and tmp" test -e "$root/Log/Log.Out" -a -e "$root/tmp/keep.sys"
check "the second install renews the programs" test -s "$root/Home/vk/Quenlo" -a -x "$root/Home/vk/Quenlo"

# The modes the install step means, whatever the source's and the umask: a sample whose files
# and folders are open to the group (as an archive made with umask 002 unpacks), installed with
# a loose and with a strict umask. Logs made afterwards are for owner and group only.
loose="$scratch/loose-sample"
cp -r "$src/sample" "$loose"
find "$loose" -type d -exec chmod 775 {} + && find "$loose" -type f -exec chmod 664 {} +
for mask in 002 077; do
  tree="$scratch/modes-$mask"
  ( umask "$mask" && cmake -DCMAKE_INSTALL_PREFIX="$tree" -DSUITE_SAMPLE_DIR="$loose" -P "$src/cmake/InstallTree.cmake" ) \
    > "$scratch/modes-$mask.log" || { cat "$scratch/modes-$mask.log"; exit 1; }
  modes() { find "$tree/$1" -type "$2" ! -name '*NsData.dat' ! -name MkSite.dat ! -name Members.dat \
              ! -name NSDATA.dat ! -name U-About.dat -printf '%m\n' | sort -u | tr '\n' ' '; }
  check "umask $mask: the model site's folders are 0755 ($(modes User d))" test "$(modes User d)" = "755 "
  check "umask $mask: the model site's files are 0644 ($(modes User f))" test "$(modes User f)" = "644 "
  check "umask $mask: the counter's folders are 0755" test "$(modes Home/vk/wcount d)" = "755 "
  check "umask $mask: the counter's files are 0644" test "$(modes Home/vk/wcount f)" = "644 "
  check "umask $mask: the register of the sites is 0640" test "$(stat -c %a "$tree/User/dm/Data/MkSite.dat")" = 640
  check "umask $mask: Log is closed to other users" test "$(stat -c %a "$tree/Log")" = 750
  check "umask $mask: tmp is 0755" test "$(stat -c %a "$tree/tmp")" = 755
  check "umask $mask: Home and Home/vk are 0755" test "$(stat -c %a "$tree/Home" "$tree/Home/vk")" = $'755\n755'
  check "umask $mask: SetupX.dat is 0640" test "$(stat -c %a "$tree/Home/vk/SetupX.dat")" = 640
done
touch "$root/Log/Log.Out"
rm -f "$root/Log/Quenlo.log"
( umask 002 && SUITE_TIME_SCALE=0 "$root/Home/vk/Quenlo" "$root/tmp/QnResult.sys" "$root/tmp/QnParm.sys" dm )
check "a new log is for its owner and group only" test "$(stat -c %a "$root/Log/Quenlo.log")" = 640

# A relative prefix still gives an absolute ROOT.
( cd "$scratch" && cmake --install "$build" --prefix rel > "$scratch/install3.log" ) \
  || { cat "$scratch/install3.log"; exit 1; }
check "a relative prefix gives an absolute ROOT" grep -qx "ROOT"$'\t'"$scratch/rel"$'\r' "$scratch/rel/Home/vk/SetupX.dat"

if [ "$failures" -ne 0 ]; then
  echo "--- demo output"; cat "$scratch/demo.out"
  exit 1
fi
echo "install tree: all checks passed"
