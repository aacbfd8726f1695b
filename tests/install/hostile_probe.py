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
# Usage: hostile_probe.py CHROMIUM USER-DATA-DIR PGID-FILE SECONDS-PER-PAGE URL...
# Output lines: "probed <url> <elements>", "ran <url> <kind>:<message>", "live-address <url>
# <attribute> <value>", "unfinished <url> <reason>". Exit 0 when every page was probed, 1 otherwise.
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

SWEEP = r"""
(async () => {
  const scriptAddress = u => /^(javascript|vbscript):/i.test(String(u).replace(/[\u0000-\u0020]/g, ''));
  if (typeof window.UrlJump === 'function') window.UrlJump = u => { if (scriptAddress(u)) location.href = u; };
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
    for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) {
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
  return JSON.stringify({elements: seen.size, live});
})()
"""

RECORDER = r"""
(() => {
  const record = kind => function (message) { try { __ran(kind + ':' + String(message)); } catch (e) {} };
  for (const kind of ['alert', 'confirm', 'prompt']) window[kind] = record(kind);
})();
"""

chromium, profile, pgid_file, seconds = sys.argv[1:5]
urls = sys.argv[5:]
browser = Browser(chromium, profile, pgid_file, seconds)
complete = True
current = [""]
loaded = [False]


def note(message):
    method, params = message.get("method"), message.get("params", {})
    if method == "Runtime.bindingCalled" and params.get("name") == "__ran":
        print(f"ran {current[0]} {params.get('payload', '')}", flush=True)
    elif method == "Page.javascriptDialogOpening":
        print(f"ran {current[0]} {params.get('type')}:{params.get('message', '')}", flush=True)
        browser.send("Page.handleJavaScriptDialog", {"accept": True}, message.get("sessionId"))
    elif method == "Page.loadEventFired":
        loaded[0] = True


try:
    target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    browser.call("Page.enable", session=session, on_event=note)
    browser.call("Network.enable", session=session, on_event=note)
    browser.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=session, on_event=note)
    browser.call("Runtime.enable", session=session, on_event=note)
    browser.call("Runtime.addBinding", {"name": "__ran"}, session=session, on_event=note)
    browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER}, session=session, on_event=note)
    for url in urls:
        current[0], loaded[0] = url, False
        browser.deadline = time.monotonic() + float(seconds)
        try:
            browser.call("Page.navigate", {"url": url}, session=session, on_event=note)
            while not loaded[0]:
                message = browser.receive()
                if message is None:
                    raise TimeoutError("load")
                note(message)
            found = browser.call("Runtime.evaluate", {"expression": SWEEP, "awaitPromise": True,
                                                      "returnByValue": True}, session=session, on_event=note)
            if "exceptionDetails" in found:
                raise RuntimeError(found["exceptionDetails"].get("text", "exception"))
            state = json.loads(found["result"]["value"])
            for address in state["live"]:
                print(f"live-address {url} {address}", flush=True)
            print(f"probed {url} {state['elements']}", flush=True)
        except (TimeoutError, RuntimeError) as e:
            complete = False
            print(f"unfinished {url} {e!r}", flush=True)
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    complete = False
finally:
    browser.end()
sys.exit(0 if complete else 1)
