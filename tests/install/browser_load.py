#!/usr/bin/python3
# Loads one page in a headless Chromium and reports every request the browser made for it, as
# the browser saw it: the request's kind (Document, Stylesheet, Image, Script, ...), its URL and
# its HTTP status, or the network error of a request that failed. After the load it reports the
# charset the browser decoded the page with and every image of the page that did not load.
# The browser is driven over its debugging pipe (file descriptors 3 and 4, messages ended by a
# NUL byte), so no port is opened and no other tool is needed. It runs in a process group of its
# own, whose id goes into PGID-FILE so that the caller can end it even if this script is killed.
# Usage: browser_load.py CHROMIUM URL USER-DATA-DIR PGID-FILE SECONDS
# Output lines: "request <kind> <status or error> <url>", "charset <name>", "broken-image <url>",
# "stylesheets <count>". The browser's own messages go to USER-DATA-DIR.log. Exit 0 when the page loaded within the time, 1 otherwise.
import fcntl
import json
import os
import select
import signal
import subprocess
import sys
import time

chromium, url, profile, pgid_file, seconds = sys.argv[1:6]
deadline = time.monotonic() + float(seconds)

# Both ends of both pipes well above 4, so that moving them onto 3 and 4 in the child cannot
# overwrite one another.
def high(fd):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved

cmd_r, cmd_w = (high(fd) for fd in os.pipe())
ev_r, ev_w = (high(fd) for fd in os.pipe())

def child_pipes():
    os.dup2(cmd_r, 3)
    os.dup2(ev_w, 4)

args = [chromium, "--headless", "--remote-debugging-pipe", "--user-data-dir=" + profile,
        "--no-first-run", "--no-default-browser-check", "--no-proxy-server", "--disable-gpu",
        "--disable-extensions", "--disable-background-networking", "--disable-dev-shm-usage",
        "--disable-breakpad"]
# Chromium's sandbox refuses to start as root; as any other user it stays on.
if os.geteuid() == 0:
    args.append("--no-sandbox")
# Its home, its temporary folders (the profile's lock socket among them) and its crash reports go
# into the profile folder too: nothing of the run lands in the user's own folders.
home = {"HOME": profile, "XDG_CONFIG_HOME": profile + "/config", "XDG_CACHE_HOME": profile + "/cache",
        "TMPDIR": profile}
browser = subprocess.Popen(args, preexec_fn=child_pipes, close_fds=False, start_new_session=True,
                           env=dict(os.environ, **home),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=open(profile.rstrip("/") + ".log", "wb"))
with open(pgid_file, "w") as f:
    f.write(str(browser.pid))
os.close(cmd_r)
os.close(ev_w)

# Ended from outside (the caller's time bound), the browser is still ended.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
pending = b""
next_id = 0
events = []


def send(method, params=None, session=None):
    global next_id
    next_id += 1
    message = {"id": next_id, "method": method, "params": params or {}}
    if session:
        message["sessionId"] = session
    os.write(cmd_w, json.dumps(message).encode() + b"\0")
    return next_id


def receive():
    """The next message of the browser, or None when the time is up or the browser is gone."""
    global pending
    while b"\0" not in pending:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([ev_r], [], [], left)[0]:
            return None
        chunk = os.read(ev_r, 1 << 16)
        if not chunk:
            return None
        pending += chunk
    raw, pending = pending.split(b"\0", 1)
    return json.loads(raw)


def call(method, params=None, session=None):
    wanted = send(method, params, session)
    while True:
        message = receive()
        if message is None:
            raise TimeoutError(method)
        if message.get("id") == wanted:
            if "error" in message:
                raise RuntimeError(f"{method}: {message['error']}")
            return message.get("result", {})
        events.append(message)


def helpers():
    """The browser's crash handlers: they leave its process group and session, but their command
    lines name their database in this run's profile folder."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if b"--database=" + profile.encode() in f.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def group_left():
    try:
        os.killpg(browser.pid, 0)
        return True
    except ProcessLookupError:
        return False


def end_browser():
    # The browser first, then whatever of its group outlives it (renderers, zygotes).
    try:
        os.killpg(browser.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        browser.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(browser.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    browser.wait()
    # The crash handlers end on their own once the browser is gone; whatever is left after a
    # second is ended here.
    end = time.monotonic() + 1
    while (group_left() or helpers()) and time.monotonic() < end:
        time.sleep(0.05)
    for pid in helpers():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


loaded = False
try:
    target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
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
    try:
        call("Browser.close")
    except (TimeoutError, RuntimeError, OSError):
        pass
except (TimeoutError, RuntimeError, OSError) as e:
    print(f"browser: {e!r}", file=sys.stderr)
    loaded = False
finally:
    end_browser()
    # Ended: the caller has no group left to end.
    os.remove(pgid_file)
sys.exit(0 if loaded else 1)
