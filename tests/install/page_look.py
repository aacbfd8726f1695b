#!/usr/bin/python3
# Loads pages in a headless Chromium, takes a screenshot of each and reports how the page reads:
# for every piece of text that shows, the contrast between the background around it as the
# screenshot has it (background images and boxes drawn over one another included) and the colour
# the browser paints its glyphs with (the WCAG contrast ratio of their luminances), its size
# class, the page's title, every address it links or loads, and every placeholder marker
# ("$" and capitals) left in its text.
# Usage: page_look.py CHROMIUM PROFILE-DIR PGID-FILE SECONDS SHOT-DIR [--before COMMAND] URL...
# With --before, COMMAND runs with the page's number before each page is loaded (one browser
# then looks at a page that the command makes again each time); a failure of it fails the run.
# Output lines, per page: "page <n> <url>", "title <text>", "marker <text>", "link <url>",
# "text <ratio> <needed> <background> <glyphs> <text>". The screenshots go to SHOT-DIR/<n>.png.
# Exit 0 when every page loaded, 1 otherwise.
import base64
import collections
import json
import os
import re
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

# Screen pixels a CSS pixel: the backgrounds are measured, so one is enough.
SCALE = 1

PROBE = r"""(() => {
  const out = {title: document.title, texts: [], links: [],
               markers: (document.body.innerText + " " + document.title).match(/\$[A-Z][A-Z_-]{2,}/g) || []};
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = n.textContent.replace(/\s+/g, " ").trim();
    if (!text) continue;
    const style = getComputedStyle(n.parentElement);
    if (style.visibility !== "visible" || style.display === "none") continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const r of range.getClientRects()) {
      if (r.width < 1 || r.height < 1) continue;
      out.texts.push({text, x: r.left + scrollX, y: r.top + scrollY, w: r.width, h: r.height,
                      size: parseFloat(style.fontSize), weight: parseInt(style.fontWeight, 10),
                      color: style.color});
    }
  }
  for (const e of document.querySelectorAll("a[href], link[href]")) out.links.push(e.href);
  for (const e of document.querySelectorAll("img[src], script[src]")) out.links.push(e.src);
  out.height = Math.ceil(document.documentElement.scrollHeight);
  return JSON.stringify(out);
})()"""


def png_pixels(data):
    """The rows of an 8-bit RGB or RGBA PNG without interlace, as lists of (r, g, b)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return rows


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def look(rows, t):
    """The background of a piece of text as the screenshot has it (the commonest colour of its
    box), the colour its glyphs are painted with (over that background where it is not opaque),
    and their contrast ratio."""
    x0, y0 = int(t["x"] * SCALE), int(t["y"] * SCALE)
    x1, y1 = int((t["x"] + t["w"]) * SCALE), int((t["y"] + t["h"]) * SCALE)
    seen = collections.Counter()
    for row in rows[max(y0, 0):min(y1, len(rows))]:
        seen.update(row[max(x0, 0):min(x1, len(row))])
    if not seen:
        return None
    background = seen.most_common(1)[0][0]
    parts = [float(p) for p in re.findall(r"[\d.]+", t["color"])]
    alpha = parts[3] if len(parts) > 3 else 1.0
    glyphs = tuple(round(alpha * c + (1 - alpha) * b) for c, b in zip(parts[:3], background))
    return background, glyphs, ratio(background, glyphs)


def hex_of(rgb):
    return "#%02x%02x%02x" % rgb


chromium, profile, pgid_file, seconds, shots = sys.argv[1:6]
urls = sys.argv[6:]
before = None
if urls[:1] == ["--before"]:
    before, urls = urls[1], urls[2:]
browser = Browser(chromium, profile, pgid_file, seconds)
ok = True
try:
    session = browser.new_page()
    browser.call("Page.enable", session=session)
    browser.call("Network.enable", session=session)
    browser.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=session)
    for n, url in enumerate(urls, 1):
        if before and subprocess.run([before, str(n)], stdout=sys.stderr).returncode != 0:
            print(f"page {n}: {before} {n} failed", file=sys.stderr)
            ok = False
            break
        metrics = {"width": 1280, "height": 900, "deviceScaleFactor": SCALE, "mobile": False}
        browser.call("Emulation.setDeviceMetricsOverride", metrics, session=session)
        if not browser.load(session, url):
            print(f"page {n} {url} did not load in time", file=sys.stderr)
            ok = False
            break
        found = json.loads(browser.evaluate(session, PROBE))
        # The whole page in the view, so that the screenshot holds every text where it was measured.
        metrics["height"] = max(900, found["height"])
        browser.call("Emulation.setDeviceMetricsOverride", metrics, session=session)
        found = json.loads(browser.evaluate(session, PROBE))
        shot = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)
        data = base64.b64decode(shot["data"])
        with open(os.path.join(shots, f"{n}.png"), "wb") as f:
            f.write(data)
        rows = png_pixels(data)
        print(f"page {n} {url}")
        print(f"title {found['title'].strip()}")
        for marker in found["markers"]:
            print(f"marker {marker}")
        for link in found["links"]:
            print(f"link {link}")
        for t in found["texts"]:
            seen = look(rows, t)
            if seen is None:
                continue
            background, glyphs, contrast = seen
            large = t["size"] >= 24 or (t["size"] >= 18.66 and t["weight"] >= 700)
            print(f"text {contrast:.2f} {3.0 if large else 4.5} {hex_of(background)} {hex_of(glyphs)} {t['text']}")
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    ok = False
finally:
    browser.end()
sys.exit(0 if ok else 1)
