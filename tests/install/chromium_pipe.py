# A headless Chromium driven over its debugging pipe (file descriptors 3 and 4, messages ended by
# a NUL byte), so no port is opened and no other tool is needed. The browser runs in a process
# group of its own, whose id goes into a file so that the caller can end it even if the script
# that started it is killed; every run's home, temporary and crash folders lie in its profile
# folder. Used by browser_load.py, hostile_probe.py and sjis_decoders.py.
import fcntl
import json
import os
import select
import signal
import subprocess
import sys
import time


def _high(fd):
    # Both ends of both pipes well above 4, so that moving them onto 3 and 4 in the child cannot
    # overwrite one another.
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    def __init__(self, chromium, profile, pgid_file, seconds):
        self.profile = profile
        self.pgid_file = pgid_file
        self.deadline = time.monotonic() + float(seconds)
        self.pending = b""
        self.next_id = 0
        self.events = []
        cmd_r, self.cmd_w = (_high(fd) for fd in os.pipe())
        self.ev_r, ev_w = (_high(fd) for fd in os.pipe())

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
        home = {"HOME": profile, "XDG_CONFIG_HOME": profile + "/config", "XDG_CACHE_HOME": profile + "/cache",
                "TMPDIR": profile}
        self.process = subprocess.Popen(args, preexec_fn=child_pipes, close_fds=False, start_new_session=True,
                                        env=dict(os.environ, **home),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(profile.rstrip("/") + ".log", "wb"))
        with open(pgid_file, "w") as f:
            f.write(str(self.process.pid))
        os.close(cmd_r)
        os.close(ev_w)
        # Ended from outside (the caller's time bound), the browser is still ended.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.cmd_w, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self):
        """The next message of the browser, or None when the time is up or the browser is gone."""
        while b"\0" not in self.pending:
            left = self.deadline - time.monotonic()
            if left <= 0 or not select.select([self.ev_r], [], [], left)[0]:
                return None
            chunk = os.read(self.ev_r, 1 << 16)
            if not chunk:
                return None
            self.pending += chunk
        raw, self.pending = self.pending.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=None, on_event=None):
        """The result of one command; the events that come meanwhile go to on_event, or are kept."""
        wanted = self.send(method, params, session)
        while True:
            message = self.receive()
            if message is None:
                raise TimeoutError(method)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if on_event:
                on_event(message)
            else:
                self.events.append(message)

    def new_page(self):
        """A new blank page, attached: its session id."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        return self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def load(self, session, url, on_event=None):
        """Navigates the page (its Page domain enabled) and waits for its load event: whether it
        came in time. Every other message goes to on_event, or is kept."""
        self.call("Page.navigate", {"url": url}, session=session, on_event=on_event)
        kept = [m for m in self.events if m.get("method") == "Page.loadEventFired"]
        if kept:
            self.events.remove(kept[0])
            return True
        while True:
            message = self.receive()
            if message is None:
                return False
            if message.get("method") == "Page.loadEventFired":
                return True
            if on_event:
                on_event(message)
            else:
                self.events.append(message)

    def evaluate(self, session, expression, on_event=None):
        """The value of an expression (a promise is awaited) evaluated in the page."""
        found = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True, "returnByValue": True},
                          session=session, on_event=on_event)
        if "exceptionDetails" in found:
            raise RuntimeError(found["exceptionDetails"].get("text", "exception"))
        return found["result"]["value"]

    def _helpers(self):
        """The browser's crash handlers: they leave its process group and session, but their
        command lines name their database in this run's profile folder."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if b"--database=" + self.profile.encode() in f.read():
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def _group_left(self):
        try:
            os.killpg(self.process.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def end(self):
        """Closes the browser, then ends whatever of its group outlives it (renderers, zygotes)."""
        try:
            self.call("Browser.close")
        except (TimeoutError, RuntimeError, OSError):
            pass
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        # The crash handlers end on their own once the browser is gone; whatever is left after a
        # second is ended here.
        end = time.monotonic() + 1
        while (self._group_left() or self._helpers()) and time.monotonic() < end:
            time.sleep(0.05)
        for pid in self._helpers():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # Ended: the caller has no group left to end.
        os.remove(self.pgid_file)
