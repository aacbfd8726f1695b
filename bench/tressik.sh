#!/usr/bin/env bash
# Tressik's transfer benchmark: takes the build folder, builds nothing. A transfer-mode run over a
# 1,000-line mail list into a local SMTP sink (postfix's smtp-sink on loopback), against
# smtp-source sending the same number of messages of about the same size, one per connection, to
# the same sink in the same run. Prints both throughputs and their ratio (figures only).
set -euo pipefail
build=$(cd "${1:?usage: tressik.sh <build folder>}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
count=${TRESSIK_BENCH_COUNT:-1000}
sink=/usr/sbin/smtp-sink
source=/usr/sbin/smtp-source
if [ ! -x "$sink" ] || [ ! -x "$source" ]; then
  echo "tressik: smtp-sink/smtp-source missing (Debian package postfix); skipped"
  exit 0
fi
work=$(mktemp -d)
sinkpid=""
cleanup() { [ -n "$sinkpid" ] && kill "$sinkpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# A free port on loopback for the sink.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$sink" -u nobody 127.0.0.1:"$port" 256 &
sinkpid=$!
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
  sleep 0.1
done

root="$work/root"
cp -a "$here/sample" "$root"
sed -i "s|^ROOT\t.*\r\$|ROOT\t$root\r|" "$root/Home/vk/SetupX.dat"
printf 'SMTP_PORT\t%s\r\nSMTP_TIMEOUT\t10\r\n' "$port" >> "$root/Home/vk/SetupX.dat"
rm -f "$root/User/dm/Data/MbSite.dat"
ln -s "$build/programs/Tressik" "$root/Home/vk/Tressik"
list="$root/tmp/Bench.lst"
for i in $(seq "$count"); do
  printf '%04d\tmember%d\tpass\tmember%d@example.jp\t\t3\r\n' "$i" "$i" "$i"
done > "$list"
printf '1\tdm\r\n3\t127.0.0.1\r\n5\tsite@example.jp\r\n6\tBench\r\n8\t%s\r\n15\tBenchmark\r\n' "$list" > "$root/tmp/Bench.prm"
body() { for _ in $(seq 12); do printf 'This is a line of the benchmark body, long enough to matter.\r\n'; done; }

# Tressik: the transfer run, timed from start to end (it deletes its body file, so write it first).
body > "$root/tmp/Bench.tmp"
t0=$(date +%s.%N)
"$root/Home/vk/Tressik" "$root/tmp" Bench .tmp .prm 0 "" 9 ""
t1=$(date +%s.%N)
sent=$(grep -c . "$root/User/dm/Data/S_Rireki.dat" 2>/dev/null || echo 0)
okcount=$(cut -f8 "$root/User/dm/Data/S_Rireki.dat" | tr -d '\r' | tail -1)

# smtp-source: the same number of messages, one per connection, one session at a time.
size=$(( $(body | wc -c) + 400 ))
t2=$(date +%s.%N)
"$source" -m "$count" -s 1 -l "$size" -f site@example.jp -t member@example.jp 127.0.0.1:"$port"
t3=$(date +%s.%N)

/usr/bin/python3 - "$count" "$t0" "$t1" "$t2" "$t3" "$okcount" <<'PY'
import sys
n = int(sys.argv[1]); t0, t1, t2, t3 = map(float, sys.argv[2:6]); ok = sys.argv[6]
tr = n / (t1 - t0); src = n / (t3 - t2)
print("tressik transfer: %d messages (%s sent) in %.2f s = %.0f msg/s; smtp-source: %.0f msg/s; "
      "ratio %.2f (goal >= 0.5)" % (n, ok, t1 - t0, tr, src, tr / src))
PY
