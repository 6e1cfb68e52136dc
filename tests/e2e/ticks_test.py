#!/usr/bin/env python3
"""The tick rate seen from outside: every tick presents one frame, so the frames the X server
receives in 10 s (DAMAGE reports, counted by xprobe) give the ticks per second; only the tick that
ends a swim presents none, and those are counted from the swim sounds. It must hold at 100 within
2 whatever the player does. Run with one case name; see CASES at the end."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

SECONDS = 10
LOW, HIGH = 98.0, 102.0


def measure(root, checks, name, drive):
    """Frames per second over SECONDS while drive(game, until) plays."""
    with Session(root) as s:
        g = s.game().start()
        counter = spawn([XPROBE, "frames", g.window, str(SECONDS)], env=s.x.env,
                        stdout=subprocess.PIPE, text=True)
        started = time.monotonic()
        note, frameless = drive(g, started + SECONDS) or ("", 0)
        out, _ = counter.communicate(timeout=SECONDS + 10)
        fields = out.split()
        if not checks.that(counter.returncode == 0 and len(fields) == 4, "xprobe frames: %r" % out):
            return
        frames, seconds = int(fields[1]), float(fields[3])
        ticks = (frames + frameless) / seconds
        frame = g.shot()
        state = "lost" if frame.buf(NEEDLE_DOWN) == BLACK else "in play"
        print("%s: %d frames + %d frameless ticks in %.3f s = %.2f ticks/s (%.2f frames/s; game %s at the end%s)"
              % (name, frames, frameless, seconds, ticks, frames / seconds, state, note), flush=True)
        checks.that(LOW <= ticks <= HIGH, "%s: %.2f ticks/s, not %g..%g" % (name, ticks, LOW, HIGH))
        checks.that(g.alive(), "%s: the game ended" % name)


def idle(root, checks):
    # No keys: the game plays until the cold takes it, then redraws its lost scene every tick.
    def drive(g, until):
        time.sleep(max(0, until - time.monotonic()))
    measure(root, checks, "no keys", drive)


def space_held(root, checks):
    # Space held all along: water is thrown every tick until the heat passes 110 and the game is
    # lost, which at 1..5 degrees a throw is within a few ticks.
    def drive(g, until):
        g.keys("keydown", "space")
        time.sleep(max(0, until - time.monotonic()))
        g.keys("keyup", "space")
    measure(root, checks, "Space held", drive)


def playing(root, checks):
    # Steady play: A and S held (swims, each decoding its picture every tick), I held (the bucket
    # refilled), and short throws of a few ticks every 0.4 s, about what the cold takes away.
    def drive(g, until):
        g.keys("keydown", "s", "keydown", "a", "keydown", "i")
        throws = 0
        while time.monotonic() < until - 0.45:
            g.keys("keydown", "space", "sleep", "0.02", "keyup", "space")
            throws += 1
            time.sleep(0.38)
        time.sleep(max(0, until - time.monotonic()))
        # The sound so far, up to about the end of the count: the disk driver writes it as it
        # plays, 44100 stereo 16-bit frames a second.
        heard = os.path.getsize(g.audio) / (44100 * 4)
        g.keys("keyup", "a", "keyup", "s", "keyup", "i")
        swims = g.tone_bursts()["uimaan"]
        # Each swim sound starts a swim whose last tick, 72 ticks on, brings the next level's
        # sauna without a frame; a swim still running at the end has not had it yet.
        ended = sum(1 for start, _ in swims if heard - start >= 0.72)
        return ", %d throws, %d swims" % (throws, len(swims)), ended
    measure(root, checks, "playing", drive)


CASES = {f.__name__: f for f in (idle, space_held, playing)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
