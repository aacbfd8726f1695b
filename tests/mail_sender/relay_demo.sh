#!/usr/bin/env bash
# Sends one relay mail (member to member) with Tressik through an SMTP server that it starts on
# 127.0.0.1, and shows the message as the server received it: the result file, the envelope, the
# raw headers and what a standard mail parser reads (decoded sender, subject and body).
# Usage: relay_demo.sh <installation root with Tressik in Home/vk>. The root's SetupX.dat gets
# SMTP_HOST and SMTP_PORT of the local server for the run and is put back as it was afterwards;
# two members are added to the site dm if missing.
set -euo pipefail
root=${1:?usage: relay_demo.sh <installation root>}
here=$(cd "$(dirname "$0")" && pwd)
tressik="$root/Home/vk/Tressik"
[ -x "$tressik" ] || { echo "relay_demo: $tressik missing"; exit 1; }
out=$(mktemp -d)
server=""
setup="$root/Home/vk/SetupX.dat"
cp -p "$setup" "$out/SetupX.dat.saved"
# The server lives only as long as this script: its port must not stay in the settings.
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -f "$out/SetupX.dat.saved" ] && cat "$out/SetupX.dat.saved" > "$setup"
  rm -rf "$out"
}
trap cleanup EXIT

/usr/bin/python3 "$here/smtp_server.py" --out "$out" > "$out/ports" &
server=$!
for _ in $(seq 100); do [ -s "$out/ports" ] && break; sleep 0.1; done
read -r _ port _ < "$out/ports"

sed -i '/^SMTP_HOST\t/d; /^SMTP_PORT\t/d' "$setup"
printf 'SMTP_HOST\t127.0.0.1\r\nSMTP_PORT\t%s\r\n' "$port" >> "$setup"
members="$root/User/dm/Data/Members.dat"
tocp() { iconv -f UTF-8 -t CP932; }
grep -q $'\tyamada\t' "$members" 2>/dev/null ||
  printf '0101\tyamada\tpw-yamada\tyamada@example.jp\ton\t3\t\t2026/01/01\t\t1\t\r\n' >> "$members"
grep -q $'\tsuzuki\t' "$members" 2>/dev/null ||
  printf '0102\tsuzuki\tpw-suzuki\tsuzuki@example.jp\ton\t3\t\t2026/01/01\t\t1\t\r\n' >> "$members"
chmod 640 "$members"  # it holds passwords
printf '5\tR0001\r\n7\t打ち合わせの件\r\n8\t鈴木さん、こんにちは。\r\n明日の打ち合わせは十時からです。\r\n' | tocp > "$root/tmp/TrParm.sys"

"$tressik" "$root/tmp/TrResult.sys" "$root/tmp/TrParm.sys" dm TRANS yamada pw-yamada suzuki
echo "result file: $(iconv -f CP932 -t UTF-8 "$root/tmp/TrResult.sys" | tr -d '\r')"
msg="$out/0001"
[ -f "$msg.env" ] || { echo "no message received"; exit 1; }
echo "envelope (MAIL FROM, RCPT TO):"
sed 's/^/  /' "$msg.env"
echo "headers as received:"
sed -n '1,/^\r$/p' "$msg.eml" | tr -d '\r' | sed '/^$/d; s/^/  /'
echo "as a mail program reads it:"
sed 's/\r$//; s/^/  /' "$msg.txt"
