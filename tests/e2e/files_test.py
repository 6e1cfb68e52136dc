#!/usr/bin/env python3
"""Demos through the built game, as files it reads and writes: a long demo timed or played and
stopped by a signal, Ctrl+Q or the close box, in bounded memory; --record refusing what is not a
regular file. Run with one case name; see CASES at the end."""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

HEADER = b"KIUVDEMO\x01\x00\x03" + b"1.0" + b"\x64"
TICK = b"\x00" + struct.pack("<f", 41234.5)
STOP_SECONDS = 0.1  # a stopped replay ends within this
TIMED = re.compile(r"timedemo: (\d+) ticks in ([0-9.]+) s \((\d+) ticks/s, ([0-9.]+) \u00b5s a tick\)"
                   r"(, cut short)?\n")


def write_demo(path, megabytes=None, ticks=None):
    with open(path, "wb") as f:
        f.write(HEADER)
        if ticks is not None:
            f.write(TICK * ticks)
            return
        chunk = TICK * ((1 << 20) // len(TICK))  # about a megabyte
        for _ in range(megabytes):
            f.write(chunk)


class Replay:
    """The game replaying a demo, its stdout and stderr in files, its end waited for closely."""

    def __init__(self, s, option, demo):
        self.out_path = os.path.join(s.root, "replay.out")
        self.err_path = os.path.join(s.root, "replay.err")
        env = dict(s.x.env, SDL_AUDIODRIVER="dummy")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([os.path.join(s.folder, "kiuvola2004"), option, demo],
                                         env=env, cwd=s.root, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err)
        self.status = None
        self.rss_kb = None

    def wait(self, timeout):
        """The exit status, or None while it runs after timeout seconds; polled every ms."""
        deadline = time.monotonic() + timeout
        while self.status is None:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                self.rss_kb = usage.ru_maxrss
                self.proc.returncode = self.status
                break
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.001)
        return self.status

    def find_window(self, x, timeout=20):
        """The replay's window, once it shows (its title is not Latin-1: found by its class)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = x.run("xdotool", "search", "--onlyvisible", "--class", "^kiuvola2004$", check=False).split()
            if found:
                return found[0]
            if self.wait(0) is not None:
                raise Failed("the replay ended (%s) before its window showed: %r" % (self.status, self.output()))
            time.sleep(0.05)
        raise Failed("no replay window within %d s" % timeout)

    def output(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            out = f.read()
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return out, f.read()

    def kill(self):
        if self.status is None:
            self.proc.kill()
            self.wait(10)


def stopped_replays(root, checks):
    # A demo of 200 MB (40 million ticks) timed, and stopped two seconds in: by SIGTERM, SIGINT,
    # Ctrl+Q and the close box, each within 100 ms, with what was timed so far marked as cut
    # short and exit status 143, 130, 0 and 0; its memory as a 1 kB demo's. --play likewise.
    with Session(root) as s:
        small, big = os.path.join(root, "small.kvdemo"), os.path.join(root, "big.kvdemo")
        write_demo(small, ticks=200)
        write_demo(big, megabytes=200)
        r = Replay(s, "--timedemo", small)
        status = r.wait(30)
        out, err = r.output()
        checks.that(status == 0 and TIMED.fullmatch(out) and not TIMED.fullmatch(out).group(5),
                    "--timedemo of 1 kB: %s %r %r" % (status, out, err))
        baseline = r.rss_kb
        print("1 kB demo: peak RSS %d kB" % baseline)

        def by_signal(number):
            return lambda r, window: r.proc.send_signal(number)

        def by_ctrl_q(r, window):
            s.x.xdo("key", "ctrl+q")

        def by_close_box(r, window):
            s.x.probe("close", window)

        ways = [("SIGTERM", by_signal(signal.SIGTERM), 143), ("SIGINT", by_signal(signal.SIGINT), 130),
                ("Ctrl+Q", by_ctrl_q, 0), ("the close box", by_close_box, 0)]
        for option in ("--timedemo", "--play"):
            for name, stop, expected in ways:
                if option == "--play" and name in ("Ctrl+Q", "the close box"):
                    continue  # a replay paced by the clock answers them as a game does
                what = "%s stopped by %s" % (option, name)
                r = Replay(s, option, big)
                try:
                    window = r.find_window(s.x)
                    s.x.xdo("windowfocus", "--sync", window)  # for Ctrl+Q
                    time.sleep(2.0)
                    if r.wait(0) is not None:
                        checks.that(False, "%s: ended by itself: %s %r" % (what, r.status, r.output()))
                        continue
                    # Timed from before the stop is sent: the tool that sends it takes part of
                    # the 100 ms.
                    sent = time.monotonic()
                    stop(r, window)
                    status = r.wait(5)
                    took = time.monotonic() - sent
                finally:
                    r.kill()
                out, err = r.output()
                checks.that(status == expected, "%s: status %s, expected %d; %r" % (what, status, expected, err))
                checks.that(took <= STOP_SECONDS, "%s: ended %.0f ms after" % (what, took * 1000))
                if option == "--timedemo":
                    m = TIMED.fullmatch(out)
                    checks.that(m is not None and m.group(5), "%s: printed %r" % (what, out))
                    if m:
                        checks.that(0 < int(m.group(1)) < 40 * 1000 * 1000, "%s: timed %s ticks" % (what, m.group(1)))
                checks.that(r.rss_kb - baseline <= 4096,
                            "%s: peak RSS %d kB, the 1 kB demo's %d kB" % (what, r.rss_kb, baseline))
                print("%s: ended in %.1f ms, peak RSS %d kB" % (what, took * 1000, r.rss_kb))


def record_refused(root, checks):
    # --record only into a regular file: a FIFO with no reader, a device and a folder are refused
    # at once with one line and status 2, before any window; a new file is the player's alone.
    with Session(root) as s:
        fifo = os.path.join(root, "fifo")
        os.mkfifo(fifo)
        env = dict(s.x.env, SDL_AUDIODRIVER="dummy")
        for path, why in ((fifo, "not a regular file"), ("/dev/full", "not a regular file"),
                          (root, "directory")):
            started = time.monotonic()
            try:
                done = subprocess.run([os.path.join(s.folder, "kiuvola2004"), "--record", path], env=env,
                                      cwd=root, capture_output=True, timeout=10, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                checks.that(False, "--record %s: still waiting after 10 s" % path)
                continue
            err = done.stderr.decode(errors="replace")
            checks.that(done.returncode == 2, "--record %s: status %s" % (path, done.returncode))
            checks.that(err.count("\n") == 1 and path in err and why in err, "--record %s: %r" % (path, err))
            checks.that(time.monotonic() - started < 5, "--record %s: slow to refuse" % path)
        left = s.x.run("xdotool", "search", "--onlyvisible", "--class", "^kiuvola2004$", check=False)
        checks.that(not left.split(), "a window showed for a refused --record")
        # Under umask 022 a new demo is still 0600.
        demo = os.path.join(root, "new.kvdemo")
        old = os.umask(0o022)
        try:
            g = s.game(args=("--record", demo)).start()
        finally:
            os.umask(old)
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(5.0) == 0, "the recorded game did not end with 0")
        mode = os.stat(demo).st_mode & 0o777
        checks.that(mode == 0o600, "the new demo's mode is %o" % mode)


def read_error(root, checks):
    # Two games lost with points, then a third lost while the table's opens fail with EIO
    # (strace's fault injection), all but the first, the quiet read of the best as the game
    # begins: the game says so in one line and keeps nothing this time; the good table stays as
    # it was, is not set aside, and --scores still lists both games.
    from memory_test import run
    from player_test import score_and_lose, start, start_over
    strace = shutil.which("strace")
    checks.that(strace is not None, "strace is needed (tools/setup.sh --tests installs it)")
    if strace is None:
        return
    with Session(root) as s:
        g = start(s.game())
        if not score_and_lose(g, checks):
            return
        start_over(g)
        if not score_and_lose(g, checks):
            return
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(5) == 0, "the first game did not end with 0")
        data = os.path.join(root, "data", "kiuvola2004")
        table = os.path.join(data, "scores.tsv")
        with open(table, "rb") as f:
            before = f.read()
        checks.that(before.count(b"\n") == 3, "the table after two games: %r" % before)
        game = os.path.join(s.folder, "kiuvola2004")
        g = s.game(executable=strace, args=(
            "-f", "-o", os.path.join(root, "strace.log"), "-P", "scores.tsv", "-P", table,
            "-e", "trace=openat", "-e", "inject=openat:error=EIO:when=2+", game, "--paused"))
        # Paused from the start, and started by P once its first frame shows: under strace the
        # first tick may come later than the window, and a needle not yet drawn is as black as
        # one the cold has taken; an untouched game the cold took first would score nothing, and
        # a game of nothing enters no table.
        g.find_window(timeout=30)
        g.wait_first_frame(timeout=30)
        g.keys("key", "p")
        if not score_and_lose(g, checks, timeout=60):
            return
        deadline = time.monotonic() + 10
        while "scores" not in g.stderr_text() and time.monotonic() < deadline:
            time.sleep(0.1)
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(10) == 0, "the third game did not end with 0")
        said = g.stderr_text()
        checks.that(said.count("kiuvola2004: ") == 1 and table in said and "Input/output error" in said
                    and "not a score table" not in said, "the third game said %r" % said)
        with open(table, "rb") as f:
            checks.that(f.read() == before, "the table changed")
        asides = [n for n in os.listdir(data) if "damaged" in n]
        checks.that(not asides, "set aside: %r" % asides)
        status, out, err = run(s, "--scores")
        checks.that(status == 0 and len(out.splitlines()) == 3, "--scores: %s %r %r" % (status, out, err))


def lock_held(root, checks):
    # Another process holds the table's lock (as `flock scores.lock sleep 20` would): a game lost
    # meanwhile (one that scored, so that it is entered) waits two seconds at most, says so in one
    # line, keeps nothing, and plays on; its title shows its points alone, and Ctrl+Q ends it at
    # once.
    import fcntl
    from player_test import score_and_lose, start, title
    points_only = re.compile("Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: [1-9][0-9]* pistett\u00e4 \\(F2: uusi peli\\)")
    data = os.path.join(root, "data", "kiuvola2004")
    os.makedirs(data, mode=0o700)
    holder = os.open(os.path.join(data, "scores.lock"), os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(holder, fcntl.LOCK_EX)
    try:
        with Session(root) as s:
            g = start(s.game())
            if not score_and_lose(g, checks, timeout=60):
                return
            deadline = time.monotonic() + 4
            got = title(g)
            while not points_only.fullmatch(got) and time.monotonic() < deadline:
                time.sleep(0.02)
                got = title(g)
            checks.that(points_only.fullmatch(got), "the title after the loss is %r" % got)
            said = g.stderr_text()
            checks.that(said.count("\n") == 1 and "scores are not kept" in said and "scores.lock" in said,
                        "the game said %r" % said)
            checks.that(g.alive(), "the game ended")
            g.keys("key", "ctrl+q")
            checks.that(g.wait_exit(2) == 0, "Ctrl+Q did not end the game with 0")
    finally:
        os.close(holder)
    checks.that(not os.path.exists(os.path.join(data, "scores.tsv")), "a table was written")


def record_full(root, checks):
    # --record onto a full disk (every write to the demo fails with ENOSPC, by strace's fault
    # injection): the game plays on, says so in one line naming the file and the error, and the
    # run ends with status 1.
    strace = shutil.which("strace")
    checks.that(strace is not None, "strace is needed (tools/setup.sh --tests installs it)")
    if strace is None:
        return
    with Session(root) as s:
        demo = os.path.join(root, "full.kvdemo")
        g = s.game(executable=strace, args=(
            "-f", "-o", os.path.join(root, "strace.log"), "-P", demo, "-e", "trace=write",
            "-e", "inject=write:error=ENOSPC", os.path.join(s.folder, "kiuvola2004"), "--record", demo))
        g.find_window(timeout=30)
        time.sleep(1.0)
        checks.that(g.alive(), "the game ended")
        g.keys("key", "ctrl+q")
        status = g.wait_exit(10)
        said = g.stderr_text()
        checks.that(status == 1, "the run ended with %s, expected 1" % status)
        checks.that(said.count("\n") == 1 and demo in said and "No space left on device" in said,
                    "the game said %r" % said)


CASES = {f.__name__: f for f in (stopped_replays, record_refused, read_error, lock_held, record_full)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
