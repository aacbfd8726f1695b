#!/usr/bin/python3
# Loads pages in a headless Chromium and tells whether any script that a page's text brought in
# ran. After each load it sends focus, mouse, key and click events to every element of the page,
# and at once to every element that those events created (the popup menus write theirs on
# mouseover), then lists every address of the page that the browser would run as script and
# that a payload wrote (it calls alert with a number). Before any script of a page runs, alert,
# confirm and prompt are replaced by a recorder that reports each call to this script without
# opening a dialog (a dialog would block the page, and an onfocus handler that opens one runs
# again each time the dialog gives the focus back); a dialog that opens all the same is reported
# and answered at once. Clicks on links
# and form submissions are kept from leaving the page, and the popup menus' jump function only
# runs the script addresses it is given, so that every element of the page is reached.
# With --readback=FILE (lines "marker<TAB>hex bytes<TAB>text or html", the marker the value's
# first bytes), it also reads every such value back as the browser shows it: the text of the page
# and of every element that the events created, every attribute but the event handlers, and
# every address the popup menus jump to (addresses and styles with their percent escapes decoded
# as Shift_JIS bytes).
# Wherever a marker shows, what follows it must be the value as Chromium's own Shift_JIS decoder
# reads its bytes (a lone lead byte reads as U+FFFD, and the next byte is read anew), or, for a
# value that holds HTML, that text with its character references resolved; only a text that ends
# within the value (cut to a width) may show less of it.
# Usage: hostile_probe.py CHROMIUM USER-DATA-DIR PGID-FILE SECONDS-PER-PAGE [--readback=FILE] URL...
# Every request that a page makes to another host than its own (an image, a style sheet, a frame)
# is reported too.
# Output lines: "probed <url> <elements>", "ran <url> <kind>:<message>", "live-address <url>
# <attribute> <value>", "left <url> <address requested>", "unfinished <url> <reason>",
# "misread <url> <marker> <where> shows <text>, typed <text>" (from a few characters before the
# first difference) and, after every page, "unseen <marker>" for each value that no page showed.
# A value of the kind "css" (a colour or a size that a page may leave out when it is none) need
# not show; one of the kind "ctl" may also read without its control characters and DEL (a step
# that removes them may do so). Exit 0 when every page was probed, 1 otherwise.
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

SWEEP = r"""
(async () => {
  const scriptAddress = u => /^(javascript|vbscript):/i.test(String(u).replace(/[\u0000-\u0020]/g, ''));
  // What the page shows of the values that carry a marker.
  const pool = [];
  const take = (where, text) => { if (text && /Q\d+q/.test(text)) pool.push([where, text]); };
  const sjis = new TextDecoder('shift_jis');
  const unescaped = u => u.replace(/(?:%[0-9A-Fa-f]{2})+/g,
    run => sjis.decode(Uint8Array.from(run.slice(1).split('%'), h => parseInt(h, 16))));
  const addressAttribute = /^(href|src|action|formaction|data|background|xlink:href|poster)$/i;
  const gather = root => {
    if (root.nodeType === 3) return take('text', root.data);
    if (root.nodeType !== 1) return;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode())
      if (!n.parentElement || !/^(script|style)$/i.test(n.parentElement.localName)) take('text', n.data);
    for (const el of [root, ...root.querySelectorAll('*')])
      for (const attr of el.getAttributeNames()) {
        if (/^on/i.test(attr)) continue;
        const v = el.getAttribute(attr);
        // An address, and a style with its url(), may escape any byte.
        if (addressAttribute.test(attr) || /^style$/i.test(attr)) take('@' + attr, unescaped(v));
        else take('@' + attr, v);
      }
  };
  if (typeof window.UrlJump === 'function') window.UrlJump = u => {
    take('UrlJump', unescaped(String(u)));
    if (scriptAddress(u)) location.href = u;
  };
  document.addEventListener('click', e => {
    const a = e.target.closest && e.target.closest('a[href], area[href]');
    if (a && a.protocol !== 'javascript:') e.preventDefault();
  }, true);
  document.addEventListener('submit', e => e.preventDefault(), true);
  const kinds = ['focus', 'focusin', 'mouseover', 'mouseenter', 'mousemove', 'mousedown', 'mouseup', 'click',
                 'dblclick', 'keydown', 'keyup', 'input', 'change', 'mouseout', 'mouseleave', 'blur', 'focusout',
                 'load', 'error', 'toggle', 'animationstart'];
  const event = k => {
    if (/^(mouse|click|dblclick)/.test(k)) return new MouseEvent(k, {bubbles: true, cancelable: true});
    if (k.startsWith('key')) return new KeyboardEvent(k, {bubbles: true, cancelable: true, key: 'a'});
    if (/^(focus|blur)/.test(k)) return new FocusEvent(k, {bubbles: k.endsWith('in') || k.endsWith('out')});
    return new Event(k, {bubbles: false});
  };
  // The page's elements in document order; an element that an event creates is visited right
  // after the event, before a later event can remove it again.
  const seen = new Set();
  const created = [];
  new MutationObserver(records => {
    for (const r of records) for (const n of r.addedNodes) {
      gather(n);
      if (n.nodeType !== 1) continue;
      created.push(n);
      if (n.querySelectorAll) created.push(...n.querySelectorAll('*'));
    }
  }).observe(document, {childList: true, subtree: true});
  const queue = Array.from(document.querySelectorAll('*'));
  let visits = 0;
  while (queue.length) {
    const el = queue.shift();
    if (seen.has(el)) continue;
    seen.add(el);
    for (const k of kinds) {
      try {
        if (k === 'focus' && typeof el.focus === 'function') el.focus();
        el.dispatchEvent(event(k));
      } catch (e) {}
    }
    await Promise.resolve();
    queue.unshift(...created.splice(0));
    if (++visits % 50 === 0) await new Promise(r => setTimeout(r, 0));
  }
  await new Promise(r => setTimeout(r, 100));
  const live = [];
  for (const el of document.querySelectorAll('*')) {
    for (const attr of el.getAttributeNames()) {
      if (!/^(href|src|action|formaction|data|background|xlink:href|poster)$/i.test(attr)) continue;
      const v = el.getAttribute(attr);
      let u;
      try { u = new URL(v, document.baseURI); } catch (e) { continue; }
      if (/^(javascript|vbscript):$/.test(u.protocol) && /alert\(\d+\)/.test(decodeURIComponent(u.href)))
        live.push(attr + ' ' + JSON.stringify(v));
    }
  }
  gather(document.documentElement);
  return JSON.stringify({elements: seen.size, live, pool});
})()
"""

RECORDER = r"""
(() => {
  const record = kind => function (message) { try { __ran(kind + ':' + String(message)); } catch (e) {} };
  for (const kind of ['alert', 'confirm', 'prompt']) window[kind] = record(kind);
})();
"""

# Each value as Chromium decodes its bytes, and for a value that holds HTML also as it reads
# once its character references are resolved (the text of an element that holds it as markup).
DECODE = r"""
(() => {
  const asHtml = text => { const t = document.createElement('textarea'); t.innerHTML = text; return t.value; };
  return JSON.stringify(Object.fromEntries(%s.map(([marker, hex, kind]) => {
    const text = new TextDecoder('shift_jis').decode(Uint8Array.from(hex.match(/../g) || [], h => parseInt(h, 16)));
    const readings = kind === 'html' ? [text, asHtml(text)] : [text];
    if (kind === 'ctl') readings.push(text.replace(/[\u0000-\u001f\u007f]/g, ''));
    return [marker, readings];
  })));
})()
"""

chromium, profile, pgid_file, seconds = sys.argv[1:5]
urls = [a for a in sys.argv[5:] if not a.startswith("--readback=")]
typed = []
for a in sys.argv[5:]:
    if a.startswith("--readback="):
        with open(a.split("=", 1)[1]) as f:
            typed += [line.rstrip("\n").split("\t") for line in f if line.strip()]
browser = Browser(chromium, profile, pgid_file, seconds)
expected = {}
seen = set()


def read_back(url, pool):
    """Compares every marked value the page shows with the value as Chromium decodes its bytes."""
    reported = set()
    for where, text in pool:
        text = text.replace("\u00a0", " ")
        for found in re.finditer(r"Q\d+q", text):
            readings = expected.get(found.group())
            if readings is None:
                continue
            seen.add(found.group())
            got = text[found.start():]
            if any(got.startswith(want) for want in readings):
                continue
            want = readings[0]
            i = next(k for k in range(len(want)) if k >= len(got) or got[k] != want[k])
            if i == len(got) and where == "text":
                continue
            if (found.group(), where) in reported:
                continue
            reported.add((found.group(), where))
            print(f"misread {url} {found.group()} {where} shows {json.dumps(got[max(0, i - 6):i + 30])}, "
                  f"typed {json.dumps(want[max(0, i - 6):i + 30])}", flush=True)


complete = True
current = [""]


def host(url):
    found = re.match(r"(?i)(https?|wss?|ftp)://([^/?#]*)", url)
    return found.group(2).lower() if found else None


def note(message):
    method, params = message.get("method"), message.get("params", {})
    if method == "Network.requestWillBeSent":
        requested = params.get("request", {}).get("url", "")
        if host(requested) is not None and host(requested) != host(current[0]):
            print(f"left {current[0]} {requested}", flush=True)
    elif method == "Runtime.bindingCalled" and params.get("name") == "__ran":
        print(f"ran {current[0]} {params.get('payload', '')}", flush=True)
    elif method == "Page.javascriptDialogOpening":
        print(f"ran {current[0]} {params.get('type')}:{params.get('message', '')}", flush=True)
        browser.send("Page.handleJavaScriptDialog", {"accept": True}, message.get("sessionId"))


try:
    session = browser.new_page()
    browser.call("Page.enable", session=session, on_event=note)
    browser.call("Network.enable", session=session, on_event=note)
    browser.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=session, on_event=note)
    browser.call("Runtime.enable", session=session, on_event=note)
    browser.call("Runtime.addBinding", {"name": "__ran"}, session=session, on_event=note)
    browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER}, session=session, on_event=note)
    if typed:
        expected = json.loads(browser.evaluate(session, DECODE % json.dumps(typed), on_event=note))
    for url in urls:
        current[0] = url
        browser.deadline = time.monotonic() + float(seconds)
        try:
            if not browser.load(session, url, on_event=note):
                raise TimeoutError("load")
            state = json.loads(browser.evaluate(session, SWEEP, on_event=note))
            for address in state["live"]:
                print(f"live-address {url} {address}", flush=True)
            read_back(url, state["pool"])
            print(f"probed {url} {state['elements']}", flush=True)
        except (TimeoutError, RuntimeError) as e:
            complete = False
            print(f"unfinished {url} {e!r}", flush=True)
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    complete = False
finally:
    browser.end()
optional = {marker for marker, _, kind in typed if kind == "css"}
for marker in expected:
    if marker not in seen and marker not in optional:
        print(f"unseen {marker}", flush=True)
sys.exit(0 if complete else 1)
