#!/usr/bin/env bash
# The demo's calls of Quenlo, Lantrel and Ombrane against an installation made by
# `cmake --install`, each as a front end makes it, with a line on what the section shows.
# Usage: demo_sections.sh <installation root>
set -euo pipefail
root=${1:?usage: demo_sections.sh <installation root>}
vk="$root/Home/vk"
utf8() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }
say() { echo "   $*"; }

echo "== Quenlo: a member logs in to the site dm"
say "Shows: the front end hands over the login form's values in a parameter file; Quenlo"
say "appends one line to the site's login log and leaves its result file empty."
printf '1\tやまだ\r\n3\tmember\r\n14\t127.0.0.1\r\n15\t%s\r\n16\tMozilla/5.0\r\n' "$(date '+%Y/%m/%d %H:%M:%S')" \
  | iconv -f UTF-8 -t CP932 > "$root/tmp/QnParm.sys"
"$vk/Quenlo" "$root/tmp/QnResult.sys" "$root/tmp/QnParm.sys" dm
echo "result file: $(wc -c < "$root/tmp/QnResult.sys") bytes (empty means the parameters were read)"
echo "login log User/dm/Data/LoginR.dat (date, nickname, level, address, browser):"
utf8 "$root/User/dm/Data/LoginR.dat" | sed 's/\t/ | /g; s/^/  /'

echo
echo "== Lantrel: the notice list of the model site dm, as a front end asks for it"
say "Shows: Lantrel, started in Home/vk, reads the form definition Entry/Kokuchi.ext and the"
say "records of Data/Kokuchi.dat and writes the list into tmp/Kokuchi.htm: its page header, then"
say "for each notice its key (an output item), date and title (text inputs) and body (a memo)."
( cd "$vk" && ./Lantrel "/vk/Ulvard.exe" "dm" "Data" "Kokuchi" "tmp/Kokuchi.htm" \
    "Kokuchi.dat" "Kokuchi" "" "" "-1" "" "0" "880" "-0" "-0" "KEY=" "" "" )
echo "output file tmp/Kokuchi.htm ($(wc -c < "$root/tmp/Kokuchi.htm") bytes; lines end in a lone CR):"
iconv -f CP932 -t UTF-8 "$root/tmp/Kokuchi.htm" | tr -d '\n' | tr '\r' '\n' | sed 's/^/  /'

echo
echo "== Lantrel: the first page of the product list of the model site dm (text inputs in a grid)"
say "Shows: a record list of 20 records a page (the page size its definition gives), each"
say "record's values in text inputs laid out in table cells as Entry/Shohin.ext places them."
say "A full page ends in the next-page button (DoneCount/DoneKey) and the hidden key range."
( cd "$vk" && ./Lantrel "/cgi/front" "dm" "" "Shohin" "tmp/Shohin.htm" "Shohin.dat" \
    "Shohin" "" "" "" "" "0" "" "-0" "-0" "" "" "" )
echo "output file tmp/Shohin.htm ($(wc -c < "$root/tmp/Shohin.htm") bytes), its first and last 12 lines:"
iconv -f CP932 -t UTF-8 "$root/tmp/Shohin.htm" | tr -d '\n' | tr '\r' '\n' | sed -n '1,12p' | sed 's/^/  /'
echo "  ..."
iconv -f CP932 -t UTF-8 "$root/tmp/Shohin.htm" | tr -d '\n' | tr '\r' '\n' | tail -n 12 | sed 's/^/  /'

echo
echo "== Lantrel: the input form of the model site dm, every item type in a record list"
say "Shows: selections from an option file (Data/Ken.dat) and from Option items, a radio group,"
say "a check box ticked from the record-list file, memo, image, output, text and button items."
printf 'REC:16-0002\ton\r\n' > "$root/tmp/rec.sys"
( cd "$vk" && ./Lantrel "/cgi/front" "dm" "" "Nyuryoku" "tmp/Nyuryoku.htm" "Nyuryoku.dat" \
    "Nyuryoku" "" "" "" "" "0" "" "-0" "tmp/rec.sys" "" "" "" )
echo "output file tmp/Nyuryoku.htm ($(wc -c < "$root/tmp/Nyuryoku.htm") bytes; the record-list file was read and deleted):"
iconv -f CP932 -t UTF-8 "$root/tmp/Nyuryoku.htm" | tr -d '\n' | tr '\r' '\n' | sed 's/^/  /'

echo
echo "== Ombrane: the operator's tool creates the member site ns0012 from the model site dm"
say "Shows: CM_GEN builds the site's folders, copies the model site's entry definitions and"
say "templates, writes its registers and its start pages (public page User/ns0012/index.htm)."
say "Its pages carry the top menu, the side menu with popups and content lists, and the counter;"
say "the top-menu list and content lists that members keep come here from the model site."
say "The installed model site holds no site of its own: the site's record (administrator,"
say "passwords) goes into this scratch installation's register first, as the operator's tool adds it."
bash "$(dirname "$0")/../fixtures/site_ns0012/add.sh" "$root"
mkdir -p "$root/User/ns0012/Data"
cp "$root"/User/dm/Data/{TopMenu,U-Whats,U-Column,U-Gyouji}.dat "$root/User/ns0012/Data/"
"$vk/Ombrane" "$root/tmp/Dummy.sys" "$root/tmp/FOut.sys" dm CM_GEN ns0012 127.0.0.1
echo "result file tmp/Dummy.sys:"
utf8 "$root/tmp/Dummy.sys" | sed 's/^/  /'
echo "what it made under User/ns0012:"
( cd "$root/User" && find ns0012 | sort | sed 's/^/  /' )
echo "its public page, from its body on (open User/ns0012/index.htm in a browser):"
utf8 "$root/User/ns0012/index.htm" | sed -n '/<BODY/,$p' | sed 's/^/  /'
echo "site list User/dm/Data/NsMember.dat:"
utf8 "$root/User/dm/Data/NsMember.dat" | sed 's/\t/ | /g; s/^/  /'
