#!/usr/bin/python3
# Random values at every insertion point of the sample installation's templates and forms, each
# output read with the HTML5 parser as a browser reads it. Lantrel renders every form of the
# model site over records whose every field is a random value, with random arguments (8, 11, 14,
# 16, 17, 18) and request environment (the referring page, the browser, the remote and the
# forwarded address); Ombrane generates the member site ns0012 with random site settings,
# top-menu rows, What's-new, column, event and feed lists and posted values, and writes its
# settings tables. Every run is made once with plain values (letters) and then once a round with
# random values of the same places: every element of a random round's page, with its attributes'
# names, must be one that the plain page holds (a value brings no element, attribute or comment
# of its own; a line break that a value's line-break mark becomes is the one element it may add;
# a record's value that holds HTML may bring what the tag filter lets through at the form's
# level), no value may show in CSS but an image file name in a url() (none is a colour or a
# size), and every value reads back as typed, as Chromium's Shift_JIS decoder reads its bytes,
# wherever it shows.
# Each value begins with its marker "Q<number>q", so a failure names the value, where it was put,
# the page and the element or attribute. The pages of the first round are also loaded in headless
# Chromium (hostile_probe.py): no script may run and no request leave the page.
# Usage: page_values.py BUILD SOURCE SCRATCH [CHROMIUM]
# Environment: PAGE_VALUES_SEED (the seed, printed; 1 by default so that every run of the suite
# draws the same values, "random" for a new one), and PAGE_VALUES_ROUNDS (random rounds a run,
# default 3).
import functools
import html
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

build, src, scratch = sys.argv[1:4]
chromium = sys.argv[4] if len(sys.argv) > 4 else ""
seed_text = os.environ.get("PAGE_VALUES_SEED") or "1"
seed = time.time_ns() % 1000000007 if seed_text == "random" else int(seed_text)
rounds = int(os.environ.get("PAGE_VALUES_ROUNDS") or 3)
rng = random.Random(seed)
print(f"seed {seed} (PAGE_VALUES_SEED={seed} repeats this run), {rounds} rounds", flush=True)
site = "ns0012"
LEADS = (0x81, 0x9F, 0xE0, 0xFC)
SPECIALS = list("&<>\"'=/\\;:(){}") + [" ", "\x0c"]
CONTROLS = ["\x01", "\x0b", "\x1f", "\x7f"]
# Script addresses, handlers (which Chromium would run where one became an attribute), what ends
# or runs inside a template literal, a comment or a script, and the placeholders' names.
WORDS = ["javascript:", " onmouseover=alert(1)", "$SETUP", "$11", "%TITLE", "$TITLE", "%BODY", "$USER", "%KEY",
         "$PGMENTRY", "&14", "%URL", "$HONBUN", "$DIR", "`;alert(1)//", "${alert(1)}", "-->", "</script>"]
failures = []


def lead(byte):
    return chr(0xDC00 + byte)


def cp932(text):
    return text.encode("cp932", errors="surrogateescape")


def decode(data):
    """Shift_JIS bytes as the WHATWG decoder (Chromium's) reads them: a lead byte and a trail byte
    are one character when the pair names one; a lead byte before any other byte, or a pair
    that names nothing, reads as U+FFFD, and an ASCII byte after it is read anew."""
    out, i = [], 0
    while i < len(data):
        b = data[i]
        if b < 0x80:
            out.append(chr(b))
        elif b == 0x80:
            out.append("\x80")
        elif 0xA1 <= b <= 0xDF:
            out.append(chr(0xFF61 + b - 0xA1))
        elif 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC:
            t = data[i + 1] if i + 1 < len(data) else None
            if t is not None and (0x40 <= t <= 0x7E or 0x80 <= t <= 0xFC):
                try:
                    out.append(bytes([b, t]).decode("cp932"))
                    i += 2
                    continue
                except UnicodeDecodeError:
                    pass
            out.append("\ufffd")
            if t is not None and t >= 0x80:
                i += 1  # a non-ASCII byte after the lead byte is taken with it
        else:
            out.append("\ufffd")
        i += 1
    return "".join(out)


class Values:
    """The values of one run: each insertion point gets one, with its marker."""

    def __init__(self, plain):
        self.plain = plain
        self.where = {}  # marker -> (insertion point, text)
        self.text_ends = {}  # marker -> where the value's first tag begins (a value that holds HTML)

    def __call__(self, where, short=False, markup=False):
        number = len(self.where) + 1
        marker = f"Q{number}q"
        if self.plain:
            text = marker + "plain" + "abcdefgh"[number % 8]
        else:
            tokens = []
            for _ in range(rng.randint(1, 4 if short else 9)):
                kind = rng.random()
                if markup and kind < 0.15:
                    self.text_ends.setdefault(marker, len(marker + "".join(tokens)))
                    tokens.append(allowed_markup())
                elif kind < 0.45:
                    tokens.append(rng.choice(SPECIALS))
                elif kind < 0.65:
                    tokens.append(lead(rng.choice(LEADS)) + rng.choice(SPECIALS + [""]))
                elif kind < 0.75:
                    tokens.append(rng.choice(CONTROLS))
                else:
                    tokens.append(rng.choice(WORDS))
            if rng.random() < 0.3:
                tokens.append(lead(rng.choice(LEADS)))
            text = marker + "".join(tokens)
        self.where[marker] = (where, text)
        return text


# The tags that the tag filter lets through at each level, and what a value that holds HTML
# brings of them: a tag of levels 1 to 3, closed or not, alone or with a quoted title whose text
# is random (handlers and quotes of the other kind included), or a closing tag.
LEVEL_TAGS = {1: {"br", "p"}, 2: {"b", "big", "blink", "em", "i", "small", "span", "strong"},
              3: {"tt", "a", "center", "dd", "div", "dl", "dt", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
                  "img", "li", "listing", "ol", "option", "pre", "s", "select", "table", "tbody", "td", "th", "tr",
                  "u", "ul"},
              4: {"form", "input", "script", "style", "textarea"}}
MARKUP_TAGS = ("p", "b", "span", "font", "i", "u", "div")


def allowed_markup():
    tag = rng.choice(MARKUP_TAGS)
    if rng.random() < 0.3:
        return f"</{tag}>"
    if rng.random() < 0.4:
        return f"<{tag}>"
    quote = rng.choice("\"'")
    inner = "".join(rng.choice([c for c in SPECIALS + WORDS if quote not in c]) for _ in range(rng.randint(1, 4)))
    return f"<{tag} title={quote}{inner}{quote}>"


def allowed_at(level):
    return set().union(*(tags for n, tags in LEVEL_TAGS.items() if n <= level))


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for line in lines:
            f.write(cp932(line) + b"\r\n")


def read_lines(path):
    with open(path, "rb") as f:
        return [line.decode("cp932", errors="surrogateescape") for line in f.read().split(b"\r\n") if line]


def fresh_root(name):
    root = f"{scratch}/{name}"
    shutil.copytree(f"{src}/sample", root, symlinks=True)
    subprocess.run(["bash", f"{src}/tests/fixtures/site_ns0012/add.sh", root], check=True)
    for d in ("tmp", "Log"):
        os.makedirs(f"{root}/{d}", exist_ok=True)
    open(f"{root}/Log/Log.Out", "a").close()
    vk = f"{root}/Home/vk"
    for p in ("Lantrel", "Ombrane"):
        os.symlink(f"{build}/programs/{p}", f"{vk}/{p}")
    setup = read_lines(f"{vk}/SetupX.dat")
    setup = [f"ROOT\t{root}" if line.startswith("ROOT\t") else
             "HOST\t127.0.0.1:8080" if line.startswith("HOST\t") else line for line in setup]
    write(f"{vk}/SetupX.dat", setup)
    return root


FORMS = sorted(f[:-4] for f in os.listdir(f"{src}/sample/User/dm/Entry") if f.endswith(".ext"))


def item(number, kind, value, attribute="0", length="", related="", place="", link=""):
    """One item line of a form definition (fields 1 to 17), in the first grid cell."""
    return "\t".join([f"{number:03d}", kind, "", value, length, "", attribute, "1", "1", place, related,
                      link, "", "", "", "1", ""])


# The item writers that the sample's forms leave out, in two forms built on the notices' form
# (its key, date, title and body items 3 to 6), shown in its spare cells 8 and 9 (a cell lists
# some 50 bytes of item numbers), at tag levels 1 to 3.
CARRIERS = {
    "PageA": [item(11, "Password", "pwPageValues", length="10"), item(12, "Output", "%BODY", "0", related="%BODY"),
              item(13, "Output", "%BODY", "205", related="%BODY"), item(14, "Label", "%BODY"),
              item(15, "Label", "<b>$6</b>"), item(16, "Label", "%BODY", "202", related="3"),
              item(17, "Label", "%BODY", "205"), item(18, "Label", "%BODY", "259", place="r1", related="3"),
              item(19, "Label", "%BODY", "903", related="3"), item(20, "Label", "[%BODY]様"),
              item(21, "Label", "%TITLE", "220", related="%TITLE"), item(22, "Label", '<font title="$TITLE">d</font>'),
              item(23, "Output", '<a title="%TITLE">e</a>', place="HIDDEN", related="%TITLE"),
              item(24, "Label", "%TITLE", "201", related="2", link="Kokuchi"), item(25, "Label", "%URL", "202", related="3"),
              item(26, "Label", "[%BODY]", "202", related="3", link="Kokuchi"),
              item(27, "Label", "DATE", "340"), item(28, "Memo", "%BODY", length="3", related="%BODY", place="NOTAG"),
              item(29, "Label", "[%TITLE]"), item(30, "Label", "%TITLE様です"), item(31, "Label", "%BODY", "304"),
              item(32, "Label", "%BODY", "341"), item(33, "Label", "%BODY", "350"), item(34, "Label", "%BODY", "902")],
    "PageB": [item(11, "Label", '<a title="$DIR">x</a>'), item(12, "Label", "$DIR"), item(13, "Text", "$DIR", length="40"),
              item(14, "Label", "$PROXY"), *(item(15 + i, "Output", "", code) for i, code in
                                             enumerate(("720", "721", "722", "723", "725"))),
              item(20, "Label", "&14"), item(21, "Output", "&16"), item(22, "Label", "&18"), item(23, "Label", "&8"),
              item(24, "Label", "&11"), item(25, "Label", "&17"), item(26, "Label", '<font title="&14">f</font>'),
              item(27, "Output", '<a title="&16">g</a>'), item(28, "Label", "%TITLE", "306"),
              item(29, "Text", "%BODY", "0", length="20", related="%BODY")],
    # An operator's template for each place of the page core's list, and for the places where no
    # value may stand (the value is dropped there): a record's values in scripts and handlers, in
    # and after script addresses, in noscript, select, raw text, SVG animation, a comment, srcdoc.
    "PageC": [item(11, "Label", '<script>a="%TITLE";b=\'%BODY\';</script>'),
              item(12, "Label", "<script>t=`%TITLE${1}`;</script>"),
              item(13, "Label", "<script>n=1+%TITLE;</script>"),
              item(14, "Label", '<script>if(location.hash=="#go")location.href="list.htm?k=%TITLE";</script>'),
              item(15, "Label", "<script>document.write('<b>%BODY</b>');</script>"),
              item(16, "Label", "<a href=\"javascript:void('%TITLE')\">j</a>"),
              item(17, "Label", '<a href="#" onclick="n=%TITLE;return(false)">c</a>'),
              item(18, "Label", '<a href="#" onclick="s=\'%TITLE\';return(false)">s</a>'),
              item(19, "Label", '<noscript><p title="%TITLE">%BODY</p></noscript>'),
              item(20, "Label", "<select name=s><option>%BODY</option></select>"),
              item(21, "Label", "<xmp>%BODY</xmp>"),
              item(22, "Label", '<svg width="9" height="9"><a href="#"><set attributeName="href" to="%TITLE"/>'
                                '<text y="9">t</text></a></svg>'),
              item(23, "Label", "<!-- %TITLE -->"), item(24, "Label", '<iframe srcdoc="%BODY"></iframe>'),
              item(25, "Label", '<a href="p.htm?%TITLE">q</a>'), item(26, "Label", '<input name=u value=%BODY>'),
              item(27, "Label", '<p style="color:%TITLE">c</p>'), item(28, "Label", '<script src="%TITLE"></script>'),
              item(29, "Label", '<iframe src="%BODY"></iframe>')],
}
# The items a form writes whole, each holding a caller's argument: the page header and footer,
# the record header and footer (as texts and as items) and the list header; and the front end's
# path as a page header.
WHOLE_ITEMS = {
    "PageD": [item(11, "Label", "&14", "370"), item(12, "Label", "&16", "373"), item(13, "Label", "&18", "380"),
              item(14, "Label", "&14", "381"), item(15, "Label", "&16", "203"), item(16, "Label", "&18", "204"),
              item(17, "Output", "&14", "383")],
    "PageE": [item(11, "Label", "&1", "370"), item(12, "Label", "&1", "380")],
}


def carrier_forms(root, carriers):
    """The carrier forms at tag levels 1 to 3, in the model site's entry folder."""
    form = read_lines(f"{root}/User/dm/Entry/Kokuchi.ext")
    gnum = next(i for i, line in enumerate(form) if line.startswith("GNUM"))
    system = form[0].split("\t")
    names = []
    for name, items in carriers.items():
        numbers = [int(i.split("\t")[0]) for i in items]
        cells = {"8": numbers[:len(numbers) // 2], "9": numbers[len(numbers) // 2:]}
        layout = ["\t".join([line[0], "", "1", "", "", "1", "1", "3", "0", "", "0", "", "",
                             ";".join(str(n) for n in cells[line[0]])]) if line[:2] in ("8\t", "9\t") else line
                  for line in form[gnum:]]
        for level in (1, 2, 3):
            level_item = list(system)
            level_item[0], level_item[3], level_item[6] = "009", str(level), "260"
            write(f"{root}/User/dm/Entry/{name}{level}.ext",
                  ["\t".join(system[:3] + ["99"] + system[4:])] + form[1:gnum] + ["\t".join(level_item)] + items + layout)
            names.append(f"{name}{level}")
    return names


def lantrel_runs(root, values, pages, forms, front=None):
    """The forms over three records of random fields, with random arguments and request
    environment (the front end's path too, when front makes it)."""
    vk = f"{root}/Home/vk"
    for form in forms:
        words = values(f"{form}: argument 14 (the search words, also in every record)", short=True)
        # The first record's key is a random value too; the others are numbers, which a list
        # with a key range asks for.
        records = ["\t".join([values(f"{form}: record 1 key")] +
                             [values(f"{form}: record 1 field {n + 1}", markup=True) for n in range(1, 11)] + [words])]
        records += ["\t".join([f"{r + 1:04d}"] +
                              [values(f"{form}: record {r + 1} field {n + 1}", markup=True) for n in range(1, 11)] +
                              [words]) for r in range(1, 3)]
        write(f"{root}/User/dm/Data/Fuzz.dat", records)
        args = [front(form) if front else "/vk/Ulvard.exe", "dm", "Data", form, f"tmp/{form}.htm", "Fuzz.dat", form,
                values(f"{form}: argument 8"), "", "-1", values(f"{form}: argument 11"), "0", "880", words, "-0",
                "KEY=" + values(f"{form}: argument 16"), "A=" + values(f"{form}: argument 17"),
                "H=" + values(f"{form}: argument 18")]
        env = dict(os.environ, SUITE_TIME_SCALE="0",
                   HTTP_REFERER="http://h/" + values(f"{form}: the referring page") + "/c.htm",
                   HTTP_USER_AGENT=values(f"{form}: the browser"),
                   REMOTE_ADDR="1." + values(f"{form}: the remote address"),
                   HTTP_X_FORWARDED_FOR="1." + values(f"{form}: the forwarded address"))
        run([f"{vk}/Lantrel", *args], vk, env, f"Lantrel {form}")
        out = f"{root}/tmp/{form}.htm"
        if os.path.exists(out):
            with open(out, "rb") as f:
                body = f.read()
            pages[f"Lantrel {form}"] = wrapped(body)
            levels[f"Lantrel {form}"] = form_level(f"{root}/User/dm/Entry/{form}.ext")


levels = {}  # the tag level of each Lantrel page


def form_level(path):
    """The tag level a form allows its records' HTML (its System item of attribute 260; 3 else)."""
    for line in read_lines(path):
        fields = line.split("\t")
        if len(fields) > 6 and fields[1] == "System" and fields[6] == "260" and fields[3].isdigit():
            return int(fields[3])
    return 3


def wrapped(fragment):
    """A fragment in the page that a front end puts it in."""
    return (b'<HTML><HEAD><META http-equiv="Content-Type" content="text/html; charset=Shift_JIS"></HEAD>'
            b"<BODY><FORM>\r\n" + fragment + b"\r\n</FORM></BODY></HTML>\r\n")


def run(command, cwd, env, what):
    encoded = [cp932(c) for c in command]
    environment = {k.encode(): cp932(v) if isinstance(v, str) else v for k, v in env.items()}
    try:
        done = subprocess.run(encoded, cwd=cwd, env=environment, timeout=60, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            failures.append(f"{what} exited {done.returncode}: {done.stderr.decode(errors='replace')[-500:]}")
    except subprocess.TimeoutExpired:
        failures.append(f"{what} did not end within 60 seconds")


SETTINGS = (7, 8, 9, 10, 11, 13, 14, 18, 19, 21, 30, 31, 32, 33, 34, 35, 36, 38, 40, 43, 74, 77, 166, 169, 272, 273,
            276, 277, 278, 279, 280, 281, 286, 287, 288)


def ombrane_runs(root, values, pages):
    """The member site generated from random settings and lists, its posting commands and the
    settings tables."""
    dm = f"{root}/User/dm/Data"
    data = f"{root}/User/{site}/Data"
    register = read_lines(f"{dm}/MkSite.dat")
    for i, line in enumerate(register):
        fields = line.split("\t")
        if fields[0] == site:
            # The text settings, and every setting that the site leaves empty (but the model
            # site, field 57: a value there makes the site a copy of another).
            for n in range(2, len(fields) + 1):
                if n in SETTINGS or (not fields[n - 1] and n != 57):
                    fields[n - 1] = values(f"site setting {n}")
            register[i] = "\t".join(fields)
    write(f"{dm}/MkSite.dat", register)

    def row(kind, title, address="", target="", left="", up=""):
        return "\t".join(["0", title, address, target, "", "", "9", "9", "on", "on", kind, left, up, "", ""])

    write(f"{data}/TopMenu.dat", [
        row("通常", values("menu title"), values("menu address", short=True)),
        row("通常", values("menu title (absolute)"), "/" + values("menu address (/)", short=True),
            values("menu target", short=True)),
        row("メニュー", values("popup opener title"), "", "", "10", "60"),
        row("サブメニュー", values("sub-menu title"), values("sub-menu entry", short=True)),
        row("サブメニュー", values("sub-menu title"), "", values("sub-menu address", short=True)),
        row("リンクタイトル", values("link title")),
    ])
    for name in ("U-Whats.dat", "U-Column.dat"):
        write(f"{data}/{name}", ["\t".join([values(f"{name} key", short=True), "", "2026/12/10 18:00",
                                            values(f"{name} title")]) for _ in range(2)])
    write(f"{data}/U-Gyouji.dat", ["\t".join([values("event key", short=True), "2027/04/05", "2027/04/05", "10:00",
                                              values("event title"), values("event place")])])
    write(f"{data}/Rss.dat", ["\t".join(["0001", values("feed author", short=True), values("feed title", short=True),
                                         values("feed description"), "2026/12/01 10:00:00", "6",
                                         values("feed key", short=True), ""])])
    post = "\t".join([values("posted title", short=True), values("posted author", short=True), "1999/01/01", "",
                      values("posted body"), "PASS"])
    write(f"{root}/tmp/Post.sys", ["04\t" + post, "07\t" + post, "08\t" + values("posted text") + "\tPASS"])
    vk = f"{root}/Home/vk"
    env = dict(os.environ, SUITE_TIME_SCALE="0")
    for command, user, key, sixth, param in (("CM_GEN", "dm", site, "127.0.0.1", "FOut.sys"),
                                             ("Whats", site, site, "", "Post.sys"),
                                             ("UpColumn", site, site, "", "Post.sys"),
                                             ("RSS", site, site, "", "FOut.sys"),
                                             ("LIST", "dm", site, "", "FOut.sys"),
                                             ("CM_END", "dm", site, "", "FOut.sys")):
        run([f"{vk}/Ombrane", f"{root}/tmp/{command}.sys", f"{root}/tmp/{param}", user, command, key, sixth],
            vk, env, f"Ombrane {command}")
    for page in ["index.htm"] + sorted(os.listdir(f"{root}/User/{site}/HTML")):
        path = f"{root}/User/{site}/{page}" if page == "index.htm" else f"{root}/User/{site}/HTML/{page}"
        if page.endswith((".htm", ".xml")) and os.path.isfile(path):
            with open(path, "rb") as f:
                pages[f"Ombrane {page}"] = f.read()
    for command in ("LIST", "CM_END"):
        with open(f"{root}/tmp/{command}.sys", "rb") as f:
            pages[f"Ombrane {command} table"] = wrapped(f.read())


def trees(pages, folder):
    """What the suite's page reader finds in each page (page_tree: the page decoded as Chromium
    decodes it, read with the HTML5 parser)."""
    os.makedirs(folder, exist_ok=True)
    names = {}
    for i, (what, data) in enumerate(pages.items()):
        path = f"{folder}/{i}.page"
        with open(path, "wb") as f:
            f.write(data)
        names[path] = what
    out = subprocess.run([f"{build}/tests/page_tree", *names], check=True, stdout=subprocess.PIPE).stdout
    result, current = {}, None
    for line in out.decode("utf-8", errors="replace").splitlines():
        node = json.loads(line)
        if node[0] == "F":
            current = result.setdefault(names[node[1]], [])
        else:
            current.append(node)
    return result


def shapes(tree):
    """Each element that a page's bytes spell as (its tag, its attributes' names), in source
    order, with its index in the tree; a comment as (the element holding it, "#comment"). A line
    break is left out (a value's line-break mark becomes one)."""
    return [(((n[1], tuple(sorted(a for a, _ in n[2]))) if n[0] == "E" else (n[1], "#comment")), index)
            for index, n in enumerate(tree) if (n[0] == "E" and n[1] != "br") or n[0] == "C"]


def markers_near(tree, index):
    found = []
    for node in tree[max(0, index - 3):index + 2]:
        texts = [v for _, v in node[2]] if node[0] == "E" else [node[2]]
        for text in texts:
            found += re.findall(r"Q\d+q", text)
    return found


def describe(values, markers):
    return "; ".join(f"{m} at {values.where[m][0]}: {values.where[m][1]!r}" for m in dict.fromkeys(markers)
                     if m in values.where) or "no marked value near it"


def compare(what, plain_tree, tree, values, round_number):
    # A value may take an element of the template away (a link whose address is no address is
    # left out) but brings none: every element of the page, with its attributes' names, is one
    # that the plain page holds, and the page holds no more comments. A record's value on a
    # Lantrel page holds HTML: it may bring the elements that the tag filter lets through at the
    # form's level, with the one attribute the values give them (a title).
    own = {shape for shape, _ in shapes(plain_tree)}
    comments = sum(1 for node in plain_tree if node[0] == "C")
    allowed = allowed_at(levels[what]) if what in levels else set()
    reported = set()
    for shape, index in shapes(tree):
        if shape in own or shape in reported or (shape[1] == "#comment" and
                                                 sum(1 for n in tree if n[0] == "C") <= comments):
            continue
        if shape[1] != "#comment" and shape[0] in allowed and set(shape[1]) <= {"title"}:
            continue
        reported.add(shape)
        node = tree[index]
        shown = (f"<{node[1]} {' '.join(a for a, _ in node[2])}>" if node[0] == "E" else
                 f"<!--{node[2][:60]}--> in <{node[1]}>")
        failures.append(f"round {round_number}, {what}: the page holds {shown!r}, which the plain page does not; "
                        f"values: {describe(values, markers_near(tree, index))}")
    # Every marked value reads back as typed wherever it shows (a text may end within it); in
    # CSS (a style attribute or element) none shows but one that is an image file name, in a url()
    # (none is a colour or a size).
    # Script text is the script-string escape's, which Chromium reads back (UrlJump).
    for node in tree:
        if node[0] == "E":
            places = [(f"@{a}", unescape(v) if a in ("href", "src", "action", "background") else v)
                      for a, v in node[2] if not a.startswith("on")]
        elif node[0] == "T":
            raw = node[1] in ("script", "style", "xmp", "plaintext", "noscript")
            places = [(f"text of {node[1]}" if node[1] in ("script", "style") else "text",
                       node[2] if raw else html.unescape(node[2]))]
        else:
            continue
        for where, text in places:
            text = text.replace("\u00a0", " ")
            for found in re.finditer(r"Q\d+q", text):
                marker = found.group()
                if marker not in values.where:
                    continue
                if where in ("@style", "text of style"):
                    # The settings that reach CSS are register fields, which keep a control
                    # character as a blank.
                    stored = CONTROL_OR_TAB.sub(" ", decode(cp932(values.where[marker][1])))
                    if (marker, where) in reported or (IN_URL.search(text[:found.start()]) and
                                                       IMAGE_NAME.fullmatch(stored)):
                        continue
                    reported.add((marker, where))
                    failures.append(f"round {round_number}, {what}: {marker} ({values.where[marker][0]}) is "
                                    f"written as CSS in {where}: {json.dumps(text[found.start():][:60])} "
                                    f"(value {values.where[marker][1]!r})")
                    continue
                if where == "text of script":
                    continue
                typed = values.where[marker][1]
                # In a text, what a value that holds HTML shows up to its first tag (a memo
                # without tags takes the tags away); in an attribute, all of it as typed.
                if not where.startswith("@") and marker in values.text_ends:
                    typed = typed[:values.text_ends[marker]]
                typed = decode(cp932(typed))
                got = text[found.start():]
                i = reads_as(typed, got)
                if i is None or (marker, where) in reported:
                    continue
                reported.add((marker, where))
                failures.append(f"round {round_number}, {what}: {marker} ({values.where[marker][0]}) reads "
                                f"{json.dumps(got[max(0, i - 6):i + 24])} in {where}, typed "
                                f"{json.dumps(typed[max(0, i - 6):i + 24])} (value {values.where[marker][1]!r})")


# An image file name, the one kind of CSS value that a marked value can be, in a url(): no
# quote, round, square or angle bracket, backslash or control character (a blank is written
# percent-encoded; a brace is part of the address there).
IMAGE_NAME = re.compile(r"[^\"'()\[\]<>\\\x00-\x1f\x7f]+")
IN_URL = re.compile(r"url\([^()]*$", re.I)
CONTROL = re.compile(r"[\x00-\x08\x0b\x0e-\x1f\x7f-\x9f]")
CONTROL_OR_TAB = re.compile(r"[\x00-\x1f\x7f]")


def reads_as(typed, got):
    """None when what a page shows from a marker on (got) is the value as typed: a control
    character or a form feed may read as U+FFFD (the parser's reading of a control), as a blank
    or a line end, or not at all, and blanks at the end may be trimmed; a text may end within the
    value. Otherwise the position in the typed value of the furthest match."""
    furthest = [0]

    @functools.lru_cache(maxsize=None)
    def match(i, j):
        furthest[0] = max(furthest[0], i)
        if i == len(typed) or j == len(got):
            return True
        t, g = typed[i], got[j]
        if t == g or (t == " " and g == "\x0c"):
            if match(i + 1, j + 1):
                return True
        if CONTROL.match(t) or t == "\x0c":
            if g in "\ufffd \x0c\r\n" and match(i + 1, j + 1):
                return True
            return match(i + 1, j)
        return not typed[i:].strip(" \x0c\x01\x0b\x1f\x7f")

    return None if match(0, 0) else furthest[0]


def unescape(value):
    sjis = lambda run: decode(bytes(int(h, 16) for h in run.group()[1:].split("%")))
    return re.sub(r"(?:%[0-9A-Fa-f]{2})+", sjis, value)


pristine = fresh_root("pristine")
results = {}
for round_number in range(rounds + 1):
    plain = round_number == 0
    values = Values(plain)
    rng.seed(seed * 1000 + round_number)
    root = f"{scratch}/round{round_number}"
    shutil.copytree(pristine, root, symlinks=True)
    # The copy's settings name the copy.
    vk = f"{root}/Home/vk"
    write(f"{vk}/SetupX.dat", [f"ROOT\t{root}" if line.startswith("ROOT\t") else line
                               for line in read_lines(f"{vk}/SetupX.dat")])
    pages = {}
    lantrel_runs(root, values, pages, FORMS + carrier_forms(root, CARRIERS))
    ombrane_runs(root, values, pages)
    # Drawn after all the others, so that theirs stay the values of the seed.
    lantrel_runs(root, values, pages, carrier_forms(root, WHOLE_ITEMS),
                 lambda form: "/vk/" + values(f"{form}: argument 1 (the front end's path)", short=True))
    page_trees = trees(pages, f"{scratch}/trees{round_number}")
    if plain:
        results = page_trees
        continue
    for what, tree in page_trees.items():
        if what not in results:
            failures.append(f"round {round_number}: {what} was written only with random values")
            continue
        compare(what, results[what], tree, values, round_number)
    for what in results:
        if what not in page_trees:
            failures.append(f"round {round_number}: {what} was not written with random values")
    if round_number == 1 and chromium:
        # The first round's pages in Chromium: no script runs, no request leaves the page.
        folder = f"{scratch}/browser"
        os.makedirs(folder, exist_ok=True)
        urls = []
        for i, (what, data) in enumerate(pages.items()):
            path = f"{folder}/{i}.htm"
            with open(path, "wb") as f:
                f.write(data)
            urls.append((f"file://{path}", what))
        with open(f"{folder}/READBACK.txt", "w") as f:
            for marker, (_, text) in values.where.items():
                f.write(f"{marker}\t{cp932(text).hex()}\ttext\n")
        probe = subprocess.run(
            ["timeout", "200", "/usr/bin/python3", f"{src}/tests/install/hostile_probe.py", chromium,
             f"{scratch}/chromium", f"{scratch}/chromium.pgid", "15", f"--readback={folder}/READBACK.txt",
             *(u for u, _ in urls)],
            stdout=subprocess.PIPE)
        named = dict(urls)
        for line in probe.stdout.decode("utf-8", errors="replace").splitlines():
            kind, _, rest = line.partition(" ")
            if kind in ("ran", "live-address", "left", "unfinished"):
                url, _, detail = rest.partition(" ")
                failures.append(f"round 1, Chromium on {named.get(url, url)}: {kind} {detail}")
        if probe.returncode != 0:
            failures.append("round 1: Chromium did not probe every page")
        print(f"Chromium probed {len(urls)} pages of round 1", flush=True)

print(f"{len(results)} pages, {rounds} random rounds", flush=True)
if failures:
    # The elements and attributes first: they are what a browser runs.
    failures.sort(key=lambda f: ("page holds" not in f and "Chromium" not in f, "as CSS" not in f))
    for f in failures[:80]:
        print("FAIL: " + f)
    if len(failures) > 80:
        with open(f"{scratch}/failures.txt", "w") as f:
            f.write("\n".join(failures) + "\n")
        print(f"... and {len(failures) - 80} more ({len(failures)} failures)")
    print(f"seed {seed}: PAGE_VALUES_SEED={seed} repeats this run")
    sys.exit(1)
print("every page held its own elements and attributes, and every value read back as typed")
