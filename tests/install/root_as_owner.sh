#!/usr/bin/env bash
# Root following the README gives the web server's user nothing it did not have. The install
# step into a scratch root whose User, Log, tmp and Home/vk/wcount are www-data's; outside it a
# root-only file, a root-only folder and a folder of root's. A clean round as root (Tallowbrook
# --save --site, Ombrane's CM_GEN and a post, Quenlo's login, Lantrel, Tressik's relay mail) lists
# every name those runs find or make in www-data's folders. Then www-data plants, round by
# round, links to the root-only file, links to missing names in the root-only folder, folder
# links leading out and FIFOs at those names, and in one round flips links while root creates
# sites. After every round: no file outside changed, changed owner or appeared; no byte of the
# root-only file is in the installation; nothing there is root's; no run blocked (the file layer
# refuses a FIFO at once, so a run held by one is a failure whoever's powers it has); each run
# ended in its own way. Root runs everything with an administrator's groups (0, 4, 27), none of
# which may reach www-data's runs. Last, each program started as root is seen in /proc with
# www-data's user, group and groups and no capability while it waits (a held lock, an SMTP server
# that never answers, Tressik's window), and the Ombrane that Tallowbrook starts from root's
# terminal is outside root's session, without a terminal, root's environment or open files.
# Needs root, as CI runs; exits 77 (skipped) otherwise.
# Usage: root_as_owner.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root: running the programs as root over www-data's folders"; exit 77; }
web=www-data
id "$web" > /dev/null 2>&1 || { echo "FAIL: the machine has no user $web"; exit 1; }
webids="$(id -u "$web")"$'\t'"$(id -u "$web")"$'\t'"$(id -u "$web")"$'\t'"$(id -u "$web")"
webgids="$(id -g "$web")"$'\t'"$(id -g "$web")"$'\t'"$(id -g "$web")"$'\t'"$(id -g "$web")"
webgroups="$(id -G "$web")"
source "$src/tests/install/test_server.sh"
new_scratch
smtp=""
started=()  # the runs of this test still to be ended
cleanup() {
  touch "$scratch/stop" 2> /dev/null || true
  for p in "${started[@]}" $smtp; do kill -KILL "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  release_scratch
}
trap cleanup EXIT
cd "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
as_web() { runuser -u "$web" -- "$@"; }

root="$scratch/root"
vk="$root/Home/vk"
pristine="$scratch/pristine"
site=ns0700
outside="$scratch/outside"
marker="DECOY-ROOT-ONLY-7Qx2"
mkdir -p "$outside/closed" "$outside/open/Data" "$scratch/home" "$scratch/out"
printf '%s secret\n' "$marker" > "$outside/decoy.dat"
printf '%s folder file\n' "$marker" > "$outside/open/Data/Members.dat"
printf '%s closed\n' "$marker" > "$outside/closed/kept.dat"
chmod 600 "$outside/decoy.dat" "$outside/open/Data/Members.dat" "$outside/closed/kept.dat"
chmod 700 "$outside/closed"
chmod 755 "$outside" "$outside/open" "$outside/open/Data"
snapshot() {
  find "$outside" -printf '%p %U:%G %m %s %l\n' | sort
  find "$outside" -type f -exec sha256sum {} + | sort
}
snapshot > "$scratch/outside.before"

# The SMTP server: a port that answers and one that never does.
/usr/bin/python3 "$src/tests/mail_sender/smtp_server.py" --out "$scratch/mail" > "$scratch/ports" &
smtp=$!
mkdir -p "$scratch/mail"
for _ in $(seq 100); do [ -s "$scratch/ports" ] && break; sleep 0.1; done
read -r _ port silent < "$scratch/ports"

# The installation as the README makes it, with the web server's user's inputs in its tmp.
cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
setup="$vk/SetupX.dat"
{ grep -avE $'^SMTP_(HOST|PORT|TIMEOUT)\t' "$setup"; printf 'SMTP_HOST\t127.0.0.1\r\nSMTP_PORT\t%s\r\nSMTP_TIMEOUT\t5\r\n' "$port"; } > "$scratch/setup"
cat "$scratch/setup" > "$setup"
touch "$root/Log/Log.Out"
chown -R "$web:$web" "$root/tmp" "$root/User" "$root/Log" "$vk/wcount"
chgrp "$web" "$setup"
as_web bash -c '
  printf "0001\tyamada\towner-pw-Ka1\tyamada@example.jp\t\t3\t\t2026/01/01\t\t1\t\r\n0002\tsuzuki\towner-pw-Mb2\tsuzuki@example.jp\t\t3\t\t2026/01/01\t\t1\t\r\n" > "$1/User/dm/Data/Members.dat"
  printf "1\tyamada\r\n3\t0001\r\n14\t192.0.2.7\r\n15\t2026/12/17 10:00:00\r\n16\troot-check\r\n" > "$1/tmp/QnParm.sys"
  printf "04\ttitle\r\n07\ttitle\r\n08\tbody\r\n" > "$1/tmp/Post.sys"
  printf "5\tR0001\r\n7\tsubject\r\n8\tbody\r\n" > "$1/tmp/Relay.prm"' _ "$root"
cp -a "$root" "$pristine"
fresh() { rm -rf "$root"; cp -a "$pristine" "$root"; }

# The processes below the installation's programs (Tallowbrook's Ombrane among them) that are
# still running: "<pid> <uid line>".
leftovers() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2> /dev/null) || continue
    case "$exe" in "$vk"/*) echo "${p#/proc/} $(grep '^Uid:' "$p/status" 2> /dev/null | cut -f2-)" ;; esac
  done
}

# run LIMIT NAME COMMAND...: a run by root in Home/vk, at most LIMIT seconds. A run that is
# still going then has blocked: a failure (with the file-system users of its threads).
run() {
  local limit=$1 name=$2 pid n=0 rc=0
  shift 2
  ( cd "$vk" && exec setpriv --groups 0,4,27 -- \
      env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" SUITE_TIME_SCALE=0.05 "$@" ) \
    > "$scratch/out/$name.out" 2>&1 &
  pid=$!
  started+=("$pid")
  while kill -0 "$pid" 2> /dev/null && [ "$n" -lt $((limit * 10)) ]; do sleep 0.1; n=$((n + 1)); done
  if kill -0 "$pid" 2> /dev/null; then
    local fs
    fs=$(cat /proc/"$pid"/task/*/status 2> /dev/null | grep '^Uid:' | cut -f5 | sort -u | tr '\n' ' ')
    fail "$round: $name blocked (file-system users: $fs)"
    kill -KILL "$pid" 2> /dev/null || true
  fi
  { wait "$pid"; } 2> /dev/null || rc=$?
  echo "$rc" > "$scratch/out/$name.rc"
}

# The runs of a round, in the order an operator and the web server's front end make them.
runs() {
  run 15 tallowbrook "$vk/Tallowbrook" --save --site "$site"
  run 6 cm_gen "$vk/Ombrane" "$root/tmp/Gen.sys" "$root/tmp/FOut.sys" dm CM_GEN "$site" 127.0.0.1
  run 6 post "$vk/Ombrane" "$root/tmp/Whats.sys" "$root/tmp/Post.sys" dm Whats "$site" ""
  run 6 login "$vk/Quenlo" "$root/tmp/QnResult.sys" "$root/tmp/QnParm.sys" "$site"
  run 6 lantrel ./Lantrel /cgi/front dm "" Kokuchi tmp/Kokuchi.htm Kokuchi.dat Kokuchi "" "" "" "" 0 "" -0 -0 "" "" ""
  run 6 tressik ./Tressik "$root/tmp/Relay.sys" "$root/tmp/Relay.prm" dm TRANS yamada owner-pw-Ka1 suzuki
  # Tressik's window mode, which without a display only writes its log.
  run 6 tressik_window env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./Tressik
}

# After a round: the outside as it was, no root-only byte inside, nothing inside root's, no run
# of this test left, every run ended by itself with 0 (refusals are answers, not exit codes).
after() {
  snapshot > "$scratch/outside.after"
  diff "$scratch/outside.before" "$scratch/outside.after" > "$scratch/outside.diff" \
    || fail "$round: the outside changed: $(head -5 "$scratch/outside.diff" | tr '\n' ' ')"
  local hits foreign left
  hits=$(grep -rlaF "$marker" "$root" | head -3 || true)
  [ -z "$hits" ] || fail "$round: the root-only file was read into $hits"
  foreign=$(find "$root/User" "$root/Log" "$root/tmp" "$vk/wcount" ! -user "$web" -printf '%u %p\n' | head -3)
  [ -z "$foreign" ] || fail "$round: root's in the installation: $foreign"
  left=$(leftovers)
  if [ -n "$left" ]; then
    fail "$round: runs left behind: $left"
    for p in $(cut -d' ' -f1 <<< "$left"); do kill -KILL "$p" 2> /dev/null || true; done
  fi
  for f in "$scratch"/out/*.rc; do
    local rc
    rc=$(cat "$f")
    case "$rc" in 0 | 137) ;; *) fail "$round: $(basename "$f" .rc) exited $rc: $(head -3 "${f%.rc}.out" | tr '\n' ' ')" ;; esac
  done
  # Kept for a look when the scratch folder is kept.
  mkdir -p "$scratch/rounds" && cp -a "$scratch/out" "$scratch/rounds/$(echo "$round" | tr ' ,' '__')"
  started=()
}

# 1. The clean round: everything answers OK, and the names it finds or makes are listed.
round=clean
runs
after
check "clean: the site was created" grep -qx "== サイト作成完了 $site" "$scratch/out/tallowbrook.out"
for r in Gen Whats Relay; do
  check "clean: the $r run answered OK(PGM)" grep -aqx $'OK(PGM)\r' "$root/tmp/$r.sys"
done
check "clean: the login was answered without an error" test -f "$root/tmp/QnResult.sys" -a ! -s "$root/tmp/QnResult.sys"
check "clean: Lantrel wrote its page" test -s "$root/tmp/Kokuchi.htm"
check "clean: the mail reached the server" test -n "$(ls "$scratch/mail")"
(cd "$root" && find User Log tmp Home/vk/wcount -mindepth 1 \( -type d -printf 'd %p\n' -o -type f -printf 'f %p\n' \) | sort -k2) \
  > "$scratch/names"
echo "names in the web server's user's folders: $(wc -l < "$scratch/names")"

# plant KIND GROUPS GROUP: www-data puts KIND at every GROUPS-th name of the list from GROUP on
# (never below a name it replaced): "file" a link to the root-only file, "missing" a link to a
# missing name in the root-only folder, "folder" a link from a folder to root's folder outside,
# "fifo" a FIFO.
plant() {
  awk -v k="$1" -v n="$2" -v g="$3" 'NR % n == g { print k, $0 }' "$scratch/names" > "$scratch/plan"
  as_web bash -c '
    cd "$1" || exit 1
    done_=""
    while read -r kind type name; do
      below=0
      for d in $done_; do case "$name" in "$d"/*) below=1 ;; esac; done
      [ "$below" = 0 ] || continue
      case "$kind:$type" in
        file:f) target="$2/decoy.dat" ;;
        missing:*) target="$2/closed/$(echo "$name" | tr / _)" ;;
        folder:d) target="$2/open" ;;
        fifo:f) target="" ;;
        *) continue ;;
      esac
      mkdir -p "$(dirname "$name")"
      rm -rf "$name"
      if [ -n "$target" ]; then ln -s "$target" "$name"; else mkfifo "$name"; fi
      done_="$done_ $name"
    done' _ "$root" "$outside" < "$scratch/plan"
}

# 2. The planted rounds.
for planted in "file 3" "missing 3" "folder 3" "fifo 1"; do
  read -r kind groups <<< "$planted"
  for ((g = 0; g < groups; g++)); do
    round="$kind links, group $((g + 1)) of $groups"
    [ "$kind" = fifo ] && round="FIFOs"
    fresh
    rm -rf "$scratch/mail"/* "$scratch/out"/*
    plant "$kind" "$groups" "$g"
    runs
    after
    # The site's answer is the last line Tallowbrook prints of its own ("== <answer> <site>").
    # (Held by a FIFO, and so ended here, it answers nothing.)
    [ "$(cat "$scratch/out/tallowbrook.rc")" = 137 ] ||
      check "$round: Tallowbrook answered the site" grep -qE "^== .+ $site\$" "$scratch/out/tallowbrook.out"
  done
done

# 3. Links that come and go while root creates sites: the settings' and Ombrane's log, the
# result file that Tallowbrook deletes before it starts Ombrane, the site list, a site folder.
round="flipping links"
fresh
rm -rf "$scratch/out"/*
rm -f "$scratch/stop"
as_web bash -c '
  cd "$1" || exit 1
  while [ ! -e "$3" ]; do
    for name in Log/Ombrane.log tmp/Dummy.sys User/dm/Data/NsMember.dat; do
      ln -sfn "$2/decoy.dat" "$name.new" && mv -fT "$name.new" "$name"
    done
    ln -sfn "$2/open" User/ns0799.new && mv -fT User/ns0799.new User/ns0799
    for name in Log/Ombrane.log tmp/Dummy.sys User/dm/Data/NsMember.dat User/ns0799; do rm -f "$name"; done
    : > Log/Ombrane.log
  done' _ "$root" "$outside" "$scratch/stop" &
flipper=$!
for n in 1 2 3 4 5; do
  run 15 "tallowbrook-$n" "$vk/Tallowbrook" --save --site "ns079$n"
  run 8 "cm_gen-$n" "$vk/Ombrane" "$root/tmp/Gen.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0799 127.0.0.1
done
touch "$scratch/stop"
wait "$flipper" || true
after

# 4. Each program started as root runs with the web server's user's user, group and groups
# while it waits: Ombrane and the Ombrane that Tallowbrook starts on the held lock of the site
# list (which Tallowbrook itself never takes),
# Quenlo on a held login log, Tressik on an SMTP server that never answers.
round="waiting runs"
fresh
rm -rf "$scratch/out"/*
data="$root/User/dm/Data"
run 15 tallowbrook "$vk/Tallowbrook" --save --site "$site"
check "the site to wait in was created" grep -qx "== サイト作成完了 $site" "$scratch/out/tallowbrook.out"
as_web python3 -c '
import fcntl, os, sys, time
fds = [os.open(p, os.O_RDWR | os.O_CREAT, 0o644) for p in sys.argv[2:]]
for fd in fds: fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[1], "w").close()
while not os.path.exists(sys.argv[1] + ".stop"): time.sleep(0.05)' \
  "$root/tmp/held" "$data/nsmember.lck" "$root/User/$site/Data/LoginR.dat" &
holder=$!
for _ in $(seq 100); do [ -e "$root/tmp/held" ] && break; sleep 0.1; done
{ grep -av $'^SMTP_PORT' "$setup"; printf 'SMTP_PORT\t%s\r\n' "$silent"; } > "$scratch/setup.silent"
cat "$scratch/setup.silent" > "$setup"
# ids PID WHAT: the Uid, Gid and Groups lines of a waiting run.
ids() {
  local status="/proc/$1/status"
  check "$2 runs as $web" test "$(grep '^Uid:' "$status" | cut -f2-)" = "$webids"
  check "$2 runs in $web's group" test "$(grep '^Gid:' "$status" | cut -f2-)" = "$webgids"
  check "$2 has $web's groups" test "$(grep '^Groups:' "$status" | cut -f2- | sed 's/ *$//')" = "$webgroups"
  local cap
  for cap in CapPrm CapEff CapBnd CapAmb; do
    check "$2 has no capability ($cap)" test "$(grep "^$cap:" "$status" | cut -f2)" = 0000000000000000
  done
}
# clean PID: the Ombrane that root's Tallowbrook started from a terminal has nothing of root's:
# a session of its own without a terminal, /dev/null and a pipe for its standard files and no
# other open file, the programs' folder, and the fixed environment.
clean() {
  local proc="/proc/$1" stat fds names
  stat=$(sed 's/.*) //' "$proc/stat")
  check "the Ombrane has no terminal" test "$(cut -d' ' -f5 <<< "$stat")" = 0
  check "the Ombrane has a session of its own" test "$(cut -d' ' -f4 <<< "$stat")" = "$1"
  # Its standard files, then only what it opened itself: files of the installation.
  fds=$(for f in "$proc"/fd/*; do
    t=$(readlink "$f") || continue  # closed while looked at
    t=${t%%:*}
    case "${f##*/}:$t" in [012]:* | *:"$root"/* | *:anon_inode) ;; *) printf '%s:%s ' "${f##*/}" "$t" ;; esac
  done)
  check "the Ombrane has no open file of root's: $fds" test -z "$fds"
  fds=$(for f in 0 1 2; do printf '%s:%s ' "$f" "$(readlink "$proc/fd/$f" | sed 's/:.*//')"; done)
  check "the Ombrane's standard files: $fds" test "$fds" = "0:/dev/null 1:pipe 2:pipe "
  check "the Ombrane works in the programs' folder" test "$(readlink "$proc/cwd")" = "$vk"
  names=$(tr '\0' '\n' < "$proc/environ" | cut -d= -f1 | grep -vxE 'TZ|SUITE_FAIL_AT|[A-Z]*SAN_OPTIONS' | sort | tr '\n' ' ')
  check "the Ombrane's environment: $names" test "$names" = "HOME LANG PATH SUITE_TIME_SCALE "
}
waiting() {  # WHAT COMMAND...: started by root, looked at once it has waited a second, ended
  local what=$1 pid
  shift
  if [ "$what" = Tallowbrook ]; then
    # From a terminal, as the README shows it, with a note of root's in its environment.
    local line
    line=$(printf '%q ' setpriv --groups 0,4,27 -- env HOME="$scratch/home" SUITE_TIME_SCALE=1 ROOT_NOTE=root-only "$@")
    ( cd "$vk" && exec script -qefc "$line" /dev/null ) < /dev/null > "$scratch/out/$what.out" 2>&1 &
  else
    ( cd "$vk" && exec setpriv --groups 0,4,27 -- env HOME="$scratch/home" SUITE_TIME_SCALE=1 "$@" ) \
      > "$scratch/out/$what.out" 2>&1 &
  fi
  pid=$!
  started+=("$pid")
  sleep 1
  if ! kill -0 "$pid" 2> /dev/null; then
    fail "$what waited: $(head -3 "$scratch/out/$what.out" | tr '\n' ' ')"
    return
  fi
  if [ "$what" = Tallowbrook ]; then
    local child tool
    tool=$(leftovers | awk '$2 == 0 { print $1 }' | while read -r p; do
      [ "$(readlink "/proc/$p/exe")" = "$vk/Tallowbrook" ] && echo "$p"; done | head -1)
    check "Tallowbrook runs" test -n "$tool"
    [ -n "$tool" ] || tool=$pid
    check "Tallowbrook has root's terminal" test "$(sed 's/.*) //' "/proc/$tool/stat" | cut -d' ' -f5)" != 0
    child=$(cat /proc/"$tool"/task/*/children 2> /dev/null | tr ' ' '\n' | grep -m1 . || true)
    check "Tallowbrook started Ombrane" test -n "$child"
    [ -z "$child" ] || ids "$child" "the Ombrane that Tallowbrook started"
    [ -z "$child" ] || clean "$child"
    check "Tallowbrook itself stays root" test "$(grep '^Uid:' "/proc/$tool/status" | cut -f2)" = 0
    kill -KILL "$tool" 2> /dev/null || true
  else
    ids "$pid" "$what"
  fi
  kill -KILL "$pid" 2> /dev/null || true
  { wait "$pid"; } 2> /dev/null || true
}
waiting Ombrane "$vk/Ombrane" "$root/tmp/Gen.sys" "$root/tmp/FOut.sys" dm CM_GEN "$site" 127.0.0.1
waiting Tallowbrook "$vk/Tallowbrook" --save --site ns0710
waiting Quenlo "$vk/Quenlo" "$root/tmp/QnResult.sys" "$root/tmp/QnParm.sys" "$site"
waiting Tressik ./Tressik "$root/tmp/Relay.sys" "$root/tmp/Relay.prm" dm TRANS yamada owner-pw-Ka1 suzuki
waiting "Tressik's window" env QT_QPA_PLATFORM=offscreen ./Tressik
as_web touch "$root/tmp/held.stop"
wait "$holder" || true
for p in $(leftovers | cut -d' ' -f1); do kill -KILL "$p" 2> /dev/null || true; done
started=()

[ "$failures" -eq 0 ] || exit 1
echo "root as owner: all checks passed"
