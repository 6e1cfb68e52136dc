#!/usr/bin/env python3
"""The probe's own reference client (xprobe answer), under a real X server: it must answer Space
and F2 with two pictures that differ everywhere, through shared memory, and end as asked. Run
with one case name; see CASES at the end."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (CLIENT_H, CLIENT_W, EDGE, XPROBE, Frame, XServer, desktop, run_cases,  # noqa: E402
                 spawn)

REFERENCE_TITLE = "key-to-screen reference"
BLOCK = (EDGE, EDGE, CLIENT_W - EDGE, CLIENT_H - EDGE)  # the part that the pictures cover


class Answerer:
    """xprobe answer under the test's X server, its window found and focused."""

    def __init__(self, x, root, tick=None):
        self.x = x
        self.stderr_path = os.path.join(root, "answer.stderr")
        with open(self.stderr_path, "wb") as stderr:
            self.proc = spawn([XPROBE, "answer"] + ([str(tick)] if tick else []), env=x.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=stderr)
        self.window = x.find_window(self.proc, title=REFERENCE_TITLE, stderr=self.stderr_text)
        x.xdo("windowfocus", "--sync", self.window)

    def stderr_text(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace").strip()

    def shot(self):
        return Frame.from_ppm(subprocess.run([XPROBE, "shot", self.window], env=self.x.env,
                                             capture_output=True, timeout=10).stdout)

    def shot_unlike(self, frame, timeout=2):
        """The next picture that is not frame, or the last one seen when none came."""
        deadline = time.monotonic() + timeout
        while True:
            now = self.shot()
            if now.data != frame.data or time.monotonic() > deadline:
                return now
            time.sleep(0.02)

    def exit_status(self, timeout=5):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def same_pixels(a, b, box):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if a.at(x, y) == b.at(x, y))


def answered(x, a, checks, where, presses=3):
    """Checks that keytime saw each of its presses of Space answered; answers the times in ms."""
    out = x.run(XPROBE, "keytime", a.window, str(presses), "402,102", "space", "F2",
                timeout=30).split("\n")
    samples = [float(line.split()[1]) for line in out if line.startswith("sample")]
    checks.that(len(samples) == presses and "miss" not in out,
                "%s keytime saw %d answers of %d: %r" % (where, len(samples), presses, out))
    return samples


def answer(root, checks):
    x = XServer(root)
    try:
        a = Answerer(x, root)
        try:
            answered(x, a, checks, "with shared memory,")

            # keytime's last F2 left the first picture showing.
            first = a.shot()
            x.xdo("key", "space")
            second = a.shot_unlike(first)
            same = same_pixels(first, second, BLOCK)
            checks.that(same == 0, "Space changed the picture at only %d of %d pixels"
                        % ((BLOCK[2] - BLOCK[0]) * (BLOCK[3] - BLOCK[1]) - same,
                           (BLOCK[2] - BLOCK[0]) * (BLOCK[3] - BLOCK[1])))
            edge = [(px, 0) for px in range(CLIENT_W)] + [(1, py) for py in range(CLIENT_H)]
            checks.that(all(first.at(*p) == second.at(*p) for p in edge),
                        "Space drew on the window's edge, outside the 796 x 596 block")
            x.xdo("key", "F2")
            again = a.shot_unlike(second)
            checks.that(again.data == first.data, "F2 did not bring back the first picture")
            checks.that("plain XPutImage" not in a.stderr_text(),
                        "the answers did not go through shared memory under Xvfb: %s"
                        % a.stderr_text())
        finally:
            a.close()

        # On a tick of 100 ms each answer waits for the clock's next tick, 50 ms on average for a
        # press at a random moment: eight such waits average 15 ms or more but once in 10,000 or
        # so, and answers at once, a few milliseconds at most.
        a = Answerer(x, root, tick=100)
        try:
            times = answered(x, a, checks, "on a tick of 100 ms,", presses=8)
            checks.that(not times or sum(times) / len(times) >= 15,
                        "on a tick of 100 ms the answers came at once: %s" % times)
        finally:
            a.close()

        # How it ends: asked to close or stopped, status 0; its connection killed, status 3.
        for how, end, expected in (
                ("WM_DELETE_WINDOW", lambda a: x.probe("close", a.window), 0),
                ("its window destroyed", lambda a: x.xdo("windowclose", a.window), 0),
                ("SIGTERM", lambda a: a.proc.send_signal(signal.SIGTERM), 0),
                ("its connection killed", lambda a: x.xdo("windowkill", a.window), 3)):
            a = Answerer(x, root)
            try:
                end(a)
                status = a.exit_status()
                checks.that(status == expected, "on %s it ended with %s, not %d"
                            % (how, "nothing (still running)" if status is None else status,
                               expected))
            finally:
                a.close()
    finally:
        x.close()

    # Without the extension: plain puts, and it says so.
    with desktop.XServer(root, extra=("-extension", "MIT-SHM")) as plain:
        a = Answerer(plain, root)
        try:
            answered(plain, a, checks, "without MIT-SHM,")
            checks.that("no MIT-SHM" in a.stderr_text(),
                        "without MIT-SHM it did not say so: %r" % a.stderr_text())
        finally:
            a.close()


CASES = {f.__name__: f for f in (answer,)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
