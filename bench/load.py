#!/usr/bin/python3
"""Load on one site of a scratch installation (bench/load.sh runs it after the register figure).

LOAD_ROUNDS rounds (default 20); in each round these runs are held at a gate, then all start at
once:
  - Quenlo logins to the site dm, each with its own member id, into one login log;
  - Lantrel renders of dm's product list (must equal the page rendered alone) and of the thread
    that the reposts below grow (must equal the page of one of the states the thread went
    through in the round);
  - Ombrane: CM_50 on site records of dm's site register (each record takes the round's colour
    pattern), UpSite18 from ns0012, which reposts into the thread Board of the linked site
    ls0002 (each with its own title), and CM_GEN of new sites, each site by two runs at once;
  - Tressik relays (TRANS) to the test SMTP server on loopback, each with its own subject.
Then it counts login records, register records, articles, site-list lines, messages at the
server and send-log records lost or duplicated, pages that were not whole, and runs that gave
up, with the wall time. Figures only: nothing is asserted.

LOAD_LOGINS, LOAD_RENDERS, LOAD_RECORDS, LOAD_REPOSTS, LOAD_SITES and LOAD_RELAYS set the runs
of each kind in a round; LOAD_TIMEOUT the seconds after which a run counts as hung and is ended;
LOAD_LOG=1 switches the programs' trace logs on (they then also contend for their log files).
Usage: load.py <build folder>
"""
import collections
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OK = b"OK(PGM)"
BUSY = "Ｂｕｓｙ".encode("cp932")


def number(name, default):
    return int(os.environ.get(name, default))


ROUNDS = number("LOAD_ROUNDS", 20)
LOGINS = number("LOAD_LOGINS", 24)
RENDERS = number("LOAD_RENDERS", 8)
RECORDS = number("LOAD_RECORDS", 8)
REPOSTS = number("LOAD_REPOSTS", 4)
SITES = number("LOAD_SITES", 2)
RELAYS = number("LOAD_RELAYS", 4)
LIMIT = number("LOAD_TIMEOUT", 120)
TRACE = number("LOAD_LOG", 0)

# The programs' real waits, no injected faults.
ENV = {k: v for k, v in os.environ.items() if k not in ("SUITE_TIME_SCALE", "SUITE_FAIL_AT")}


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def lines(path):
    data = read(path) or b""
    return [line for line in data.split(b"\r\n") if line]


def field(line, n):
    parts = line.split(b"\t")
    return parts[n - 1] if len(parts) >= n else b""


def first_line(path):
    data = read(path)
    return data.split(b"\r\n", 1)[0] if data else b""


def last_text(path):
    """The last line of an answer, for the tally of runs that gave up."""
    data = read(path)
    if data is None:
        return "(no answer)"
    rows = [row for row in data.split(b"\r\n") if row]
    return rows[-1].decode("cp932", "replace") if rows else "(empty answer)"


class Load:
    def __init__(self, build):
        self.build = build
        self.scratch = tempfile.mkdtemp(prefix="bench-load-", dir="/tmp")
        self.root = os.path.join(self.scratch, "root")
        self.vk = os.path.join(self.root, "Home", "vk")
        self.tmp = os.path.join(self.root, "tmp")
        self.data = os.path.join(self.root, "User", "dm", "Data")
        self.link = os.path.join(self.root, "User", "ls0002")
        self.board = os.path.join(self.link, "Data", "Board.dat")
        self.running = []
        self.sink = None
        self.sinks = []
        self.sink_start = 0.0
        self.runs = collections.Counter()
        self.gave_up = collections.Counter()
        self.hung = collections.Counter()
        self.messages = collections.Counter()
        self.faults = []
        self.torn = []

    # ---- processes

    def start_sink(self):
        self.stop_sink()
        out = os.path.join(self.scratch, "sink%d" % (len(self.sinks) + 1))
        os.mkdir(out)
        self.sinks.append(out)
        self.sink = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "tests", "mail_sender", "smtp_server.py"),
             "--out", out], stdout=subprocess.PIPE, env=ENV)
        ports = self.sink.stdout.readline().split()
        if len(ports) < 2:
            raise RuntimeError("the SMTP server did not start")
        self.sink_start = time.monotonic()
        # The server lives at most ten minutes; a long load starts a new one in time.
        setup = self.setup_text + b"SMTP_HOST\t127.0.0.1\r\nSMTP_PORT\t%s\r\nSMTP_TIMEOUT\t10\r\n" % ports[1]
        write(os.path.join(self.vk, "SetupX.dat"), setup)

    def stop_sink(self):
        if self.sink is not None:
            self.sink.terminate()
            try:
                self.sink.wait(10)
            except subprocess.TimeoutExpired:
                self.sink.kill()
                self.sink.wait()
            self.sink = None

    def run(self, args, cwd=None):
        subprocess.run(args, cwd=cwd, env=ENV, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=LIMIT, check=False)

    def round_of(self, jobs):
        """Starts every job held at a gate, opens the gate, waits for all with a bound; returns
        the wall time of the round. The gate is a pipe: each run starts as a shell that reads
        it until the parent closes it and then becomes the program (same process)."""
        gate_read, gate_write = os.pipe()
        hold = "read _ <&%d; exec %d<&-; exec \"$@\"" % (gate_read, gate_read)
        started = []
        try:
            for kind, cwd, args in jobs:
                p = subprocess.Popen(["/bin/sh", "-c", hold, "sh"] + args, cwd=cwd, env=ENV,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(gate_read,))
                self.running.append(p)
                started.append((kind, p))
        finally:
            os.close(gate_write)
            os.close(gate_read)
        t0 = time.monotonic()
        deadline = t0 + LIMIT
        for kind, p in started:
            self.runs[kind] += 1
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                self.hung[kind] += 1
            self.running.remove(p)
        return time.monotonic() - t0

    def cleanup(self):
        for p in self.running:
            p.kill()
            p.wait()
        self.running = []
        self.stop_sink()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # ---- the installation

    def record_key(self, k):
        return "ns01%02d" % k

    def gen_key(self, r, s):
        return "ns2%03d%d" % (r, s)

    def lantrel(self, site, form, out, data_file):
        if site == "dm":
            return ["./Lantrel", "/cgi/front", "dm", "", form, "tmp/" + out, data_file, form,
                    "", "", "", "", "0", "", "-0", "-0", "", "", ""]
        return ["./Lantrel", "/vk/Ulvard.exe", site, "Data", form, "tmp/" + out, data_file, form,
                "", "", "-1", "", "0", "880", "-0", "-0", "KEY=", "", ""]

    def render_thread(self, data_file):
        self.run(self.lantrel("ls0002", "Kokuchi", "State.htm", data_file), cwd=self.vk)
        return read(os.path.join(self.tmp, "State.htm"))

    def install(self):
        log = os.path.join(self.scratch, "install.log")
        with open(log, "wb") as out:
            if subprocess.run(["cmake", "--install", self.build, "--prefix", self.root],
                              stdout=out, stderr=out).returncode != 0:
                sys.stdout.write(read(log).decode("utf-8", "replace"))
                raise RuntimeError("the install step failed")
        self.setup_text = read(os.path.join(self.vk, "SetupX.dat"))
        # The installed model site holds no site: the tests' site ns0012 is added first.
        subprocess.run(["bash", os.path.join(HERE, "tests", "fixtures", "site_ns0012", "add.sh"), self.root],
                       check=True)
        if TRACE:
            write(os.path.join(self.root, "Log", "Log.Out"), b"")
        self.start_sink()
        # Two members for the relays; the records that CM_50 changes and one for each site that
        # a CM_GEN creates, all copies of ns0012's with their own site user.
        with open(os.path.join(self.data, "Members.dat"), "ab") as f:
            f.write(b"0101\tyamada\tpw-yamada\tyamada@example.jp\ton\t3\t\t2026/01/01\t\t1\t\r\n"
                    b"0102\tsuzuki\tpw-suzuki\tsuzuki@example.jp\ton\t3\t\t2026/01/01\t\t1\t\r\n")
        register = os.path.join(self.data, "MkSite.dat")
        model = [line for line in lines(register) if field(line, 1) == b"ns0012"][0]
        keys = [self.record_key(k) for k in range(1, RECORDS + 1)]
        keys += [self.gen_key(r, s) for r in range(1, ROUNDS + 1) for s in range(1, SITES + 1)]
        with open(register, "ab") as f:
            for key in keys:
                f.write(model.replace(b"ns0012", key.encode()) + b"\r\n")
        self.colours = [field(line, 3) for line in lines(os.path.join(self.data, "Haishoku.dat"))]
        # ns0012 reposts into the thread Board of ls0002, whose list Lantrel renders with dm's
        # notice form.
        ombrane = os.path.join(self.vk, "Ombrane")
        self.run([ombrane, self.tmp + "/Gen.sys", self.tmp + "/FOut.sys", "dm", "CM_GEN", "ns0012",
                  "127.0.0.1"])
        os.makedirs(os.path.join(self.link, "Data"))
        os.makedirs(os.path.join(self.link, "Entry"))
        shutil.copy(os.path.join(self.root, "User", "dm", "Entry", "Kokuchi.ext"),
                    os.path.join(self.link, "Entry"))
        write(os.path.join(self.link, "Data", "Members.dat"),
              b"0001\tpostman\tpw-link\tm@example.jp\t\t5\r\n")
        write(os.path.join(self.link, "Data", "TopMenu.dat"),
              "01\t近況\twhatsnew\t\t\t\t\t9\t\r\n".encode("cp932"))
        write(os.path.join(self.root, "User", "ns0012", "Data", "Renkei.dat"),
              b"2\t\tls0002\tpostman\tpw-link\ton\twhatsnew\tBoard\t\t\t\t\t\t\t\r\n")
        write(self.tmp + "/Seed.prm", b"04\tseed\r\n07\tthe first article\r\n")
        self.run([ombrane, self.tmp + "/Seed.sys", self.tmp + "/Seed.prm", "ns0012", "UpSite18",
                  "ns0012", "127.0.0.1"])
        if not lines(self.board):
            raise RuntimeError("the first repost wrote no thread")
        self.run(self.lantrel("dm", "Shohin", "ListRef.htm", "Shohin.dat"), cwd=self.vk)
        self.list_page = read(os.path.join(self.tmp, "ListRef.htm"))
        if not self.list_page:
            raise RuntimeError("Lantrel rendered no product list")
        # A state of the thread is rendered from a copy: the copy's page must be the thread's own.
        shutil.copy(self.board, os.path.join(self.link, "Data", "Snap.dat"))
        if self.render_thread("Board.dat") != self.render_thread("Snap.dat"):
            raise RuntimeError("a copy of the thread renders another page")

    # ---- one round

    def jobs(self, r):
        tmp, vk = self.tmp, self.vk
        pattern = (r - 1) % 8 + 1
        jobs = []
        stamp = time.strftime("%Y/%m/%d %H:%M:%S").encode()
        for i in range(1, max(LOGINS, RENDERS, RECORDS, REPOSTS, SITES, RELAYS) + 1):
            if i <= LOGINS:
                write("%s/Q%d_%d.prm" % (tmp, r, i),
                      b"1\tr%dq%d\r\n3\tmember\r\n14\t127.0.0.1\r\n15\t%s\r\n16\tload\r\n" % (r, i, stamp))
                jobs.append(("quenlo", None, [vk + "/Quenlo", "%s/Q%d_%d.sys" % (tmp, r, i),
                                              "%s/Q%d_%d.prm" % (tmp, r, i), "dm"]))
            if i <= RENDERS:
                out = "L%d_%d.htm" % (r, i)
                args = (self.lantrel("dm", "Shohin", out, "Shohin.dat") if i % 2 else
                        self.lantrel("ls0002", "Kokuchi", out, "Board.dat"))
                jobs.append(("lantrel", vk, args))
            if i <= RECORDS:
                write("%s/C%d_%d.prm" % (tmp, r, i), b"")
                jobs.append(("cm50", None, [vk + "/Ombrane", "%s/C%d_%d.sys" % (tmp, r, i),
                                            "%s/C%d_%d.prm" % (tmp, r, i), "dm", "CM_50",
                                            self.record_key(i), str(pattern)]))
            if i <= REPOSTS:
                write("%s/O%d_%d.prm" % (tmp, r, i), b"04\tr%do%d\r\n07\tload article\r\n" % (r, i))
                jobs.append(("repost", None, [vk + "/Ombrane", "%s/O%d_%d.sys" % (tmp, r, i),
                                              "%s/O%d_%d.prm" % (tmp, r, i), "ns0012", "UpSite18",
                                              "ns0012", "127.0.0.1"]))
            if i <= SITES:
                for twice in "ab":
                    jobs.append(("cmgen", None, [vk + "/Ombrane", "%s/G%d_%d%s.sys" % (tmp, r, i, twice),
                                                 tmp + "/FOut.sys", "dm", "CM_GEN",
                                                 self.gen_key(r, i), "127.0.0.1"]))
            if i <= RELAYS:
                write("%s/T%d_%d.prm" % (tmp, r, i), b"5\tR0001\r\n7\tr%dt%d\r\n8\tload body\r\n" % (r, i))
                jobs.append(("tressik", None, [vk + "/Tressik", "%s/T%d_%d.sys" % (tmp, r, i),
                                               "%s/T%d_%d.prm" % (tmp, r, i), "dm", "TRANS",
                                               "yamada", "pw-yamada", "suzuki"]))
        return jobs

    def give_up(self, kind, text):
        self.gave_up[kind] += 1
        self.messages["%s: %s" % (kind, text)] += 1

    def check_round(self, r, before):
        tmp = self.tmp
        for i in range(1, LOGINS + 1):
            answer = read("%s/Q%d_%d.sys" % (tmp, r, i))
            if answer:
                self.give_up("quenlo", last_text("%s/Q%d_%d.sys" % (tmp, r, i)))
        for kind, letter, count, suffixes in (("cm50", "C", RECORDS, [""]), ("repost", "O", REPOSTS, [""]),
                                              ("cmgen", "G", SITES, ["a", "b"])):
            for i in range(1, count + 1):
                for s in suffixes:
                    path = "%s/%s%d_%d%s.sys" % (tmp, letter, r, i, s)
                    if first_line(path) != OK:
                        self.give_up(kind, last_text(path))
        for i in range(1, RELAYS + 1):
            path = "%s/T%d_%d.sys" % (tmp, r, i)
            if first_line(path) != OK:
                self.give_up("tressik", last_text(path))

        # Site records: a record whose CM_50 answered OK shows the round's colour, and every
        # record is there once.
        want = self.colours[(r - 1) % 8]
        register = lines(os.path.join(self.data, "MkSite.dat"))
        by_key = collections.defaultdict(list)
        for line in register:
            by_key[field(line, 1)].append(line)
        for i in range(1, RECORDS + 1):
            key = self.record_key(i).encode()
            found = by_key.get(key, [])
            if len(found) != 1:
                self.record_faults += 1
                self.faults.append("round %d: the record %s is in dm's site register %d times"
                                   % (r, key.decode(), len(found)))
            if first_line("%s/C%d_%d.sys" % (tmp, r, i)) != OK or not found:
                continue
            got = field(found[0], 30)
            if got != want:
                self.colours_lost += 1
                self.faults.append("round %d: %s shows colour %s after its CM_50 set %s"
                                   % (r, key.decode(), got.decode(), want.decode()))

        # Pages: the product list equals its reference; a thread page equals the page of one of
        # the states the thread went through in the round (its last k lines, newest first).
        thread = lines(self.board)
        states = set()
        snap = os.path.join(self.link, "Data", "Snap.dat")
        for k in range(before, len(thread) + 1):
            write(snap, b"".join(line + b"\r\n" for line in thread[len(thread) - k:]))
            page = self.render_thread("Snap.dat")
            states.add(hashlib.sha1(page or b"").hexdigest())
        for i in range(1, RENDERS + 1):
            out = "%s/L%d_%d.htm" % (tmp, r, i)
            page = read(out) or b""
            if BUSY in page:
                text = next(line for line in page.split(b"\r") if BUSY in line)
                self.give_up("lantrel", text.strip().decode("cp932", "replace"))
            elif (page != self.list_page if i % 2 else
                  hashlib.sha1(page).hexdigest() not in states):
                self.torn.append((r, i, page))
            if os.path.exists(out):
                os.remove(out)

    def main(self):
        self.record_faults = 0
        self.colours_lost = 0
        self.install()
        slowest = 0.0
        total = 0
        start = time.monotonic()
        for r in range(1, ROUNDS + 1):
            if time.monotonic() - self.sink_start > 480:
                self.start_sink()
            before = len(lines(self.board))
            jobs = self.jobs(r)
            total += len(jobs)
            slowest = max(slowest, self.round_of(jobs))
            self.check_round(r, before)
        wall = time.monotonic() - start
        self.report(total, wall, slowest)

    # ---- the figures

    def report(self, total, wall, slowest):
        tmp = self.tmp

        def count(values, wanted):
            """lost (wanted but absent) and duplicated (extra copies) among values."""
            c = collections.Counter(values)
            return (sum(1 for w in wanted if c[w] == 0), sum(c[w] - 1 for w in wanted if c[w] > 1))

        def ok(path):
            return first_line(path) == OK

        logins = [b"r%dq%d" % (r, i) for r in range(1, ROUNDS + 1) for i in range(1, LOGINS + 1)
                  if not read("%s/Q%d_%d.sys" % (tmp, r, i))]
        login_lost, login_dup = count([field(l, 2) for l in lines(os.path.join(self.data, "LoginR.dat"))], logins)

        thread = lines(self.board)
        titles = [b"r%do%d" % (r, i) for r in range(1, ROUNDS + 1) for i in range(1, REPOSTS + 1)
                  if ok("%s/O%d_%d.sys" % (tmp, r, i))]
        article_lost, article_dup = count([field(l, 2) for l in thread], titles)
        numbers_twice = len(thread) - len(set(field(l, 1) for l in thread))

        sites = [self.gen_key(r, s).encode() for r in range(1, ROUNDS + 1) for s in range(1, SITES + 1)
                 if ok("%s/G%d_%da.sys" % (tmp, r, s)) or ok("%s/G%d_%db.sys" % (tmp, r, s))]
        site_lost, site_dup = count([field(l, 1) for l in lines(os.path.join(self.data, "NsMember.dat"))], sites)

        subjects = [b"r%dt%d" % (r, i) for r in range(1, ROUNDS + 1) for i in range(1, RELAYS + 1)
                    if ok("%s/T%d_%d.sys" % (tmp, r, i))]
        received = []
        for out in self.sinks:
            for name in sorted(os.listdir(out)):
                if name.endswith(".txt"):
                    for line in (read(os.path.join(out, name)) or b"").split(b"\n"):
                        if line.startswith(b"Subject: "):
                            received.append(line[len(b"Subject: "):].strip())
                            break
        mail_lost, mail_dup = count(received, subjects)
        log_lost, log_dup = count([field(l, 5) for l in lines(os.path.join(self.data, "S_Rireki.dat"))], subjects)

        def gave(kind):
            text = "%d gave up" % self.gave_up[kind]
            return text + (", %d hung" % self.hung[kind] if self.hung[kind] else "")

        per_round = LOGINS + RENDERS + RECORDS + REPOSTS + 2 * SITES + RELAYS
        print("load: site, %d rounds of %d runs at once (%d Quenlo, %d Lantrel, %d CM_50 + %d UpSite18 + "
              "%d CM_GEN Ombrane, %d Tressik): %d runs in %.1f s, slowest round %.1f s "
              "(goal: nothing lost, duplicated or torn, 0 gave up)"
              % (ROUNDS, per_round, LOGINS, RENDERS, RECORDS, REPOSTS, 2 * SITES, RELAYS, total, wall, slowest))
        print("load:   Quenlo logins: %d runs, %d login records lost, %d duplicated, %s"
              % (self.runs["quenlo"], login_lost, login_dup, gave("quenlo")))
        print("load:   Lantrel pages: %d runs, %d not a whole page, %s"
              % (self.runs["lantrel"], len(self.torn), gave("lantrel")))
        print("load:   Ombrane CM_50 on site records: %d runs, %d changes lost, %d records missing or "
              "duplicated, %s" % (self.runs["cm50"], self.colours_lost, self.record_faults, gave("cm50")))
        print("load:   Ombrane UpSite18 reposts: %d runs, %d articles lost, %d duplicated, %d numbers "
              "drawn twice, %s" % (self.runs["repost"], article_lost, article_dup, numbers_twice, gave("repost")))
        print("load:   Ombrane CM_GEN: %d runs on %d sites, %d sites missing from the site list, %d listed "
              "twice, %s" % (self.runs["cmgen"], ROUNDS * SITES, site_lost, site_dup, gave("cmgen")))
        print("load:   Tressik relays: %d runs, %d messages lost at the server, %d duplicated; send log %d "
              "records lost, %d duplicated; %s"
              % (self.runs["tressik"], mail_lost, mail_dup, log_lost, log_dup, gave("tressik")))
        if self.messages:
            print("load:   gave up with:")
            for text, n in self.messages.most_common(10):
                print("load:     %4d x %s" % (n, text.replace(self.root, "<root>")))
        for text in self.faults[:10]:
            print("load:   fault: " + text)
        for r, i, page in self.torn[:5]:
            print("load:   not a whole page: round %d, render %d, %d bytes, ending %r"
                  % (r, i, len(page), page[-60:].decode("cp932", "replace")))


def main():
    load = Load(os.path.abspath(sys.argv[1]))
    # Ended from outside: clean up as on every other path.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(1))
    try:
        load.main()
    finally:
        load.cleanup()


if __name__ == "__main__":
    main()
