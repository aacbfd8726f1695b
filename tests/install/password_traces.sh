#!/usr/bin/env bash
# Every program traced (Log.Out present) over every register that holds passwords, of the model
# site and of the tests' member site, with passwords of its own planted in each: the settings
# file, the member registers, the group-key files, the site register and the about values.
# Lantrel renders the sample's forms whose password items lie beyond the counted items
# (NsData.ext, MemUPN.ext) and one within them (NSLogin.ext) over each register; Ombrane
# generates the member site and makes its settings tables; Tressik sends a relay mail, a password
# reminder and a transfer to a member register through an SMTP server on loopback; Quenlo logs a
# login whose form held a password; Tallowbrook saves and prints the settings. Each run's trace
# is kept, and the password scan over them finds none of the planted passwords.
# Usage: password_traces.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
scratch=$(mktemp -d)
mkdir -p "$scratch/mail"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "${SUITE_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

root="$scratch/root"
vk="$root/Home/vk"
data="$root/User/dm/Data"
site=ns0012
traces="$scratch/traces"
mkdir -p "$traces"
cp -a "$src/sample" "$root"
bash "$src/tests/fixtures/site_ns0012/add.sh" "$root"
mkdir -p "$root/tmp" "$root/Log"
touch "$root/Log/Log.Out"
for p in Lantrel Ombrane Tressik Quenlo; do ln -s "$build/programs/$p" "$vk/$p"; done
# Tallowbrook finds its settings beside the program file itself.
cp "$build/programs/Tallowbrook" "$vk/Tallowbrook"

# The SMTP server of the mail runs.
/usr/bin/python3 "$src/tests/mail_sender/smtp_server.py" --out "$scratch/mail" > "$scratch/ports" &
server=$!
for _ in $(seq 100); do [ -s "$scratch/ports" ] && break; sleep 0.1; done
read -r _ port _ < "$scratch/ports"

# The planted passwords (each listed in tests/test_passwords.txt).
{
  sed -e "s|^ROOT\t.*\r$|ROOT\t$root\r|" -e '/^SMTP_HOST\t/d' "$vk/SetupX.dat"
  printf 'SMTP_HOST\t127.0.0.1\r\nSMTP_PORT\t%s\r\n' "$port"
  printf 'ADMIN_PASS\ttrace-admin-Pq3\r\nMENU_GROUP_PASS\ttrace-menu-Jc6\r\n'
  printf 'INVITE_PASS\ttrace-invite-Ds2\r\nGROUP_PASS\ttrace-group-Lv8\r\n'
  printf 'MEMBER_PASS\t'; cp932 "つばめ-Nw5"; printf '\r\n'
} > "$scratch/SetupX.dat"
cat "$scratch/SetupX.dat" > "$vk/SetupX.dat"
members() {  # the member register of a site, with a password for each member
  printf '0001\tyamada\ttrace-member-Ka1\tyamada@example.jp\t\t3\t\t2026/01/01\t\t1\t\r\n'
  printf '0002\tsuzuki\ttrace-member-Mb2\tsuzuki@example.jp\t\t3\t\t2026/01/01\t\t1\t\r\n'
  printf '0003\t'; cp932 "管理人"; printf '\ttrace-member-Rc3\tadmin@example.jp\t\t1\t\t2026/01/01\t\t1\t\r\n'
}
members > "$data/Members.dat"
{ cat "$data/${site}NsData.dat"; printf 'kumi9\ttrace-nsdata-Fy4\r\n'; } > "$scratch/NsData"
cat "$scratch/NsData" > "$data/${site}NsData.dat"
# The administration site's own group keys, with the key of new members that invitations carry.
{ cp932 "新規入会"; printf '\ttrace-shinki-Qp8\r\nkumi9\ttrace-nsdata-Fy4\r\n'; } > "$data/NsData.dat"
{ printf '0001\t'; cp932 "概要"; printf '\r\n0002\t'; cp932 "パスワードは <b>trace-about-Ub1</b> です"; printf '\r\n'; } \
  > "$data/U-About.dat"
chmod 640 "$data"/*.dat "$vk/SetupX.dat"

# Keeps the trace of the run just made under a name of its own (each run rewrites its log).
n=0
keep() {  # program, what the run was
  n=$((n + 1))
  local log="$root/Log/$1.log"
  if [ -f "$log" ]; then
    cp "$log" "$traces/$(printf %02d $n)-$1-$2.log"
  else
    fail "$1 ($2) wrote its trace"
  fi
}

# Ombrane: the member site from the model site (its registers copied with their passwords), its
# settings tables, and its about values.
mkdir -p "$root/User/$site/Data"
cp "$root"/User/dm/Data/{TopMenu,U-Whats,U-Column,U-Gyouji}.dat "$root/User/$site/Data/"
ombrane() {  # command, site argument, key argument, sixth argument [, seventh argument]
  ( cd "$vk" && timeout 60 ./Ombrane "$root/tmp/$1.sys" "$root/tmp/FOut.prm" "$2" "$1" "$3" "$4" ${5+"$5"} ) \
    || fail "Ombrane $1 exited 0"
  keep Ombrane "$1"
}
ombrane CM_GEN dm "$site" 127.0.0.1
[ -s "$root/User/$site/index.htm" ] || fail "CM_GEN wrote the member site's start page"
members > "$root/User/$site/Data/Members.dat"
cp "$data/U-About.dat" "$root/User/$site/Data/U-About.dat"
chmod 640 "$root/User/$site/Data"/*.dat
ombrane LIST dm "$site" ""
ombrane CM_END dm "$site" ""
# A group key and its password set by the operator's tool, then the site's default group keys.
ombrane CM_20 dm "$site" kumi9 trace-cm20-Gw4
ombrane CM_30 dm "$site" ""
ombrane LIST dm "$site" ""

# Lantrel: each form over each register, of the model site and of the member site.
for s in dm "$site"; do
  for form in NsData MemUPN NSLogin; do
    for register in Members.dat NsData.dat "${site}NsData.dat" MkSite.dat U-About.dat; do
      [ -f "$root/User/$s/Data/$register" ] && [ -f "$root/User/$s/Entry/$form.ext" ] || continue
      ( cd "$vk" && timeout 60 ./Lantrel "/cgi/front" "$s" "" "$form" "tmp/$form.htm" "$register" \
          "$form" "" "" "" "" "0" "" "-0" "-0" "" "" "" ) || fail "Lantrel $s $form $register exited 0"
      keep Lantrel "$s-$form-$register"
      grep -aq "MoveDataToOutput" "$traces/$(printf %02d $n)-Lantrel-$s-$form-$register.log" \
        || fail "Lantrel $s $form $register traced its records"
    done
  done
done

# Tressik: a relay mail with the sender's password, a password reminder, a transfer to the
# member register.
tressik() {  # what the run is, then the arguments
  local what=$1
  shift
  ( cd "$vk" && timeout 60 ./Tressik "$@" ) || fail "Tressik $what exited 0"
  keep Tressik "$what"
}
{ printf '5\tR0001\r\n7\t'; cp932 "件名"; printf '\r\n8\t'; cp932 "本文"; printf '\r\n'; } > "$root/tmp/Relay.prm"
tressik TRANS "$root/tmp/Relay.sys" "$root/tmp/Relay.prm" dm TRANS yamada trace-member-Ka1 suzuki
tressik PASSWORD "$root/tmp/Reminder.sys" "$root/tmp/Relay.prm" dm PASSWORD suzuki@example.jp
{ printf '7\t'; cp932 "招待"; printf '\r\n9\t'; cp932 "招待状"; printf '\r\n8\t'; cp932 "どうぞ"; printf '\r\n'; } > "$root/tmp/Invite.prm"
tressik Shoutai "$root/tmp/Invite.sys" "$root/tmp/Invite.prm" dm Shoutai yamada trace-member-Ka1 \
  friend@example.jp /vk/Join 'CGI?k=$SHINKI&u=$USER'
grep -aq "OK(PGM)" "$root/tmp/Invite.sys" || fail "Tressik sent the invitation"
printf '1\tdm\r\n8\t%s\r\n15\tall\r\n' "$data/Members.dat" > "$root/tmp/Job.prm"
printf 'body\r\n' > "$root/tmp/Job.tmp"
tressik transfer "$root/tmp" Job .tmp .prm 0 "" 9 "#ALL"
[ "$(ls "$scratch/mail"/*.eml 2>/dev/null | wc -l)" -ge 5 ] || fail "Tressik's mail reached the server"

# Quenlo: a login whose form held the member's password.
printf '1\tyamada\r\n2\ttrace-login-Ze7\r\n3\tmember\r\n14\t127.0.0.1\r\n16\tMozilla/5.0\r\n' > "$root/tmp/Login.prm"
( cd "$vk" && timeout 30 ./Quenlo "$root/tmp/Quenlo.sys" "$root/tmp/Login.prm" dm ) || fail "Quenlo exited 0"
keep Quenlo login

# Tallowbrook: the save of the settings, printed as it wrote them (it keeps no trace file; what it
# prints is kept as its trace).
SUITE_TIME_SCALE=0 XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  timeout 60 "$vk/Tallowbrook" --save > "$traces/$(printf %02d $((n + 1)))-Tallowbrook-save.log" 2>&1 \
  || fail "Tallowbrook --save exited 0"

bash "$src/tests/secret_scan.sh" "$scratch" "$src/tests/test_passwords.txt" || fail "no planted password in a trace"

# The scan finds a planted password in each kind of file it looks at, as CP932 bytes too.
planted="$scratch/planted"
for f in Log/Lantrel.log a.sys S_20261217.dat b.ini tallowbrook.out core core.4242; do
  mkdir -p "$(dirname "$planted/$f")"
  { printf 'before '; cp932 "つばめ-Nw5"; printf ' after\r\n'; } > "$planted/$f"
  bash "$src/tests/secret_scan.sh" "$planted" "$src/tests/test_passwords.txt" > /dev/null \
    && fail "the scan finds the password planted in $f"
  rm -rf "$planted"
done
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "password traces: $n traces, no password in any"
