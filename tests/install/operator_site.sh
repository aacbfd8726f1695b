#!/usr/bin/env bash
# An operator's first site as the README makes it, then used by the web server's user. The
# install step into a scratch root; with the published default passwords in SetupX.dat,
# `Tallowbrook --save --site` refuses the site and writes nothing of it. Then the README's chown
# gives tmp, User, Log and Home/vk/wcount to www-data; run by a user who is neither root nor the
# owner of User, Tallowbrook refuses the site and says why; run as www-data, it creates a site
# and says why it cannot save the settings; run as root, it creates the site, and everything it
# and its Ombrane made belongs to www-data, with the registers' modes kept.
# As www-data then: Ombrane regenerates the site (CM_GEN), Quenlo logs a member in and a post
# (What's new, reposted into a linked site's thread) goes through; each answers OK and writes
# its records. The README's post of one item, run as root, leaves every file it makes to
# www-data. No register holds a published password, and no log or result file a password.
# Needs root, as CI runs; exits 77 (skipped) otherwise.
# Usage: operator_site.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root: giving the installation to www-data"; exit 77; }
web=www-data
other=nobody
for u in "$web" "$other"; do
  id "$u" > /dev/null 2>&1 || { echo "FAIL: the machine has no user $u"; exit 1; }
done
source "$src/tests/install/test_server.sh"
new_scratch
trap release_scratch EXIT
cd "$scratch"  # a folder every user of the test may enter
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# as USER[:HOME] COMMAND...: the command as that user, with a home (by default the user's name)
# and per-user store of its own in the scratch folder.
as() {
  local user=${1%%:*} home="$scratch/home-${1#*:}"; shift
  mkdir -p "$home"
  chown "$user" "$home"
  runuser -u "$user" -- env HOME="$home" XDG_CONFIG_HOME="$home/config" "$@"
}
# tallowbrook USER SITE: the save and the site creation without a window, on the real clock
# (Tallowbrook waits for Ombrane in pauses of the platform clock). Each run is an operator of
# its own: a save keeps the boxes' passwords in the operator's store, where they would stand
# in for the settings.
tallowbrook() {
  as "$1:$1-$2" SUITE_TIME_SCALE=1 timeout 60 "$vk/Tallowbrook" --save --site "$2" > "$scratch/tallowbrook-$1-$2.out" 2>&1 \
    || fail "Tallowbrook as $1 ran through"
  cat "$scratch/tallowbrook-$1-$2.out"
}
# nothing_of SITE WHAT: no trace of the site in the installation.
nothing_of() {
  check "$2: no folder User/$1" test ! -e "$root/User/$1"
  check "$2: no group keys of $1" test ! -e "$root/User/dm/Data/${1}NsData.dat"
  check "$2: no record of $1 in the register" bash -c '! cut -f1 "$1" | grep -qx "$2"' _ "$root/User/dm/Data/MkSite.dat" "$1"
  check "$2: Ombrane was not started" test ! -e "$root/tmp/Dummy.sys"
}

root="$scratch/root"
vk="$root/Home/vk"
site=ns0500
cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
touch "$root/Log/Log.Out"
setup="$vk/SetupX.dat"
cp -p "$setup" "$scratch/SetupX.installed"

# 1. The published defaults: none of the five passwords set.
grep -av $'PASS\t' "$scratch/SetupX.installed" > "$setup"
out=$(tallowbrook root ns0501)
check "with the defaults the site is refused, naming every one" grep -qxF \
  "== サイト作成中止: 公開されている既定のパスワードのままです: GROUP_PASS, MEMBER_PASS, ADMIN_PASS, MENU_GROUP_PASS, INVITE_PASS ns0501" \
  <<< "$out"
nothing_of ns0501 "refused for its defaults"
cp -p "$scratch/SetupX.installed" "$setup"

# 2. The README's chown.
chown -R "$web:$web" "$root/tmp" "$root/User" "$root/Log" "$root/Home/vk/wcount"
chgrp "$web" "$setup"

# 3. A user who is neither root nor the owner of User.
out=$(tallowbrook "$other" ns0502)
check "a user who may not is refused, and told why" grep -qxF \
  "== サイト作成中止: $other は root でも $root/User の所有者（$web）でもありません。root か $web で実行してください ns0502" \
  <<< "$out"
nothing_of ns0502 "refused for its user"

# 3b. The owner of User, with its own home (root's, or none): it creates the site, and says plainly
# that neither its per-user store nor the settings file can be saved by it, why, and what to do.
webhome=$(getent passwd "$web" | cut -d: -f6)
cp -p "$setup" "$scratch/SetupX.before-owner"
SUITE_TIME_SCALE=1 timeout 60 runuser -u "$web" -- env -u XDG_CONFIG_HOME HOME="$webhome" "$vk/Tallowbrook" --save --site ns0503 \
  > "$scratch/tallowbrook-owner.out" 2>&1 || fail "Tallowbrook as $web ran through"
out=$(cat "$scratch/tallowbrook-owner.out")
check "the owner created the site" grep -qx "== サイト作成完了 ns0503" <<< "$out"
check "the owner is told why its store cannot be saved, and what to do" grep -qE \
  "^設定保存失敗:$webhome/.+ \(Cannot Create : .+\)。$web は自分の設定を保存できません（保存先のフォルダに書けません）。$web が書けるフォルダを HOME か XDG_CONFIG_HOME にして実行してください\$" <<< "$out"
check "the owner is told why the settings file cannot be saved, and what to do" grep -qxF \
  "設定保存失敗:$setup。$setup は root のファイルで、$web には書けません。設定ファイルの保存は root で実行してください" <<< "$out"
check "the settings file is as it was" cmp -s "$setup" "$scratch/SetupX.before-owner"
foreign=$(find "$root/User" "$root/Log" "$root/tmp" ! -user "$web" -printf '%u %p\n' | head -5)
check "what the owner made is its own: $foreign" test -z "$foreign"

# 4. Root creates the site: all of it is the web server's user's, the modes as they were made,
# without a chown, as root works there only with that user's powers.
out=$(tallowbrook root "$site")
check "root created the site" grep -qx "== サイト作成完了 $site" <<< "$out"
check "Ombrane answered OK(PGM)" test "$(head -1 "$root/tmp/Dummy.sys" 2>/dev/null)" = $'OK(PGM)\r'
foreign=$(find "$root/User" "$root/Log" "$root/tmp" "$root/Home/vk/wcount" \( ! -user "$web" -o ! -group "$web" \) \
  -printf '%u:%g %p\n' | head -5)
check "everything below User, Log, tmp and wcount is $web's: $foreign" test -z "$foreign"
for f in "User/$site/Data/Members.dat" "User/$site/Data/MkSite.dat" "User/dm/Data/${site}NsData.dat" \
         "User/dm/Data/MkSite.dat" "User/dm/Data/Members.dat" "User/dm/Data/NSDATA.dat" "Home/vk/SetupX.dat"; do
  check "$f keeps mode 0640" test "$(stat -c %a "$root/$f")" = 640
done
check "SetupX.dat stays root's, in the web server's group" test "$(stat -c %U:%G "$setup")" = "root:$web"

# 5. The web server's user works with the site.
ombrane() {  # result name, command, site key, sixth argument, parameter file
  as "$web" SUITE_TIME_SCALE=0 timeout 60 "$vk/Ombrane" "$root/tmp/$1.sys" "${5:-$root/tmp/FOut.sys}" dm "$2" "$3" "$4" \
    || fail "Ombrane $2 as $web exited 0"
  check "Ombrane $2 as $web answered OK(PGM)" grep -aqx $'OK(PGM)\r' "$root/tmp/$1.sys"
}
rm -f "$root/User/$site/index.htm"
ombrane Gen CM_GEN "$site" 127.0.0.1
check "CM_GEN as $web wrote the start page" test -s "$root/User/$site/index.htm"
check "CM_GEN as $web kept the site in the site list" grep -aq "$site" "$root/User/dm/Data/NsMember.dat"

printf '1\tやまだ\r\n3\t0001\r\n14\t192.0.2.7\r\n15\t2026/12/17 10:00:00\r\n16\toperator-check\r\n' \
  | iconv -f UTF-8 -t CP932 > "$root/tmp/QnParm.sys"
chown "$web" "$root/tmp/QnParm.sys"
as "$web" SUITE_TIME_SCALE=0 timeout 30 "$vk/Quenlo" "$root/tmp/QnResult.sys" "$root/tmp/QnParm.sys" "$site" \
  || fail "Quenlo as $web exited 0"
check "Quenlo as $web left its result empty" test -f "$root/tmp/QnResult.sys" -a ! -s "$root/tmp/QnResult.sys"
check "Quenlo as $web wrote the login record" grep -aq $'\t192.0.2.7\toperator-check\r$' "$root/User/$site/Data/LoginR.dat"

# A post, as the front end hands it over, reposted into a thread of a linked site where the
# site holds a member account.
as "$web" mkdir -p "$root/User/ls0500/Data"
as "$web" bash -c 'printf "0001\tpostman\tpw-link-500\tm@example.jp\t\t5\r\n" > "$1/Members.dat"
  printf "01\t%s\tnews\t\t\t\t\t0\t\r\n" "$2" > "$1/TopMenu.dat"
  printf "1\t\tls0500\tpostman\tpw-link-500\ton\tnews\tTopics\ton\tnews\tTopics\ton\tnews\tTopics\t\r\n" > "$3/Renkei.dat"
  printf "04\t%s\r\n07\t%s\r\n08\tbody\r\n" "$4" "$4" > "$5"' _ \
  "$root/User/ls0500/Data" "$(cp932 お知らせ)" "$root/User/$site/Data" "$(cp932 運営からのお知らせ)" "$root/tmp/Post.sys"
ombrane Whats Whats "$site" "" "$root/tmp/Post.sys"
check "the post as $web was reposted into the linked site's thread" \
  grep -aqF "$(cp932 運営からのお知らせ)" "$root/User/ls0500/Data/Topics.dat"
# The README's post of one item, its feed links and its place on the start page, as root types
# them: what they make goes through the web server's user.
rm -f "$root/User/$site/Data/U-Whats.dat" "$root/User/$site/Data/Rss.dat" "$root/tmp/Whats.prm"
sed -n '/^Posting one item/,/index.htm  *# 1$/p' "$src/README.md" | awk '/^    / { print substr($0, 5) }' \
  | sed -e "s|^root=/srv/suite site=ns0042 |root=$root site=$site |" > "$scratch/post.sh"
grep -q "^root=$root site=$site " "$scratch/post.sh" || fail "the README's post of one item is found"
( cd "$scratch" && SUITE_TIME_SCALE=0 bash -e "$scratch/post.sh" ) > "$scratch/post.out" 2>&1 || { fail "the README's post ran through"; cat "$scratch/post.out"; }
check "the README's post shows on the start page" test "$(tail -1 "$scratch/post.out")" = 1
for f in "User/$site/Data/U-Whats.dat" "User/$site/Data/Rss.dat" "tmp/Whats.prm"; do
  check "the README's post made $f, $web's" test "$(stat -c %U:%G "$root/$f" 2>&1)" = "$web:$web"
done
check "the README's change of the register kept its mode" test "$(stat -c %a "$root/User/dm/Data/MkSite.dat")" = 640
foreign=$(find "$root/User" "$root/Log" "$root/tmp" ! -user "$web" -printf '%u %p\n' | head -5)
check "nothing of $web's runs is another user's: $foreign" test -z "$foreign"

# 6. No register holds a published password; the site has the installation's own.
for builtin in そらのしずく かぜのこ ほしぞらく むぎのーた ゆれそ; do
  hits=$(grep -rlaF -- "$(cp932 "$builtin")" "$root/User" || true)
  [ -z "$hits" ] || fail "the published password $builtin stands in" $hits
done
general=$(grep -a $'^GROUP_PASS\t' "$setup" | cut -f2 | tr -d '\r')
check "the site's group keys hold the installation's GROUP_PASS" \
  grep -aqxF "$(cp932 一般用)"$'\t'"$general"$'\r' "$root/User/dm/Data/${site}NsData.dat"
# No password in a log, a result file or what Tallowbrook printed.
{ grep -a 'PASS' "$setup" | cut -f2 | tr -d '\r'; echo pw-link-500; } > "$scratch/passwords.txt"
mkdir -p "$scratch/printed" && cp "$scratch"/tallowbrook-*.out "$scratch/printed/"
for f in "$scratch"/printed/*.out; do mv "$f" "${f%.out}.log"; done
check "no password in a log, a result file or Tallowbrook's output" \
  bash "$src/tests/secret_scan.sh" "$scratch" "$scratch/passwords.txt"

[ "$failures" -eq 0 ] || exit 1
echo "operator site: all checks passed"
