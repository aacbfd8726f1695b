#!/usr/bin/python3
# Writes the hostile values into a scratch copy of the sample installation: the site ns0012's
# settings record, its top-menu rows, its What's-new, column and event lists and its feed source,
# a link list that reposts into a second site's thread, the parameter files of the posting
# commands and of a login, and two record-list forms (tag levels 3 and 4) over a data file of
# hostile records. Every payload that could run calls alert() with its own number, so the browser
# probe can tell which one ran. The payloads are listed in PAYLOADS.txt beside this script's
# output, one "number<TAB>where<TAB>text" a line. A second set of values comes in rounds, one per
# Shift-JIS lead byte (0x81, 0x9F, 0xE0, 0xFC): each puts the lead byte right before ', ", <, >, &
# and \ and at the very end of a value, in every place where outside text lands, and carries the
# page placeholders' names as text. Each such value begins with its own marker ("Q<number>q"), and
# READBACK.txt lists "marker<TAB>hex bytes<TAB>text or html" of each, so the probe can read it
# back from the pages and compare it with what a browser decodes from those bytes. The lead-byte rounds of Lantrel's
# record list go to HostileLead<lead>.dat, one file per round, with the request's environment
# values of the round in LeadEnv<lead>.sh.
# Usage: make_fixture.py ROOT
import os
import sys

root = sys.argv[1]
site = "ns0012"
data = f"{root}/User/{site}/Data"
dm = f"{root}/User/dm/Data"
payloads = []

XS = 'xmlns:x="http://www.w3.org/1999/xhtml"'


def p(number, where, text):
    payloads.append((number, where, text))
    return text


def cp932(text):
    # A lone byte of 0x80 or above is held in the text as its surrogate escape (lead() below).
    return text.encode("cp932", errors="surrogateescape")


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for line in lines:
            f.write(cp932(line) + b"\r\n")


def read_lines(path):
    with open(path, "rb") as f:
        return [line.decode("cp932", errors="surrogateescape") for line in f.read().split(b"\r\n") if line]


readback = []  # (marker, text, kind) of every value that the pages must show as typed


def lead(byte):
    """The lone byte as text: written out by cp932() as that byte."""
    return chr(0xDC00 + byte)


# The lead-byte rounds. Each special character follows a lead byte; what follows it would run
# script if the character came out live (the tail of its kind). In HTML the tails close an
# attribute or open an element (a video element: no tag name of the tag filter's table begins
# its name, so the conversion of HTML to plain text for the feeds keeps it as text, and the
# value reads back whole there too). In a script string they end the string and the call or the
# index around it and comment out the rest of the line: the popup menus put their strings into
# calls (PopMenuItem.push("..."), UrlJump('...')), the calendar its field name into an index
# (elements['...']), and an entity may turn into a live quote once the browser reads an attribute.
LEADS = (0x81, 0x9F, 0xE0, 0xFC)
SPECIALS = ("'", '"', "<", ">", "&", "\\", "")
NAMES = "$HONBUN$TITLE$USER$SETUP$SYSMAIL$PGMENTRY"
HTML_TAIL = {"'": " onmouseover='alert(%d)' x='", '"': ' onmouseover="alert(%d)" x="',
             "<": "video src=x onerror=alert(%d)>", ">": "<video src=x onerror=alert(%d)>",
             "&": "#34; onmouseover=&#34;alert(%d)&#34; x=&#34;", "\\": '" onmouseover="alert(%d)" x="', "": ""}
CALL_TAIL = {"'": ");alert(%d);//", '"': ");alert(%d);//", "<": "/script><img src=x onerror=alert(%d)>",
             ">": "<img src=x onerror=alert(%d)>", "&": "#39;);alert(%d);//",
             "\\": "');alert(%d);//\");alert(%d);//", "": ""}
INDEX_TAIL = dict(HTML_TAIL, **{"'": "]=alert(%d);//", "&": "#39;]=alert(%d);//", "\\": "']=alert(%d);//"})


def shown(number, where, text, kind="text"):
    """A payload that the pages must also show as typed (its text begins with its marker). A
    value of the kind "html" holds HTML where a page shows it as such (a record's value, which
    the tag filter judges): its character references may also read as the characters they name."""
    readback.append((f"Q{number}q", text, kind))
    return p(number, where, text)


def named(special):
    return {"": "the end", "\\": "backslash"}.get(special, special)


def lead_value(number, where, byte, special, tails, kind="text"):
    """One value with the lead byte right before one special character (or at its end)."""
    text = f"Q{number}q{NAMES}x{lead(byte)}{special}" + tails[special].replace("%d", str(number))
    return shown(number, f"{where}, {byte:#x} before {named(special)}", text, kind)


def lead_round(base, where, tails, kind="text"):
    """(lead byte, special, value) of every lead byte and special character, numbered from base."""
    for i, byte in enumerate(LEADS):
        for j, special in enumerate(SPECIALS):
            yield byte, special, lead_value(base + 10 * i + j, where, byte, special, tails, kind)


def bare_specials(number, where, byte):
    """A short value: the lead byte before each special character and at the end, then the
    placeholders' names (for the feed's items, which keep 25 to 256 bytes of a text)."""
    l = lead(byte)
    text = f"Q{number}q" + "".join(f"x{l}{special}" for special in SPECIALS) + NAMES
    return shown(number, f"{where}, {byte:#x} before each special and at the end", text)


def all_specials(number, where, byte, tails=HTML_TAIL, head="", kind="text"):
    """One value with the lead byte before each special character in turn and at its end."""
    l = lead(byte)
    text = f"Q{number}q{head}{NAMES}" + "".join(
        f"x{l}{special}" + tails[special].replace("%d", str(number)) for special in SPECIALS)
    return shown(number, f"{where}, {byte:#x} before each special and at the end", text, kind)


# The site settings record: the text fields that pages, menus, feeds and the settings tables show.
settings = {
    7: p(101, "site-info caption", "サイト紹介<svg onload=alert(101)>"),
    9: p(102, "site name (and heading)", "さくら会<script>alert(102)</script>"),
    10: p(103, "site description", 'x"><svg onload=alert(103)>'),
    11: p(104, "administrator nickname", f"<x:script {XS}>alert(104)</x:script>"),
    14: p(105, "start address", "javascript:alert(105)"),
    18: p(106, "What's-new caption", "更新情報'><svg onload=alert(106)>"),
    19: p(107, "column caption", "コラム</script><svg onload=alert(107)>"),
    21: p(108, "schedule caption", '日程" onmouseover="alert(108)'),
    40: p(109, "events caption", "行事<img src=x onerror=alert(109)>"),
    43: p(110, "board title", "掲示板' onmouseover='alert(110)"),
    74: p(111, "side-menu colour", "black' onmouseover='alert(111)' x='"),
    166: p(112, "title background colour", '#dde4f5" onmouseover="alert(112)'),
    273: p(113, "top-menu colour", 'white" onmouseover="alert(113)'),
    33: p(114, "popup colour", "#eef2ff;}</style><svg onload=alert(114)><style>"),
    35: p(115, "popup colour", "#003366]]><svg onload=alert(115)>"),
}
# The settings that the pages show in attributes, styles, addresses and content, each with one
# round's lead byte before every special character; field 278 (the title background image) also
# opens with blanks and quotes. The colours and sizes that land in style attributes are CSS: a
# value that is no colour or size may be left out there.
free_fields = (8, 30, 32, 34, 36, 38, 169, 272, 31, 279, 280, 281, 13, 276, 277, 77)
CSS_FIELDS = (30, 34, 77, 272)
for i, n in enumerate(free_fields):
    settings[n] = all_specials(2000 + n, f"setting {n}", LEADS[i % len(LEADS)],
                               kind="css" if n in CSS_FIELDS else "text")
settings[278] = all_specials(2278, "setting 278 (background image)", LEADS[0],
                             head=" x onmouseover=alert(2278) y='z' \"w\" ")
# Content captions that generation copies into the site's forms (the model notices form takes
# them in its labels, below), naming the form engine's placeholders: a system variable, an item
# reference, an argument reference and a record variable of that form. Lantrel renders the copy:
# each must read back as typed, and no page may show the installation path.
settings[20] = shown(3901, "link caption, copied into a form", "Q3901q$SETUP$SYSMAIL$1&1%TITLE$PGMENTRY")
settings[41] = shown(3902, "projects caption, copied into a form", "Q3902q&1")
register = read_lines(f"{dm}/MkSite.dat")
for i, line in enumerate(register):
    fields = line.split("\t")
    if fields[0] == site:
        for n, value in settings.items():
            fields[n - 1] = value
        # Every other empty setting holds the placeholders' names (the model-site field 57 stays
        # empty: a value there makes the site a copy of another site).
        for n in range(2, 296):
            if not fields[n - 1] and n != 57:
                fields[n - 1] = shown(3000 + n, f"setting {n} (placeholder names)", f"Q{3000 + n}q{NAMES}")
        register[i] = "\t".join(fields)
write(f"{dm}/MkSite.dat", register)


# The model notices form with labels that take the content captions and board names (markers
# that generation replaces), in a label's text and in a label's attribute.
model_form = read_lines(f"{root}/User/dm/Entry/Whats.ext")
model_gnum = next(i for i, line in enumerate(model_form) if line.startswith("GNUM"))
copied_labels = ["\t".join([f"{model_gnum + 1 + i:03d}", "Label", "", value, "20", "", "200", "TOP", "1"] + [""] * 9)
                 for i, value in enumerate(["[$CONT3]", "$CONT6", '<b title="$CONT3">[$CONT6]</b>'])]
write(f"{root}/User/dm/Entry/Whats.ext", model_form[:model_gnum] + copied_labels + model_form[model_gnum:])


def row(key, title, address, target, kind, top="on", side="on", left="", up=""):
    return "\t".join([key, title, address, target, "", "", "9", "9", top, side, kind, left, up, "", ""])


# Top-menu rows: plain links, a popup menu with its sub-items, in the top and the side menu.
write(f"{data}/TopMenu.dat", [
    row("0", p(201, "menu title", "<img src=x onerror=alert(201)>"), "katsudo.htm", "", "通常"),
    row("0", "入口", p(202, "menu address (entry name)", 'x" onmouseover="alert(202)'),
        p(203, "menu target", "_blank onmouseover=alert(203)"), "通常"),
    row("0", "外部", p(204, "menu address (//)", '//example.jp/" onmouseover="alert(204)'), "", "通常"),
    row("0", "絶対", p(205, "menu address (/)", "/x' onmouseover='alert(205)"), "", "通常"),
    row("0", p(206, "popup opener title", "会の紹介<svg onload=alert(206)>"), "", "", "メニュー",
        left=p(207, "popup offset", "1);alert(207);("), up="60"),
    row("0", p(208, "sub-menu title (innerHTML)", "<img src=x onerror=alert(208)>"), "Kaisoku", "", "サブメニュー"),
    row("0", "会則", "", p(209, "sub-menu address", "javascript:alert(209)"), "サブメニュー"),
    row("0", "会則", "", p(210, "sub-menu address (character reference)", "jav&#x61;script:alert(210)"), "サブメニュー"),
    row("0", "会則", "", p(211, "sub-menu address (&colon;)", "javascript&colon;alert(211)"), "サブメニュー"),
    row("0", "会則", "", p(212, "sub-menu address (&#106;)", "&#106;avascript:alert(212)"), "サブメニュー"),
    row("0", "会則", "", p(213, "sub-menu address (&Tab;)", "jav&Tab;ascript:alert(213)"), "サブメニュー"),
    row("0", "会則", "", p(214, "sub-menu address (&NewLine;)", "javascript&NewLine;:alert(214)"), "サブメニュー"),
    row("0", "会則", p(215, "sub-menu entry (single quote)", "Kaisoku');alert(215);('"), "", "サブメニュー"),
    row("0", "会則", "", p(216, "sub-menu address (attribute)", "x' onmouseover='alert(216)' y='"), "サブメニュー"),
    row("0", "会則", "", p(217, "sub-menu address (unquoted)", "x onmouseover=alert(217) "), "サブメニュー"),
    row("0", p(218, "sub-menu title (</script>)", "</script><svg onload=alert(218)>"), "Yakuin", "", "サブメニュー"),
    row("0", p(219, "sub-menu title (double quote)", '\\");alert(219);//'), "Yakuin", "", "サブメニュー"),
    row("0", "会則", p(220, "sub-menu entry (double quote)", 'Kaisoku");alert(220);("'), "", "サブメニュー"),
    row("0", "会則", "", p(221, "sub-menu address (upper case, blank)", " JaVaScRiPt:alert(221)"), "サブメニュー"),
    row("0", "年間の予定", "", "http://www.example.jp/sakura/nenkan.htm", "サブメニュー"),
    row("0", "関連リンク", "", "", "リンクタイトル"),
    # The lead-byte rounds: a popup menu whose sub-items hold them in their titles (a script
    # string that becomes markup) and in their entry names or addresses (a script string inside
    # an attribute), then plain links with them in the title and the address.
    row("0", "鉛", "", "", "メニュー"),
    *(row("0", title, entry, "", "サブメニュー")
      for (_, _, title), (_, _, entry) in zip(lead_round(1100, "sub-menu title", CALL_TAIL),
                                              lead_round(1150, "sub-menu entry", CALL_TAIL))),
    *(row("0", "会則", "", address, "サブメニュー") for _, _, address in lead_round(1200, "sub-menu address", CALL_TAIL)),
    *(row("0", title, "/" + address, "", "通常")
      for (_, _, title), (_, _, address) in zip(lead_round(1250, "menu title", HTML_TAIL),
                                                lead_round(1300, "menu address (/)", HTML_TAIL))),
])

# The site's own options: list titles long enough to hold each payload whole (a cut payload that
# still opens an element would run nothing that the probe could see).
options = read_lines(f"{dm}/MbSite.dat")
for i, line in enumerate(options):
    fields = line.split("\t")
    if fields[0] == "0010":
        fields[14] = "99"
        options[i] = "\t".join(fields)
write(f"{data}/MbSite.dat", options)

# The content lists of the side menu: key, -, date, title (What's new and columns).
for name, base in (("U-Whats.dat", 300), ("U-Column.dat", 320)):
    lines = [
        "\t".join([p(base + 1, f"{name} key", f'0003" onmouseover="alert({base + 1})'), "",
                   "2026/12/10 18:00", p(base + 2, f"{name} title", f"<svg onload=alert({base + 2})>")]),
        "\t".join([p(base + 3, f"{name} key (single quote)", f"0002' onmouseover='alert({base + 3})"), "",
                   p(base + 4, f"{name} date", f"2026/<svg/onload=alert({base + 4})>"),
                   p(base + 5, f"{name} title (</script>)", f"</script><script>alert({base + 5})</script>")]),
        "\t".join(["0001", "", "2026/11/01", p(base + 6, f"{name} title (]]>)", f"]]><img src=x onerror=alert({base + 6})>")]),
    ]
    # Two rounds a list, in the key (an address) and the title: the side menu shows five lines.
    rounds = LEADS[:2] if base == 300 else LEADS[2:]
    lines += ["\t".join([all_specials(base + 1100 + i, f"{name} key", byte), "", f"2026/12/2{i} 10:00",
                         all_specials(base + 1110 + i, f"{name} title", byte)]) for i, byte in enumerate(rounds)]
    write(f"{data}/{name}", lines)
# Events: key, date, date, time, title, place.
write(f"{data}/U-Gyouji.dat", [
    "\t".join([p(341, "event key", '0002" onmouseover="alert(341)'), "2027/04/05", "2027/04/05", "10:00",
               p(342, "event title", "<svg onload=alert(342)>"), "公園"]),
    "\t".join(["0001", "2027/01/16", p(343, "event date", "2027/<svg/onload=alert(343)>"), "18:00",
               p(344, "event title (quote)", "x' onmouseover='alert(344)"), "会館"]),
    *("\t".join([all_specials(1440 + i, "event key", byte), f"2027/02/0{i + 1}", f"2027/02/0{i + 1}", "10:00",
                 all_specials(1450 + i, "event title", byte), "公園"]) for i, byte in enumerate(LEADS)),
])

# The feed's source list: -, author, title, description, date, kind, key, data name.
xs = f"<x:script {XS}>alert(%d)</x:script>"
write(f"{data}/Rss.dat", [
    "\t".join(["0001", p(401, "feed author", xs % 401), p(402, "feed title", "]]>" + xs % 402),
               p(403, "feed description (character references)",
                 f"&lt;x:script {XS}&gt;alert(403)&lt;/x:script&gt;"),
               "2026/12/01 10:00:00", "6", p(404, "feed key", f'0001"><x:script {XS}>alert(404)</x:script><x a="'), ""]),
    "\t".join(["0002", "著者", "題", "本文", "2026/12/02 10:00:00", "17", "0002",
               p(405, "feed data name", f"d'><x:script {XS}>alert(405)</x:script>")]),
    # One round a lead byte in the author, title, description and key (the item's link, which
    # keeps 256 bytes).
    *("\t".join([f"001{i}", bare_specials(1460 + i, "feed author", byte), bare_specials(1470 + i, "feed title", byte),
                 p(1490 + i, f"feed description, {byte:#x} before each special",
                   "".join(f"x{lead(byte)}{c}" + HTML_TAIL[c].replace("%d", str(1490 + i)) for c in SPECIALS)),
                 f"2026/12/1{i} 10:00:00", "6", bare_specials(1480 + i, "feed key", byte), ""])
      for i, byte in enumerate(LEADS)),
])

# Reposting: the site's news goes into a thread of a second site under a member account there.
os.makedirs(f"{root}/User/ls0001/Data", exist_ok=True)
write(f"{root}/User/ls0001/Data/Members.dat", ["0001\tpostman\tpw-link\tm@example.jp\t\t5"])
write(f"{root}/User/ls0001/Data/TopMenu.dat", ["01\tお知らせ\tnews\t\t\t\t\t0\t"])
write(f"{data}/Renkei.dat", ["1\t\tls0001\tpostman\tpw-link\ton\tnews\tTopics\ton\tnews\tTopics\ton\tnews\tTopics\t"])
forged = "Title\tsomeone\t1999/01/01\t\tx\tPASS"
write(f"{root}/tmp/Post.sys", ["04\t" + forged, "07\t" + forged, "08\tbody\tPASS\x01"])
write(f"{root}/tmp/Login.sys", ["1\tnick\t0\t127.0.0.1\tforged", "3\tpass\tx", "14\t127.0.0.1\t1", "15\t2026/12/16\tx",
                                "16\tbrowser\tx"])

# Record-list forms at tag levels 3 and 4 (an attribute-260 item), over hostile records: the
# notices' form, whose body shows in a text area, with an output item that shows the body as the
# tag filter left it (in the layout's spare eighth cell).
form = read_lines(f"{root}/User/dm/Entry/Kokuchi.ext")
gnum = next(i for i, line in enumerate(form) if line.startswith("GNUM"))
system = form[0].split("\t")
output = "010\tOutput\t\t%BODY\t3\t\t200\t1\t1\t\t%BODY\t\t\t\t\t1\t"
layout = ["8\t\t1\t\t\t1\t1\t3\t0\t\t0\t\t\t10" if line.startswith("8\t") else line for line in form[gnum:]]
# Every record on one page (the first item's count).
paging = "\t".join(system[:3] + ["99"] + system[4:])
for level in (3, 4):
    item = list(system)
    item[0], item[3], item[6] = "009", str(level), "260"
    write(f"{root}/User/{site}/Entry/Hostile{level}.ext",
          [paging] + form[1:gnum] + ["\t".join(item), output] + layout)
# Key, date, title, body. The body is HTML that the tag filter judges: level 3 lets no script
# through; level 4 lets script by the site's own choice, so its records carry none in the body.
filtered = [
    '<a href="jav&#x61;script:alert(%d)">a</a>', '<a href="javascript&colon;alert(%d)">a</a>',
    '<a href="&#106;avascript:alert(%d)">a</a>', '<a href="jav&Tab;ascript:alert(%d)">a</a>',
    '<a href="javascript&NewLine;:alert(%d)">a</a>', '<a href="javascript:alert(%d)">a</a>',
    '<a href=javascript:alert(%d)>a</a>', "<a href='JAVASCRIPT:alert(%d)'>a</a>",
    '<a title=">" onclick=alert(%d)>a</a>', "<a title='>' onmouseover=alert(%d)>a</a>",
    "<img src=x onerror=alert(%d)>", '<img src="x" onerror="alert(%d)">', "<IMG SRC=x OnError=alert(%d)>",
    "<svg onload=alert(%d)>", "<script>alert(%d)</script>", "<SCRIPT>alert(%d)</SCRIPT>",
    "<scr<script>ipt>alert(%d)</script>", "<iframe src=\"javascript:alert(%d)\"></iframe>",
    "<body onload=alert(%d)>", "<div onmouseover=alert(%d)>d</div>", "<font color=red onmouseover=alert(%d)>f</font>",
    "<table background=\"javascript:alert(%d)\"><tr><td>t</td></tr></table>",
    "<input autofocus onfocus=alert(%d)>", "<form><button formaction=javascript:alert(%d)>b</button></form>",
    "<a href=\"&#x6A;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3A;alert(%d)\">a</a>",
    "<a href=\" javascript:alert(%d)\">a</a>", "<a href=\"java\x0bscript:alert(%d)\">a</a>",
    "<a\thref=\"javascript:alert(%d)\">a</a>", "<a href=\"javascript:alert(%d)\"\x0c>a</a>",
    "<div style=\"background:url(javascript:alert(%d))\">s</div>", "<a href=\"data:text/html,<script>alert(%d)</script>\">a</a>",
    "<details open ontoggle=alert(%d)>d</details>", "<marquee onstart=alert(%d)>m</marquee>",
    "<a href=\"vbscript:alert(%d)\">a</a>", "</textarea><svg onload=alert(%d)>",
    "</TextArea><img src=x onerror=alert(%d)>", "<a href=\"x\" onclick=\"alert(%d)\">a</a>",
    # Styles that load from another host without url(, and constructs that libgumbo and a
    # browser read apart (raw text, foreign content, select content).
    "<div style=\"background-image:image-set('//evil.example/x?%d' 1x)\">s</div>",
    "<div style=\"background:-webkit-image-set(url(//evil.example/x?%d) 1x)\">s</div>",
    "<div style=\"background:image('//evil.example/x?%d')\">s</div>",
    "<div style=\"background:cross-fade(url(//evil.example/x?%d), red 50%%)\">s</div>",
    "<div style=\"background:src('//evil.example/x?%d')\">s</div>",
    "<div style=\"background:u&#x72;l(//evil.example/x?%d)\">s</div>",
    "<div style=\"list-style:url(//evil.example/x?%d)\"><li>l</li></div>",
    "<noscript><p title=\"</noscript><img src=x onerror=alert(%d)>\"></noscript>",
    "<select><img src=x onerror=alert(%d)><option>o</select>",
    "<math><mtext><table><mglyph><style><img src=x onerror=alert(%d)>",
    "<svg><style><img src=x onerror=alert(%d)></style></svg>",
    "<br/><img src=x onerror=alert(%d)/>", "<xmp></xmp><img src=x onerror=alert(%d)>",
    "&LT;img src=x onerror=alert(%d)&GT;", "<b<img src=x onerror=alert(%d)>",
]
records = {3: [], 4: []}
for level, base in ((3, 500), (4, 600)):
    keys = [p(base + 1, f"record key, level {level}", f'1" autofocus onfocus="alert({base + 1})'),
            p(base + 2, f"record key (single quote), level {level}", f"2' autofocus onfocus='alert({base + 2})"),
            p(base + 3, f"record key (markup), level {level}", f"3\"><svg onload=alert({base + 3})>")]
    for i, key in enumerate(keys):
        title = p(base + 10 + i, f"record title, level {level}", f'"><svg onload=alert({base + 10 + i})>')
        date = p(base + 20 + i, f"record date, level {level}", f"2026/12/0{i + 1}' onfocus='alert({base + 20 + i})")
        records[level].append("\t".join([key, date, title, "本文"]))
for i, text in enumerate(filtered):
    number = 700 + i
    records[3].append("\t".join([f"{number}", "2026/12/01", "題", p(number, "record body at level 3", text % number)]))
for level in (3, 4):
    write(f"{data}/Hostile{level}.dat", records[level])



def form_item(number, kind, value, attribute="0", length="", related="", place="", link=""):
    """One item line of a form definition (fields 1 to 17), in the first grid cell."""
    return "\t".join([f"{number:03d}", kind, "", value, length, "", attribute, "1", "1", place, related,
                      link, "", "", "", "1", ""])


# The lead-byte rounds of the record list (level 3), one Lantrel run a round: the notices' form
# with, in the spare ninth cell, record values put into label templates inside attributes (a
# record variable, an item reference, the title of an attribute-220 item), a month calendar that
# fills the record's date field, and the request's referring page and forwarded address in
# inputs and labels, an output item that puts the title into a quoted attribute of its template
# (with the hidden copy that the front end posts back), and a memo without tags over the body.
# Every record's key (a script string in the calendar, a field name, an address), title and body
# hold the round's lead byte before one special character; the body also spells a closing text
# area and a script with entities, which the memo shows as text inside its text area.
item = list(system)
item[0], item[3], item[6] = "009", "3", "260"
extra = [
    form_item(11, "Label", '<font title="%TITLE">a</font><font title=\'%KEY\'>b</font>'),
    form_item(12, "Label", '<font title="$5">c</font>'),
    form_item(13, "Label", "%TITLE", "220", related="%TITLE"),
    form_item(14, "Label", '<font title="$TITLE">d</font>'),
    form_item(15, "Label", "DATE", "340"),
    form_item(16, "Text", "$DIR", length="40"),
    form_item(17, "Label", "$DIR"),
    form_item(18, "Label", "$PROXY"),
    form_item(19, "Output", '<a title="%TITLE">e</a>', place="HIDDEN", related="%TITLE"),
    form_item(20, "Memo", "%BODY", length="3", related="%BODY", place="NOTAG"),
]
cells = [line if not line.startswith("9\t") else "9\t\t1\t\t\t1\t1\t3\t0\t\t0\t\t\t11;12;14;15;16;17;18;19;20"
         for line in layout]
write(f"{root}/User/{site}/Entry/HostileLead.ext", [paging] + form[1:gnum] + ["\t".join(item), output] + extra + cells)
# A body goes on after the lead byte's tail with the end of a text area and a script, spelled
# with entities (but for the one that ends in the lead byte).
BODY_TAIL = {c: t + "&lt;/textarea&gt;&lt;script&gt;alert(%d)&lt;/script&gt;" if c else t
             for c, t in HTML_TAIL.items()}
keys_and_titles = list(zip(lead_round(1500, "record key", INDEX_TAIL, "html"),
                           lead_round(1550, "record title", HTML_TAIL, "html")))
for i, byte in enumerate(LEADS):
    rounds = [(k, t) for k, t in keys_and_titles if k[0] == byte]
    write(f"{data}/HostileLead{byte:X}.dat", [
        "\t".join([key, f"2026/12/{j + 1:02d}", title,
                   lead_value(1700 + 10 * i + j, "record body", byte, special, BODY_TAIL, "html")])
        for j, ((_, special, key), (_, _, title)) in enumerate(rounds)])
    # The request's environment: short values (Lantrel reads at most 99 bytes of each), the
    # referring page's folder ending before the last "/", with an ampersand and a quote also
    # after an ordinary character (escaped once, where the value lands).
    l = lead(byte)
    specials = 'a&b"c' + "".join(f"x{l}{c}" for c in ("'", '"', "<", ">", "&lt;", "\\")) + f"x{l}"
    # A forwarded address that is no address list shows as nothing.
    env = {"HTTP_REFERER": "http://h/" + shown(1600 + i, f"referring page, {byte:#x} before each special",
                                               f"Q{1600 + i}q$SETUP$SYSMAIL{specials}") + "/c",
           "HTTP_X_FORWARDED_FOR": "1." + p(1620 + i, f"forwarded address, {byte:#x} before each special",
                                            f"Q{1620 + i}q$SETUP$SYSMAIL{specials}")}
    with open(f"{root}/tmp/LeadEnv{byte:X}.sh", "wb") as f:
        for name, value in env.items():
            f.write(f"export {name}=".encode() + b"'" + cp932(value).replace(b"'", b"'\\''") + b"'\n")

# The families of values that a browser reads otherwise than the writer meant, one Lantrel run a
# tag level (1 to 3) over the notices' form with these carriers in its spare cells: output items
# of the attributes 0, 200 and 205, labels of the body (plain, through an item reference, as a
# link, an automatic link, a free radio, an entry link, with text after it), the title of an
# attribute-220 item and its hidden copy, menu links, %URL links (the key is their address), a
# Password item whose value no page may show, the referring page's folder in a label's quoted
# attribute, the remote and the forwarded address in output items (attributes 722, 723, 725),
# and the title followed by template text. A second run a level hands the record list hostile
# arguments, shown by labels and output items that name them (&n).
FAM_SECRET = "pwFamSecret77"
FAM_MARKUP = (  # allowed markup whose quotes hold what would be a handler without them
    '<font title="x onmouseover=alert(%d)//">t</font>', "<font title='x onmouseover=alert(%d)//'>t</font>",
    '<font title="x\x0conmouseover=alert(%d)//">t</font>', "<p title='x onmouseover=alert(%d)//'>t</p>",
    '<p title="x\x0conmouseover=alert(%d)//">t</p>', '<b title="x onmouseover=alert(%d)//">t</b>',
    "<span title='x\x0c onmouseover=alert(%d)//'>t</span>",
    # References in an attribute stay references.
    '<font title="a&amp;b&copy;%d">t</font>',
)
fam_items = [
    form_item(11, "Password", FAM_SECRET, length="10"),
    form_item(12, "Output", "%BODY", "0", related="%BODY"),
    form_item(13, "Output", "%BODY", "205", related="%BODY"),
    form_item(14, "Label", "%BODY"),
    form_item(15, "Label", "<b>$6</b>"),
    form_item(16, "Label", "%BODY", "202", related="3"),
    form_item(17, "Label", "%BODY", "205"),
    form_item(18, "Label", "%BODY", "259", place="r1", related="3"),
    form_item(19, "Label", "%BODY", "903", related="3"),
    form_item(20, "Label", "[%BODY]様"),
    form_item(21, "Label", "%TITLE", "220", related="%TITLE"),
    form_item(22, "Label", '<font title="$TITLE">d</font>'),
    form_item(23, "Output", '<a title="%TITLE">e</a>', place="HIDDEN", related="%TITLE"),
    form_item(24, "Label", "%TITLE", "201", related="2", link="Kokuchi"),
    form_item(25, "Label", "%URL", "202", related="3"),
    form_item(26, "Label", "[%BODY]", "202", related="3", link="Kokuchi"),
    form_item(27, "Label", '<a title="$DIR">x</a>'),
    form_item(28, "Output", "", "722"),
    form_item(29, "Output", "", "723"),
    form_item(30, "Output", "", "725"),
    form_item(31, "Label", "[%TITLE]"),
    form_item(32, "Label", "%TITLE様です"),
    *(form_item(33 + i, kind, value) for i, (kind, value) in enumerate((
        ("Label", "&14"), ("Output", "&16"), ("Label", "&18"), ("Label", "&8"), ("Label", "&11"),
        ("Label", "&17"), ("Label", '<font title="&14">f</font>'), ("Output", '<a title="&16">g</a>')))),
]
# A cell holds a list of some 50 bytes: the carriers take the eighth cell too.
fam_cells = ["9\t\t1\t\t\t1\t1\t3\t0\t\t0\t\t\t" + ";".join(str(n) for n in range(11, 28))
             if line.startswith("9\t") else
             "8\t\t1\t\t\t1\t1\t3\t0\t\t0\t\t\t" + ";".join(str(n) for n in [10, *range(28, 41)])
             if line.startswith("8\t") else line for line in layout]
fam_runs = []  # (form, data file, arguments 8, 11, 14, 16, 17, 18, environment) of each run
for level in (1, 2, 3):
    item = list(system)
    item[0], item[3], item[6] = "009", str(level), "260"
    write(f"{root}/User/{site}/Entry/HostileFam{level}.ext",
          [paging] + form[1:gnum] + ["\t".join(item), output] + fam_items + fam_cells)
    base = 5000 + 200 * level
    rows = []
    for i, markup in enumerate(FAM_MARKUP):
        body = shown(base + i, f"allowed markup at level {level}", f"Q{base + i}q" + markup % (base + i), "html")
        title = shown(base + 20 + i, f"allowed markup in a title at level {level}",
                      f"Q{base + 20 + i}q" + markup % (base + 20 + i), "html")
        rows.append([f"{i + 1}", "2026/12/01", title, body])
    # Placeholders typed into a record: in a bare address (an automatic link), a title (menu and
    # %URL links) and a body that a link shows in brackets.
    n = base + 40
    address = shown(n + 1, f"address with placeholders at level {level}", f"Q{n + 1}q$SETUP$11$TITLE/y")
    body = shown(n, f"body with placeholders at level {level}", f"Q{n}q$SETUP $11 http://h/{address}")
    title = shown(n + 2, f"title with placeholders at level {level}", f"Q{n + 2}q$SETUP$11%TITLE$PGMENTRY")
    key = shown(n + 3, f"key with placeholders at level {level}", f"Q{n + 3}q$SETUP$11$TITLE")
    rows.append([key, "2026/12/02", title, body])
    # A title that ends in a lone lead byte, before template text ("]", "様です").
    for i, byte in enumerate(LEADS):
        title = shown(base + 50 + i, f"title ending in lead byte {byte:#x} at level {level}",
                      f"Q{base + 50 + i}qx{lead(byte)}")
        rows.append([f"3{i}", "2026/12/03", title, f"本文{lead(byte)}"])
    write(f"{data}/HostileFam{level}.dat", ["\t".join(r) for r in rows])
    env = {"HTTP_REFERER": "http://h/" + shown(base + 60, f"referring page at level {level}",
                                               f'Q{base + 60}q" onmouseover="alert({base + 60})') + "/c.htm",
           "REMOTE_ADDR": "1." + shown(base + 61, f"remote address at level {level}",
                                       f"Q{base + 61}q<script>alert({base + 61})</script>"),
           "HTTP_X_FORWARDED_FOR": "1." + shown(base + 62, f"forwarded address at level {level}",
                                                f"Q{base + 62}q<img src=x onerror=alert({base + 62})>")}
    fam_runs.append((f"HostileFam{level}", f"HostileFam{level}.dat", "", "", "-0", "KEY=", "", "", env))
    # The arguments as markup: the keywords (argument 14) pick the one record that holds them.
    a = base + 70
    words = shown(a + 4, f"argument 14 at level {level}", f"Q{a + 4}q<img src=x onerror=alert({a + 4})>")
    write(f"{data}/HostileArg{level}.dat", ["\t".join(["1", "2026/12/04", words, "本文"])])
    fam_runs.append((f"HostileFam{level}", f"HostileArg{level}.dat",
                     shown(a + 0, f"argument 8 at level {level}", f"Q{a}q<svg onload=alert({a})>"),
                     shown(a + 1, f"argument 11 at level {level}", f"Q{a + 1}q\"><img src=x onerror=alert({a + 1})>"),
                     words,
                     "KEY=" + shown(a + 6, f"argument 16 at level {level}",
                                    f"Q{a + 6}q'><img src=x onerror=alert({a + 6})>"),
                     "A=" + shown(a + 7, f"argument 17 at level {level}", f"Q{a + 7}q<img src=x onerror=alert({a + 7})>"),
                     "H=" + shown(a + 8, f"argument 18 at level {level}", f"Q{a + 8}q<img src=x onerror=alert({a + 8})>"),
                     {}))
with open(f"{root}/tmp/FamRuns.txt", "wb") as f:
    for number, (form_name, data_name, *arguments, env) in enumerate(fam_runs):
        f.write(b"\t".join(cp932(v) for v in [str(number), form_name, data_name, *arguments]) + b"\n")
        with open(f"{root}/tmp/FamEnv{number}.sh", "wb") as e:
            for name, value in env.items():
                e.write(f"export {name}=".encode() + b"'" + cp932(value).replace(b"'", b"'\\''") + b"'\n")
with open(f"{root}/SECRETS.txt", "w") as f:
    f.write(FAM_SECRET + "\n")

# The feed: a lone lead byte before DEL or a control byte in the author, title, description and key.
rss = read_lines(f"{data}/Rss.dat")
rss.append("\t".join(["0020", shown(5900, "feed author, lead byte before DEL", f"Q5900qx{lead(0x81)}\x7fA", "ctl"),
                      shown(5901, "feed title, lead byte before DEL", f"Q5901qx{lead(0x81)}\x7fA", "ctl"),
                      shown(5902, "feed description, lead byte before DEL and a control",
                            f"Q5902qx{lead(0x81)}\x7fAx{lead(0xE0)}\x01B", "ctl"),
                      "2026/12/20 10:00:00", "6",
                      shown(5903, "feed key, lead byte before DEL", f"Q5903qx{lead(0x9F)}\x7fA", "ctl"), ""]))
write(f"{data}/Rss.dat", rss)

# The site's own settings after generation, as the design commands change them: a base tag with
# a style and handlers, and colours and sizes that are CSS declarations or rules (UpDesign, two
# rounds). A page of each round is kept beside the start page (index-<round>.htm).
design = {}
for r, (base_tag, css) in enumerate((
        ('<base href=".." style="position:fixed;left:0;top:0;width:100%%;height:100%%" onmouseover="alert(%d)">',
         "red;background-image:url(http://elsewhere.invalid/%d)"),
        ("<base href='..' onclick='alert(%d)' onmouseover=alert(%d) x>",
         "}*{background:url(http://elsewhere.invalid/%d)}x{"))):
    number = 5950 + 10 * r
    design[r] = {288: p(number, f"base tag, round {r + 1}", base_tag.replace("%d", str(number)).replace("%%", "%"))}
    for i, n in enumerate((30, 34, 77, 272, 166)):
        design[r][n] = p(number + 1 + i, f"setting {n} as CSS, round {r + 1}", css % (number + 1 + i))
with open(f"{root}/tmp/Design.txt", "wb") as f:
    for r, fields in design.items():
        for n, value in fields.items():
            f.write(cp932(f"{r}\t{n}\t{value}") + b"\n")

with open(f"{root}/READBACK.txt", "w") as f:
    for marker, text, kind in readback:
        f.write(f"{marker}\t{cp932(text).hex()}\t{kind}\n")
with open(f"{root}/PAYLOADS.txt", "w", encoding="utf-8") as f:
    for number, where, text in payloads:
        f.write(f"{number}\t{where}\t{text!r}\n")
