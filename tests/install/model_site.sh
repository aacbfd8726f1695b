#!/usr/bin/env bash
# The model site renders as a site in a browser: every template of the sample declares its
# charset and keeps its colours where browsers honour them, and every stylesheet and image that
# a generated start page links exists in the installation and is what it claims to be.
# Usage: model_site.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
scratch=$(mktemp -d)
trap '[ -n "${SUITE_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
meta='<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">'

# Charset inside the head, CP932 text with CRLF line ends, no colour attribute on a DIV.
check_page() {
  local f=$1 head
  head=$(sed -n '1,/<\/HEAD>/Ip' "$f")
  grep -qF "$meta" <<< "$head" || fail "$f declares no charset in its head"
  iconv -f CP932 -t UTF-8 "$f" > /dev/null 2>&1 || fail "$f is not CP932 text"
  [ "$(grep -c $'\r$' "$f")" = "$(wc -l < "$f")" ] || fail "$f has a line without CR LF"
  ! grep -qiE '<div[^>]*[[:space:]]bgcolor=' "$f" || fail "$f colours a DIV with bgcolor, which browsers ignore"
}
templates=("$src"/sample/User/dm/HTML/*.htm)
[ ${#templates[@]} -ge 5 ] || fail "the sample has its templates"
for t in "${templates[@]}"; do check_page "$t"; done

# A site generated from the model site, in a scratch installation.
root="$scratch/root"
cmake --install "$build" --prefix "$root" > "$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
bash "$src/tests/fixtures/site_ns0012/add.sh" "$root"
SUITE_TIME_SCALE=0 "$root/Home/vk/Ombrane" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1
[ "$(head -1 "$root/tmp/Dummy.sys")" = $'OK(PGM)\r' ] || fail "CM_GEN answered OK(PGM)"

# The file a link of a page names: /Usr/<site>/... lies in User/<site>, any other absolute path
# below the document root Home.
target() {
  case "$1" in
    /Usr/*) echo "$root/User/${1#/Usr/}" ;;
    /*) echo "$root/Home$1" ;;
    *) echo "$(dirname "$2")/$1" ;;
  esac
}
is_image() {
  case "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" in
    89504e470d0a1a0a | 47494638* | ffd8ff*) return 0 ;;
  esac
  return 1
}
pages=("$root/User/ns0012/index.htm" "$root/User/ns0012/HTML/index0.png")
for page in "${pages[@]}"; do
  [ -s "$page" ] || { fail "$page was generated"; continue; }
  check_page "$page"
  sheets=$(grep -oiE '<link[^>]*rel="?stylesheet[^>]*>' "$page" | grep -oiE 'href="[^"]*"' | cut -d'"' -f2 || true)
  [ -n "$sheets" ] || fail "$page links a stylesheet"
  for s in $sheets; do
    f=$(target "$s" "$page")
    [ -s "$f" ] || fail "$page links the stylesheet $s, which is not there ($f)"
  done
  images=$( { grep -oiE '<img[^>]*src="[^"]*"' "$page" | grep -oiE 'src="[^"]*"' | cut -d'"' -f2
              grep -oiE 'url\([^)]*\)' "$page" | sed -E 's/^url\(["'"'"']?//I; s/["'"'"']?\)$//'; } || true)
  for i in $images; do
    # The access counter's image comes from the counter program, which is not part of the suite.
    case "$i" in /vk/Count.exe\?*) continue ;; esac
    f=$(target "$i" "$page")
    if [ ! -f "$f" ]; then fail "$page links the image $i, which is not there ($f)"
    elif ! is_image "$f"; then fail "$page links $i, which is not a PNG, GIF or JPEG image"
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "model site: all checks passed"
