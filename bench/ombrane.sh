#!/bin/sh
# Ombrane's figures, each against its nearest plain tool, in scratch installations: both sides
# whole processes, run alternately (bench_compare), each after removing what the run before made.
#  1. CM_GEN of one member site against a plain recursive copy of the model site: the sample's
#     model site, and one with 10 and 100 times its entries and their definitions (rows of the
#     scaling table);
#  2. the post with reposting (UpSite18) into a linked site's thread of 10,000 and 100,000
#     articles, which rewrites the thread whole and flushes it to disk, against dd copying the
#     thread and flushing the copy (rows of the scaling table).
# Prints the ratios with their ranges (figures only).
# Usage: bench/ombrane.sh <build folder>
set -eu
build=$(cd "${1:?usage: ombrane.sh <build folder>}" && pwd)
program="$build/programs/Ombrane"
compare="$build/bench/bench_compare"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-15}
[ -x "$program" ] || { echo "no Ombrane in $build/programs" >&2; exit 1; }
scratch=$(mktemp -d /tmp/bench-ombrane-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A scratch installation of the sample in $1, without the trace (time the work, not the trace).
install() {
  cp -a "$source_dir/sample" "$1"
  bash "$source_dir/tests/fixtures/site_ns0012/add.sh" "$1"
  rm -f "$1/Log/Log.Out"
}

# Makes the model site of installation $1 hold $2 times its entries: every entry definition of
# Entry gets $2-1 copies under numbered names, and the site's entry list (CGIAll.dat) a copy of
# each of its lines for each number, naming the copies (the copies ask for no group key).
scale_model() {
  /usr/bin/python3 - "$1/User/dm" "$2" <<'PY'
import glob, os, shutil, sys
model, times = sys.argv[1], int(sys.argv[2])
for path in sorted(glob.glob(os.path.join(model, "Entry", "*.ext"))):
    name = os.path.basename(path)[:-4]
    for k in range(1, times):
        shutil.copyfile(path, os.path.join(model, "Entry", "%s_%d.ext" % (name, k)))
register = os.path.join(model, "Data", "CGIAll.dat")
lines = [l for l in open(register, "rb").read().split(b"\r\n") if l]
out = list(lines)
for k in range(1, times):
    for line in lines:
        f = line.split(b"\t")
        f += [b""] * (7 - len(f))
        suffix = b"_%d" % k
        f[0] += suffix
        for i in (2, 3):
            if f[i]:
                f[i] += suffix
        f[6] = b""
        out.append(b"\t".join(f))
open(register, "wb").write(b"".join(l + b"\r\n" for l in out))
PY
}

for times in 1 10 100; do
  root="$scratch/root$times"
  install "$root"
  [ "$times" -gt 1 ] && scale_model "$root" "$times"
  label="ombrane CM_GEN / cp -r of the model site"
  goal=""
  if [ "$times" -eq 1 ]; then
    goal="<= 1.3"
  else
    label="$label, $times times its entries"
  fi
  "$compare" -n "$runs" ${goal:+-g "$goal"} -s "ombrane CM_GEN / cp -r of the model site:${times}x" \
    "$label" \
    -p "rm -rf '$root/User/ns0012'" -- \
      "$program" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1 \
    --vs -p "rm -rf '$scratch/copy'" -- cp -r "$root/User/dm" "$scratch/copy"
  grep -q 'OK(PGM)' "$root/tmp/Dummy.sys" || { echo "ombrane: CM_GEN failed" >&2; exit 1; }
  rm -rf "$root" "$scratch/copy"
done

# The post with reposting: site ns0012 (made by CM_GEN) links site ls0001, whose thread Topics
# holds the articles; each run puts one article at its head.
root="$scratch/root"
install "$root"
"$program" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1
data="$root/User/ls0001/Data"
mkdir -p "$data"
printf '0001\tpostman\tpw-link\tm@example.jp\t\t5\r\n' > "$data/Members.dat"
printf '01\tnews\tnews\t\t\t\t\t0\t\r\n' > "$data/TopMenu.dat"
printf '1\t\tls0001\tpostman\tpw-link\ton\tnews\tTopics\t\t\t\t\t\t\t\r\n' \
  > "$root/User/ns0012/Data/Renkei.dat"
printf '04\tBenchmark article\r\n07\tThe body of the article, one line of it.\r\n' > "$root/tmp/FOut.sys"
for articles in 10000 100000; do
  LC_ALL=C awk -v n="$articles" 'BEGIN {
      for (i = n; i >= 1; --i)
        printf "%04d\tArticle %d\tposter\t2026/11/01 10:00:00\t\tThe body of article %d.\t\t\t\t\t\t\t\r\n", i, i, i
    }' > "$data/Topics.dat"
  size=$(du -k "$data/Topics.dat" | cut -f1)
  "$compare" -n "$runs" -s "ombrane UpSite18 / dd with flush of the thread:$articles" \
    "ombrane post with reposting into a thread of $articles articles (${size} kB) / dd conv=fsync of the thread" \
    -- "$program" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" ns0012 UpSite18 ns0012 127.0.0.1 \
    --vs -- dd if="$data/Topics.dat" of="$scratch/thread.copy" bs=1M conv=fsync status=none
  grep -q 'OK(PGM)' "$root/tmp/Dummy.sys" || { echo "ombrane: UpSite18 failed" >&2; exit 1; }
done
