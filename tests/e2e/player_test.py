#!/usr/bin/env python3
"""What the player has beside the rules, through the built game's window: F2 for a new game, the
pause and its title, a game started paused, and Ctrl+Q (the practice speed is timed with the tick
rate, in ticks_test.py). Run with one case
name; see CASES at the end."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

# An untouched game scores nothing: it goes into no score table, so its title gives its 0 points
# alone (a test's own table holds no game to be the best).
LOST_TITLE = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 0 pistett\u00e4 (F2: uusi peli)"
PAUSED_TITLE = "Kiuvola 2004 \u2013 tauko (P)"


def start(g, timeout=20):
    """Finds the game's window by its class (its title may already say more than the name) and
    focuses it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = g.x.run("xdotool", "search", "--onlyvisible", "--class", "^kiuvola2004$", check=False).split()
        if found:
            g.window = found[0]
            g.x.xdo("windowfocus", "--sync", g.window)
            g.wait_first_frame()
            return g
        if not g.alive():
            raise Failed("the game ended (%d) before its window showed: %s" % (g.proc.returncode, g.stderr_text()))
        time.sleep(0.05)
    raise Failed("no game window within %d s" % timeout)


def title(g):
    """The window's UTF-8 title, as a window manager reads it."""
    env = dict(g.x.env, LC_ALL="C.UTF-8")
    out = subprocess.run(["xprop", "-id", g.window, "_NET_WM_NAME"], env=env, capture_output=True,
                         timeout=10).stdout.decode("utf-8", errors="replace").strip()
    prefix = '_NET_WM_NAME(UTF8_STRING) = "'
    return out[len(prefix):-1] if out.startswith(prefix) and out.endswith('"') else out


def wait_title(g, wanted, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        now = title(g)
        if now == wanted or time.monotonic() > deadline:
            return now
        time.sleep(0.02)


def frames(s, g, seconds):
    """The frames the window received in that many seconds. The count starts with one report of
    what the window already holds, so a window that draws nothing counts 1."""
    return int(s.x.probe("frames", g.window, str(seconds)).split()[1])


def wait_lost(g, checks, timeout=30):
    """Waits for the cold to take an untouched game: the needle drops straight down."""
    watch = g.watch([NEEDLE_DOWN], timeout + 5)
    lost = watch.wait_for(lambda c: c[0] == BLACK, timeout)
    watch.stop()
    return checks.that(lost is not None, "not lost within %d s" % timeout)


def start_over(g, timeout=10):
    """F2, back once the new game's first frame shows: the title changes at once, but until that
    frame the lost game's needle still hangs down, and a look for the next loss would take it for
    the new game's."""
    g.keys("key", "F2")
    deadline = time.monotonic() + timeout
    while g.temperature() is None and time.monotonic() < deadline:
        time.sleep(0.01)


def score_and_lose(g, checks, timeout=30):
    """Whisks and scores for a moment, then lets the cold take the game: a lost game with points,
    which goes into the score table."""
    g.keys("keydown", "a", "keydown", "s", "sleep", "0.3", "keyup", "s", "keyup", "a")
    return wait_lost(g, checks, timeout)


def new_game(root, checks):
    # A game lost to the cold says so in its title; F2 starts a new one at 90 degrees, in play,
    # and the plain title is back.
    with Session(root) as s:
        g = start(s.game())
        checks.that(title(g) == TITLE, "the title in play is %r" % title(g))
        if not wait_lost(g, checks):
            return
        got = wait_title(g, LOST_TITLE)
        checks.that(got == LOST_TITLE, "the title after a loss is %r" % got)
        frame = g.shot()
        checks.that(frame.buf(NEEDLE_DOWN) == BLACK, "a lost game's needle is not down")
        check_points = [p for p in BG_POINTS if near(frame.buf(p), SAUNA, 10)]
        checks.that(len(check_points) == len(BG_POINTS), "a lost game's frame is not the sauna")

        g.keys("key", "F2")
        # The gauge read as soon as the new game's first frame shows it: the needle is up again.
        # (The title changes at once, before that frame; on a busy machine a moment after the
        # title the heat may already have cooled far from 90.)
        deadline = time.monotonic() + 10
        heat = g.temperature()
        while heat is None and time.monotonic() < deadline:
            heat = g.temperature()
        checks.that(heat is not None and 80 <= heat <= 92, "the new game's gauge shows %s, not about 90" % heat)
        got = wait_title(g, TITLE)
        checks.that(got == TITLE, "the title after F2 is %r" % got)
        # In play again: Escape is read and ends it.
        g.keys("key", "Escape")
        status = g.wait_exit(5)
        checks.that(status == 0, "Escape in the new game: status %s" % status)
        checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())


def pause(root, checks):
    # P holds the game: no frame, its title says so, and the cold that loses an untouched game
    # within a few seconds takes nothing; P again plays on. The Pause key does the same.
    with Session(root) as s:
        g = start(s.game())
        for key in ("p", "Pause"):
            g.keys("key", "F2", "sleep", "0.05", "key", key)  # a fresh game at 90 to hold
            got = wait_title(g, PAUSED_TITLE)
            checks.that(got == PAUSED_TITLE, "%s: the title while paused is %r" % (key, got))
            time.sleep(0.1)
            before = g.shot()
            held = frames(s, g, 3)
            checks.that(held <= 1, "%s: %d frames while paused" % (key, held - 1))
            after = g.shot()
            checks.that(before.data == after.data, "%s: the frame changed while paused" % key)
            checks.that(after.temperature() is not None, "%s: the game was lost while paused" % key)
            g.keys("key", key)
            got = wait_title(g, TITLE)
            checks.that(got == TITLE, "%s: the title after the pause is %r" % (key, got))
            # Played on: a frame reaches the screen whenever the picture changes, as the cold
            # moves the needle and the readout (about one tick in ten).
            played = frames(s, g, 2)
            checks.that(played >= 5, "%s: %d frames in the 2 s after the pause" % (key, played - 1))
        # After a loss P has nothing to hold: the loss's title stays, whichever key.
        if wait_lost(g, checks):
            lost = wait_title(g, LOST_TITLE)
            checks.that(lost == LOST_TITLE, "the title after a loss is %r" % lost)
            for key in ("p", "Pause"):
                g.keys("key", key)
                got = wait_title(g, PAUSED_TITLE, timeout=0.5)
                checks.that(got == lost, "%s after a loss: the title is %r, not %r" % (key, got, lost))


def start_paused(root, checks):
    # --paused: the first frame is drawn, then the game holds until P.
    with Session(root) as s:
        g = start(s.game(args=("--paused",)))
        got = wait_title(g, PAUSED_TITLE)
        checks.that(got == PAUSED_TITLE, "the title at the start is %r" % got)
        frame = g.shot()
        checks.that(near(frame.buf(BG_POINTS[0]), SAUNA, 10), "no first frame: %s" % hexcolour(frame.buf(BG_POINTS[0])))
        heat = frame.temperature()
        checks.that(heat is not None and 88 <= heat <= 92, "the first frame's gauge shows %s" % heat)
        held = frames(s, g, 3)
        checks.that(held <= 1, "%d frames in 3 s of a game started paused" % (held - 1))
        g.keys("key", "p")
        checks.that(wait_title(g, TITLE) == TITLE, "P did not start the game")
        played = frames(s, g, 2)
        checks.that(played >= 5, "the game started paused did not play on P (%d frames in 2 s)" % (played - 1))


def quit_ctrl_q(root, checks):
    # Ctrl+Q ends the game with status 0 and no window left, at any moment.
    with Session(root) as s:
        for moment in ("in play", "paused", "after a loss"):
            g = start(s.game())
            if moment == "paused":
                g.keys("key", "p")
                wait_title(g, PAUSED_TITLE)
            elif moment == "after a loss":
                if not wait_lost(g, checks):
                    continue
            g.keys("key", "ctrl+q")
            asked = time.monotonic()
            status = g.wait_exit(1.0)
            checks.that(status == 0, "%s: exit status %s within 1 s" % (moment, status))
            if status is not None:
                print("%s: ended in %.3f s" % (moment, time.monotonic() - asked))
            left = s.x.run("xdotool", "search", "--onlyvisible", "--class", "^kiuvola2004$", check=False)
            checks.that(not left.split(), "%s: a window stayed" % moment)
            checks.that(g.stderr_text() == "", "%s: stderr: %s" % (moment, g.stderr_text()))


CASES = {f.__name__: f for f in (new_game, pause, start_paused, quit_ctrl_q)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
