#!/usr/bin/env bash
# Tressik's transfer benchmark: takes the build folder, builds nothing. A transfer-mode run over a
# mail list of N lines into a local SMTP sink (postfix's smtp-sink on loopback), against
# smtp-source sending the same number of messages of about the same size, one per connection, to
# the same sink. Both sides are whole processes, timed from start to end; they alternate run by
# run (the side that goes first changes each run). For each size it prints the median figures
# and the median ratio of the two rates with its range, then the ratios side by side (figures
# only). TRESSIK_BENCH_SIZES and TRESSIK_BENCH_RUNS change the sizes and the runs per size.
set -euo pipefail
build=$(cd "${1:?usage: tressik.sh <build folder>}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
sizes=${TRESSIK_BENCH_SIZES:-100 1000 5000}
runs=${TRESSIK_BENCH_RUNS:-5}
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
body() { for _ in $(seq 12); do printf 'This is a line of the benchmark body, long enough to matter.\r\n'; done; }
size=$(( $(body | wc -c) + 400 ))
now() { date +%s.%N; }

# One Tressik run over the list of n lines (it deletes its body file, so that is written first);
# prints its seconds and the count of sent messages from its send-log record.
tressik_run() {
  local n=$1 list="$root/tmp/Bench$1.lst"
  body > "$root/tmp/Bench$n.tmp"
  local t0 t1
  t0=$(now)
  "$root/Home/vk/Tressik" "$root/tmp" "Bench$n" .tmp .prm 0 "" 9 ""
  t1=$(now)
  local ok
  ok=$(tail -1 "$root/User/dm/Data/S_Rireki.dat" | cut -f8 | tr -d '\r')
  echo "$t0 $t1 $ok"
}
source_run() {
  local n=$1 t0 t1
  t0=$(now)
  "$source" -m "$n" -s 1 -l "$size" -f site@example.jp -t member@example.jp 127.0.0.1:"$port"
  t1=$(now)
  echo "$t0 $t1"
}

results="$work/results"
: > "$results"
for n in $sizes; do
  list="$root/tmp/Bench$n.lst"
  for i in $(seq "$n"); do
    printf '%04d\tmember%d\tpass\tmember%d@example.jp\t\t3\r\n' "$i" "$i" "$i"
  done > "$list"
  printf '1\tdm\r\n3\t127.0.0.1\r\n5\tsite@example.jp\r\n6\tBench\r\n8\t%s\r\n15\tBenchmark\r\n' "$list" \
    > "$root/tmp/Bench$n.prm"
  for r in $(seq "$runs"); do
    if [ $((r % 2)) -eq 1 ]; then
      read -r a0 a1 ok < <(tressik_run "$n")
      read -r b0 b1 < <(source_run "$n")
    else
      read -r b0 b1 < <(source_run "$n")
      read -r a0 a1 ok < <(tressik_run "$n")
    fi
    echo "$n $a0 $a1 $ok $b0 $b1" >> "$results"
  done
done

/usr/bin/python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    n, a0, a1, ok, b0, b1 = line.split()
    runs.setdefault(int(n), []).append((float(a1) - float(a0), ok, float(b1) - float(b0)))
ratios = []
for n, rs in runs.items():
    med = statistics.median
    ta = med(r[0] for r in rs); tb = med(r[2] for r in rs)
    ratio = [(n / r[0]) / (n / r[2]) for r in rs]
    sent = "/".join(sorted(set(r[1] for r in rs)))
    goal = "; goal >= 0.9" if n == 1000 else ""
    print("tressik transfer: %d messages (%s sent) in %.2f s = %.0f msg/s; smtp-source: %.0f msg/s; "
          "ratio %.2f (median of %d, range %.2f-%.2f%s)"
          % (n, sent, ta, n / ta, n / tb, med(ratio), len(rs), min(ratio), max(ratio), goal))
    ratios.append("%.2f at %d" % (med(ratio), n))
print("tressik scaling: ratio " + ", ".join(ratios) + " messages")
PY
