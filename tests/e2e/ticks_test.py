#!/usr/bin/env python3
"""The tick rate seen from outside. A frame that is like the last one never reaches the X server,
so frames are not counted: the rate comes from durations. A swim shows its picture for 72 ticks,
from its first frame to the sauna's return, so the swims seen in 10 s of play, timed by the
pixels, give the ticks per second. It must hold at 100 within 2. Run with one case name; see
CASES at the end."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

SECONDS = 10
LOW, HIGH = 98.0, 102.0
SWIM_TICKS = 72


def swim_spans(history):
    """The (start, end) times of every whole swim the watch saw."""
    spans, start = [], None
    for change in history:
        swimming = is_swim(change.colours[0])
        if swimming and start is None:
            start = change.t
        elif not swimming and start is not None:
            spans.append((start, change.t))
            start = None
    return spans


def measure(root, checks, name, throws, args=(), expected=100.0, seconds=SECONDS):
    """A and S held (a swim every level), I held, and with throws a short Space every 0.4 s."""
    low, high = expected * LOW / 100, expected * HIGH / 100

    def body(g, checks):
        watch = g.watch([BG_POINTS[0]], seconds + 10)
        g.keys("keydown", "s", "keydown", "a", "keydown", "i")
        until = time.monotonic() + seconds
        count = 0
        while time.monotonic() < until:
            if throws:
                g.keys("keydown", "space", "sleep", "0.02", "keyup", "space")
                count += 1
                time.sleep(0.38)
            else:
                time.sleep(0.1)
        g.keys("keyup", "a", "keyup", "s", "keyup", "i")
        watch.drain()
        watch.spoiled_if_lost_before(time.monotonic(), "the swims")
        spans = swim_spans(watch.history)
        if len(spans) < 3:
            raise Spoiled("only %d whole swims in %d s" % (len(spans), seconds))
        spent = sum(end - start for start, end in spans)
        ticks = SWIM_TICKS * len(spans) / spent
        print("%s: %d swims of %d ticks in %.3f s = %.2f ticks/s (each %s s%s)"
              % (name, len(spans), SWIM_TICKS, spent, ticks,
                 ", ".join("%.3f" % (end - start) for start, end in spans),
                 ", %d throws" % count if throws else ""), flush=True)
        checks.that(low <= ticks <= high, "%s: %.2f ticks/s, not %g..%g" % (name, ticks, low, high))
        checks.that(g.alive(), "%s: the game ended" % name)

    with Session(root) as s:
        s.attempts(checks, body, tries=3, args=args)


def swimming(root, checks):
    # A and S held: every level ends in a swim; the cold takes nothing that the swims do not give
    # back within 10 s.
    measure(root, checks, "swimming", throws=False)


def playing(root, checks):
    # Steady play: as above, with short throws of a few ticks every 0.4 s, about what the cold
    # takes away, each reading the steam picture again.
    measure(root, checks, "playing", throws=True)


def speed_50(root, checks):
    # --speed 50: the game's clock at half pace, so a swim lasts twice as long: 50 ticks a second.
    measure(root, checks, "--speed 50", throws=False, args=("--speed", "50"), expected=50.0,
            seconds=15)


CASES = {f.__name__: f for f in (swimming, playing, speed_50)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
