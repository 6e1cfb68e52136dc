#!/usr/bin/env python3
"""The game played with a pad alone, through the test build of the game: SDL's virtual game
controller, plugged, pressed and unplugged through the pipe named in KIUVOLA_TEST_PAD. A level
to the swim, Start's pause and how fast it wakes a resting game, Back and Start held to quit, and a
pad game that replays. Run with one case name; see CASES at the end."""

import errno
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403
from player_test import PAUSED_TITLE, start, title, wait_title  # noqa: E402

LOST_PREFIX = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi"

PAD_GAME = os.environ.get("KIUVOLA_GAME_VIRTUAL_PAD", "")
PANEL = (0x38, 0x28, 0x18)  # the panels' ground
PANEL_POINT = (398, 298)  # the middle of the display: under the pause panel
REPLAY_ENDED = "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi"
HOLD = 0.05  # seconds a button is held: SDL keeps only the latest state between two looks


class Pad:
    """The game's virtual pad, driven through its pipe."""

    def __init__(self, path, game, timeout=10):
        self.fd = None
        deadline = time.monotonic() + timeout
        # The game opens its end once its first frame is on screen.
        while self.fd is None:
            try:
                self.fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno != errno.ENXIO:
                    raise
                if not game.alive() or time.monotonic() > deadline:
                    raise Failed("the game did not open its pad's pipe: %s" % game.stderr_text())
                time.sleep(0.02)

    def send(self, *lines):
        os.write(self.fd, "".join(line + "\n" for line in lines).encode())
        return time.monotonic()

    def down(self, *buttons):
        return self.send(*("down " + b for b in buttons))

    def up(self, *buttons):
        return self.send(*("up " + b for b in buttons))

    def tap(self, button, hold=HOLD):
        self.down(button)
        time.sleep(hold)
        return self.up(button)

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def pad_session(root):
    if not PAD_GAME:
        raise Failed("KIUVOLA_GAME_VIRTUAL_PAD names no test build of the game")
    return Session(root, executable=PAD_GAME)


def pad_game(s, root, args=()):
    """The test build started with its pipe; answers the game and its pad, not yet plugged."""
    pipe = os.path.join(root, "pad")
    if not os.path.exists(pipe):
        os.mkfifo(pipe)
    g = start(s.game(args=args, extra_env={"KIUVOLA_TEST_PAD": pipe,
                                           "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS": "1"}))
    return g, Pad(pipe, g)


def main_thread_wakeups(g, seconds):
    """The main thread's voluntary context switches a second: how often it woke to look."""
    def switches():
        with open("/proc/%d/status" % g.proc.pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
        raise Failed("no context switches in /proc")
    before, t0 = switches(), time.monotonic()
    time.sleep(seconds)
    return (switches() - before) / (time.monotonic() - t0)


def swim(root, checks):
    # Plugged in during play, the pad alone throws (A: the steam shows) and, with the whisk on LB
    # and the score on RB held together, plays the first level to its swim (36 ticks of scoring).
    pipe = os.path.join(root, "pad")
    os.mkfifo(pipe)

    def body(g, attempt):
        pad = Pad(pipe, g)
        try:
            watch = g.watch([BG_POINTS[0], WHISK_POINTS[0]], 30)
            pad.send("plug")
            time.sleep(0.2)
            asked = pad.down("a")
            steam = watch.wait_for(lambda c: is_steam(c[0]), 2, since=asked)
            pad.up("a")
            attempt.that(steam is not None, "A on the pad threw no water")
            watch.spoiled_if_lost_before(time.monotonic() + 0.05, "the throw")
            asked = pad.down("leftshoulder", "rightshoulder")
            whisk = watch.wait_for(lambda c: c[1] == WHISK, 2, since=asked)
            attempt.that(whisk is not None, "LB on the pad showed no whisk")
            swum = watch.wait_for(lambda c: is_swim(c[0]), 10, since=asked)
            pad.up("leftshoulder", "rightshoulder")
            if swum is None:
                watch.spoiled_if_lost_before(time.monotonic(), "the whisking")
            attempt.that(swum is not None, "LB and RB held for 10 s: no swim")
            if swum is None:
                return
            print("the swim came %.2f s after LB and RB" % (swum.t - asked))
            back = watch.wait_for(lambda c: is_sauna(c[0]), 5, since=swum.t + 0.01)
            attempt.that(back is not None, "no second level after the swim")
            attempt.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())
        finally:
            pad.close()

    with pad_session(root) as s:
        s.attempts(checks, body, extra_env={"KIUVOLA_TEST_PAD": pipe,
                                            "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS": "1"})


def pause(root, checks):
    # Start pauses on its release and goes on on the next. A paused game rests: with no pad it
    # hardly wakes at all, and with one connected it looks at the pad at most 50 times a second,
    # so that Start's release takes the pause panel off the screen within 50 ms. (A lost game's
    # window keeps its bare picture here, so that a panel under the display's middle is a pause's.)
    with pad_session(root) as s:
        g, pad = pad_game(s, root, args=("--no-loss-panel",))
        try:
            g.keys("key", "p")
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "P did not pause")
            time.sleep(0.3)
            alone = main_thread_wakeups(g, 2)
            g.keys("key", "p")
            checks.that(wait_title(g, TITLE) == TITLE, "P did not go on")
            # A pad is seen when the game takes in its events: in play, on every tick.
            pad.send("plug")
            time.sleep(0.2)
            pad.tap("start")
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "Start did not pause")
            time.sleep(0.3)
            plugged = main_thread_wakeups(g, 2)
            print("wake-ups a second while paused: %.1f with no pad, %.1f with one" % (alone, plugged))
            checks.that(alone <= 5, "paused with no pad, the game woke %.1f times a second" % alone)
            checks.that(plugged <= 55, "paused with a pad, the game woke %.1f times a second" % plugged)

            watch = g.watch([PANEL_POINT], 60)
            checks.that(watch.current()[0] == PANEL, "no pause panel under Start's pause")
            delays = []
            for _ in range(5):
                pad.down("start")
                time.sleep(HOLD)
                released = pad.up("start")
                gone = watch.wait_for(lambda c: c[0] != PANEL, 2, since=released)
                if not checks.that(gone is not None, "Start did not end the pause"):
                    return
                delays.append((gone.t - released) * 1000)
                time.sleep(0.2)
                # Going on, the game may well be lost to the cold soon: either way, not paused.
                checks.that(title(g) != PAUSED_TITLE, "still paused after Start")
                # Untouched, the game is soon lost to the cold, and after a loss Start has nothing
                # to hold, as P. Where the loss came before the tap, a new game for it to pause.
                for _ in range(2):
                    pad.tap("start")
                    shown = watch.wait_for(lambda c: c[0] == PANEL, 2)
                    if shown is not None or not title(g).startswith(LOST_PREFIX):
                        break
                    g.keys("key", "F2")
                    checks.that(wait_title(g, TITLE) == TITLE, "F2 after the loss: no new game")
                if not checks.that(shown is not None, "Start did not pause the game"):
                    return
                checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "not paused by Start")
                time.sleep(0.3)  # at rest again
            print("Start's release to the panel gone: %s ms" % " ".join("%.0f" % d for d in delays))
            # A busy machine may hold up one wake-up; the rest are in time.
            late = [d for d in delays if d > 50]
            checks.that(len(late) <= 1, "a paused game woke to Start in %s ms" % delays)
            checks.that(statistics.median(delays) <= 50,
                        "median wake to Start %.0f ms" % statistics.median(delays))

            # Unplugged, the pad no longer wakes the game.
            pad.send("unplug")
            time.sleep(0.3)
            gone = main_thread_wakeups(g, 2)
            checks.that(gone <= 5, "paused, the pad unplugged, the game woke %.1f times a second" % gone)
        finally:
            pad.close()


def quit_back_start(root, checks):
    # Back and Start pressed together and let go within a second do nothing, neither the new
    # game nor the pause; held together for a second they end the game, as Ctrl+Q.
    with pad_session(root) as s:
        g, pad = pad_game(s, root)
        try:
            pad.send("plug")
            time.sleep(0.2)
            pad.tap("start")
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "Start did not pause")
            pad.down("back", "start")
            time.sleep(0.4)
            pad.up("start", "back")
            time.sleep(0.3)
            checks.that(g.alive(), "Back and Start for 0.4 s ended the game")
            checks.that(title(g) == PAUSED_TITLE, "Back and Start for 0.4 s: the title is %r" % title(g))
            pad.down("start", "back")
            held = time.monotonic()
            status = g.wait_exit(5)
            checks.that(status == 0, "Back and Start held: exit status %s within 5 s" % status)
            if status is not None:
                took = time.monotonic() - held
                print("Back and Start held: ended after %.2f s" % took)
                checks.that(0.95 <= took <= 2, "Back and Start ended the game after %.2f s" % took)
            checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())
        finally:
            pad.close()


def replay(root, checks):
    # A game played with the pad, recorded, replays exactly: whisked and scored to the swim, then
    # paused with Start, its last frame is the replay's (beside and below the pause panel, which is
    # the screen's alone). Back on the pad starts a new game, which the demo holds too.
    beside = (0, 480, 110, 596)  # the gauge and its needle, left of the panel with the pad's column
    with pad_session(root) as s:
        for attempt in range(1, 4):
            demo = os.path.join(root, "pad-%d.kvdemo" % attempt)
            g, pad = pad_game(s, root, args=("--record", demo))
            try:
                pad.send("plug")
                time.sleep(0.2)
                pad.tap("back")
                time.sleep(0.1)
                pad.down("leftshoulder", "rightshoulder")
                time.sleep(0.5)
                pad.down("x")
                time.sleep(0.05)
                pad.up("x", "leftshoulder", "rightshoulder")
                time.sleep(1.2)  # the swim, and the next level
                pad.down("leftshoulder", "rightshoulder")
                time.sleep(0.1)
                pad.up("leftshoulder", "rightshoulder")
                pad.tap("start")
                got = wait_title(g, PAUSED_TITLE)
                if got.startswith(LOST_PREFIX) and attempt < 3:
                    # The cold took the next level before Start came: untouched, a level lasts
                    # little more than a second, and a loaded machine can spend that in the sleeps
                    # above. A lost game has nothing to pause; again with a new one.
                    print("attempt %d spoiled (lost before Start: %r); again with a new game"
                          % (attempt, got), flush=True)
                    g.keys("key", "ctrl+q")
                    g.wait_exit(5)
                    continue
                checks.that(got == PAUSED_TITLE, "Start did not pause (the title is %r)" % got)
                time.sleep(0.2)
                paused = g.shot()
                rows = [y for y in range(0, 596) if paused.buf((400, y)) == PANEL]
                # The bucket, the whisk and the readouts below the panel, which the level's
                # figures make taller than the keys alone.
                below = (0, rows[-1] + 3 if rows else 480, 796, 596)  # past its 2-pixel edge
                recorded = [g.shot(beside), g.shot(below)]
                pad.down("back", "start")
                checks.that(g.wait_exit(5) == 0, "Back and Start did not end the recorded game")
                break
            finally:
                pad.close()
        p = start(s.game(args=("--play", demo)))
        got = wait_title(p, REPLAY_ENDED, timeout=20)
        checks.that(got == REPLAY_ENDED, "the replay's title at its end: %r" % got)
        time.sleep(0.2)
        replayed = [p.shot(beside), p.shot(below)]
        if not checks.that(rows and all(r.data == q.data for r, q in zip(recorded, replayed)),
                           "the replay's last frame is not the pad game's (panel rows %s)" % rows[-1:]):
            for i, (r, q) in enumerate(zip(recorded, replayed)):
                r.save("pad-recorded-%d" % i)
                q.save("pad-replayed-%d" % i)
        p.keys("key", "Escape")
        checks.that(p.wait_exit(2) == 0, "Escape did not end the replay")


def settings(root, checks):
    # The settings file moves the throw to Y, and A throws no more; pad=false and --no-pad leave
    # the pads alone: the game never opens the pad's pipe.
    path = os.path.join(root, "config", "kiuvola2004", "kiuvola2004.conf")
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write("pad-throw = y\n")
    with pad_session(root) as s:
        g, pad = pad_game(s, root)
        try:
            watch = g.watch([BG_POINTS[0]], 30)
            pad.send("plug")
            time.sleep(0.2)
            asked = pad.down("a")
            time.sleep(0.3)
            pad.up("a")
            checks.that(watch.wait_for(lambda c: is_steam(c[0]), 0, since=asked) is None,
                        "A still throws with pad-throw=y")
            asked = pad.down("y")
            steam = watch.wait_for(lambda c: is_steam(c[0]), 2, since=asked)
            pad.up("y")
            checks.that(steam is not None, "Y does not throw with pad-throw=y")
            checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())
        finally:
            pad.close()
        g.close()

        for how, args in (("pad=false", ()), ("--no-pad", ("--no-pad",))):
            with open(path, "w") as f:
                f.write("pad=false\n" if how == "pad=false" else "")
            pipe = os.path.join(root, "pad")
            g = start(s.game(args=args, extra_env={"KIUVOLA_TEST_PAD": pipe,
                                                   "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS": "1"}))
            time.sleep(0.5)  # well past the first frame, when the pads would start
            try:
                os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
                checks.that(False, "%s: the game opened the pad's pipe" % how)
            except OSError as e:
                checks.that(e.errno == errno.ENXIO, "%s: the pad's pipe: %s" % (how, e))
            g.keys("key", "ctrl+q")
            checks.that(g.wait_exit(2) == 0, "%s: Ctrl+Q did not end the game" % how)
            g.close()


CASES = {f.__name__: f for f in (swim, pause, quit_back_start, replay, settings)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
