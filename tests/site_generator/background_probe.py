#!/usr/bin/python3
# Loads one page in a headless Chromium (driven by tests/install/chromium_pipe.py) and reports
# the background image that the browser computed for each element a CSS selector names, once
# the page and its images are in (the load event).
# Usage: background_probe.py CHROMIUM URL USER-DATA-DIR PGID-FILE SECONDS SELECTOR...
# Output lines: "background <selector> <computed background-image, or missing>".
# Exit 0 when the page loaded within the time, 1 otherwise.
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install"))
from chromium_pipe import Browser  # noqa: E402

chromium, url, profile, pgid_file, seconds = sys.argv[1:6]
selectors = sys.argv[6:]
browser = Browser(chromium, profile, pgid_file, seconds)
loaded = False
try:
    session = browser.new_page()
    browser.call("Page.enable", session=session)
    loaded = browser.load(session, url)
    if loaded:
        probe = ("%s.map(s => { const e = document.querySelector(s);"
                 " return [s, e ? getComputedStyle(e).backgroundImage : 'missing']; })" % json.dumps(selectors))
        for selector, value in browser.evaluate(session, probe):
            print(f"background {selector} {value}")
    else:
        print("the page did not finish loading in time", file=sys.stderr)
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    loaded = False
finally:
    browser.end()
sys.exit(0 if loaded else 1)
