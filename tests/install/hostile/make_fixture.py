#!/usr/bin/python3
# Writes the hostile values into a scratch copy of the sample installation: the site ns0012's
# settings record, its top-menu rows, its What's-new, column and event lists and its feed source,
# a link list that reposts into a second site's thread, the parameter files of the posting
# commands and of a login, and two record-list forms (tag levels 3 and 4) over a data file of
# hostile records. Every payload that could run calls alert() with its own number, so the browser
# probe can tell which one ran. The payloads are listed in PAYLOADS.txt beside this script's
# output, one "number<TAB>where<TAB>text" a line.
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
    return text.encode("cp932")


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for line in lines:
            f.write(cp932(line) + b"\r\n")


def read_lines(path):
    with open(path, "rb") as f:
        return [line.decode("cp932") for line in f.read().split(b"\r\n") if line]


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
register = read_lines(f"{dm}/MkSite.dat")
for i, line in enumerate(register):
    fields = line.split("\t")
    if fields[0] == site:
        for n, value in settings.items():
            fields[n - 1] = value
        register[i] = "\t".join(fields)
write(f"{dm}/MkSite.dat", register)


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
    write(f"{data}/{name}", [
        "\t".join([p(base + 1, f"{name} key", f'0003" onmouseover="alert({base + 1})'), "",
                   "2026/12/10 18:00", p(base + 2, f"{name} title", f"<svg onload=alert({base + 2})>")]),
        "\t".join([p(base + 3, f"{name} key (single quote)", f"0002' onmouseover='alert({base + 3})"), "",
                   p(base + 4, f"{name} date", f"2026/<svg/onload=alert({base + 4})>"),
                   p(base + 5, f"{name} title (</script>)", f"</script><script>alert({base + 5})</script>")]),
        "\t".join(["0001", "", "2026/11/01", p(base + 6, f"{name} title (]]>)", f"]]><img src=x onerror=alert({base + 6})>")]),
    ])
# Events: key, date, date, time, title, place.
write(f"{data}/U-Gyouji.dat", [
    "\t".join([p(341, "event key", '0002" onmouseover="alert(341)'), "2027/04/05", "2027/04/05", "10:00",
               p(342, "event title", "<svg onload=alert(342)>"), "公園"]),
    "\t".join(["0001", "2027/01/16", p(343, "event date", "2027/<svg/onload=alert(343)>"), "18:00",
               p(344, "event title (quote)", "x' onmouseover='alert(344)"), "会館"]),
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

with open(f"{root}/PAYLOADS.txt", "w", encoding="utf-8") as f:
    for number, where, text in payloads:
        f.write(f"{number}\t{where}\t{text!r}\n")
