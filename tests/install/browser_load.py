#!/usr/bin/python3
# Loads one page in a headless Chromium and reports every request the browser made for it, as
# the browser saw it: the request's kind (Document, Stylesheet, Image, Script, ...), its URL and
# its HTTP status, or the network error of a request that failed. After the load it reports the
# charset the browser decoded the page with and every image of the page that did not load.
# The browser is driven over its debugging pipe (chromium_pipe.py); it runs in a process group
# of its own, whose id goes into PGID-FILE so that the caller can end it even if this script is
# killed.
# Usage: browser_load.py CHROMIUM URL USER-DATA-DIR PGID-FILE SECONDS
# Output lines: "request <kind> <status or error> <url>", "charset <name>", "broken-image <url>",
# "stylesheets <count>". The browser's own messages go to USER-DATA-DIR.log. Exit 0 when the page loaded within the time, 1 otherwise.
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

chromium, url, profile, pgid_file, seconds = sys.argv[1:6]
browser = Browser(chromium, profile, pgid_file, seconds)
events = browser.events
call = browser.call
receive = browser.receive

loaded = False
try:
    session = browser.new_page()
    call("Network.enable", session=session)
    call("Network.setCacheDisabled", {"cacheDisabled": True}, session=session)
    call("Page.enable", session=session)
    call("Page.navigate", {"url": url}, session=session)

    requests = {}  # request id -> [kind, url, outcome]
    open_requests = set()

    def note(message):
        global loaded
        method, p = message.get("method"), message.get("params", {})
        if method == "Network.requestWillBeSent":
            requests[p["requestId"]] = [p.get("type", "Other"), p["request"]["url"], "none"]
            open_requests.add(p["requestId"])
        elif method == "Network.responseReceived" and p["requestId"] in requests:
            requests[p["requestId"]][2] = str(p["response"]["status"])
        elif method == "Network.loadingFailed" and p["requestId"] in requests:
            requests[p["requestId"]][2] = "failed:" + p.get("errorText", "?").replace(" ", "_")
            open_requests.discard(p["requestId"])
        elif method == "Network.loadingFinished":
            open_requests.discard(p["requestId"])
        elif method == "Page.loadEventFired":
            loaded = True

    for message in events:
        note(message)
    events.clear()
    # The load event comes once every stylesheet and image of the page is in; requests still
    # open then (a late script's) get the rest of the time.
    while not loaded or open_requests:
        message = receive()
        if message is None:
            break
        note(message)
    for kind, address, outcome in requests.values():
        print(f"request {kind} {outcome} {address}")

    if loaded:
        probe = ("JSON.stringify({charset: document.characterSet, sheets: document.styleSheets.length,"
                 " broken: Array.from(document.images).filter(i => !(i.complete && i.naturalWidth > 0))"
                 ".map(i => i.currentSrc || i.src)})")
        found = call("Runtime.evaluate", {"expression": probe, "returnByValue": True}, session=session)
        state = json.loads(found["result"]["value"])
        print(f"charset {state['charset']}")
        print(f"stylesheets {state['sheets']}")
        for address in state["broken"]:
            print(f"broken-image {address}")
    else:
        print("the page did not finish loading in time", file=sys.stderr)
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    loaded = False
finally:
    browser.end()
sys.exit(0 if loaded else 1)
