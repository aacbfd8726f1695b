#!/usr/bin/env bash
# Scans what a run of the test suite left in its scratch folders (SUITE_KEEP_SCRATCH) for the
# tests' passwords: every log (*.log, Log.Out, files below a Log folder), every result file
# (*.sys), every send log (S_*.dat, E_*.dat, S_Rireki.dat, E_SendError.dat), the settings
# store (*.ini), what the programs printed (*.out: Tallowbrook's save, the demo) and every core
# file a program left (core, core.<pid>). Registers, parameter lists, sent mail and rendered pages hold passwords by design
# and are not scanned. With --every-file, every file that is not a program or a module is scanned (an
# installed tree, which holds no password at all). Prints each hit and exits 1 when there is one.
# secret_scan.sh <scratch folder> <password list> [--every-file]
set -euo pipefail
scratch="$1"
list="$2"
every="${3:-}"
# A password of five bytes or fewer ("pw4") also turns up by chance inside the base64 of a
# protected value of the settings store: those are looked for as whole words only (not between
# letters or digits); longer ones wherever they stand.
patterns=$(mktemp)
short=$(mktemp)
trap 'rm -f "$patterns" "$short"' EXIT
grep -v '^#' "$list" | grep -v '^$' | while IFS= read -r word; do
  printf '%s\n' "$word"
  printf '%s' "$word" | iconv -f UTF-8 -t CP932
  printf '\n'
done | sort -u | LC_ALL=C awk -v short="$short" 'length($0) <= 5 { print > short; next } { print }' > "$patterns"
# The first password that file $1 holds, if any, as it was found.
found() {
  {
    if [ -s "$patterns" ]; then LC_ALL=C grep -aoFf "$patterns" -- "$1" || true; fi
    if [ -s "$short" ]; then LC_ALL=C grep -aowFf "$short" -- "$1" || true; fi
  } | head -1
}
files=0
hits=0
while IFS= read -r -d '' f; do
  files=$((files + 1))
  word=$(found "$f")
  if [ -n "$word" ]; then
    hits=$((hits + 1))
    word=$(printf '%s' "$word" | iconv -f CP932 -t UTF-8 2>/dev/null || printf '%s' "$word")
    echo "secret scan: ${f#"$scratch"/} holds \"$word\""
  fi
done < <(if [ "$every" = --every-file ]; then
           find "$scratch" -type f ! -perm /111 ! -name '*.so' -print0
         else
           find "$scratch" -type f \( -name '*.log' -o -name 'Log.Out' -o -path '*/Log/*' -o -name '*.sys' \
             -o -name 'S_*.dat' -o -name 'E_*.dat' -o -name '*.ini' -o -name '*.out' -o -name core \
             -o -name 'core.[0-9]*' \) -print0
         fi)
what="logs, result files, send logs, settings files, printed outputs and core files"
[ "$every" = --every-file ] && what="files"
echo "secret scan: $files $what; $hits with a password"
[ "$hits" -eq 0 ]
