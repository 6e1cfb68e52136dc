#!/usr/bin/env python3
"""Key to screen, measured from outside: the built game under a private Xvfb with the shipped
pictures. Space goes down through XTEST at a random moment in the tick, and a pixel of the window
is read until it shows the steam picture; F2 then starts a new game for the next sample.

Beside it, under the same X server and with the same probe and point, the floor of that chain: a
reference client (xprobe answer) that answers Space at once with one shared-memory put of a ready
796 x 596 picture; the rest of it is the X server's copy, the hand-offs between processes and the
probe's polling. Then the same reference answering on the next 10 ms tick of the clock, as a
program does that reads its keys once a tick: the floor for the game. The game's figures less
that one's are the game's own share.

Usage: tools/key_to_screen.py [--build DIR] [--samples N] [--all] [-- GAME OPTIONS...]
Needs a build with -DKIUVOLA_TESTS=ON (for xprobe). Prints the median, the 90th percentile and
the worst of each, in milliseconds (with --all every sample too), and asserts nothing."""

import argparse
import atexit
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import xvfb  # tools/xvfb.py, beside this script

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POINT = "402,102"  # a pixel of the sauna picture, inside the display's edge; steam lights it


KEPT = tempfile.mkdtemp(prefix="kiuvola-measure-")  # the measured games' scores and demos
atexit.register(shutil.rmtree, KEPT, True)


def environment(display, audio=None):
    """The game's environment: this display alone, the sound driver given, and what the game
    keeps (scores, demos, settings) in a folder of the measurement's own, not the player's."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("SDL_") and k not in ("WAYLAND_DISPLAY", "XAUTHORITY")}
    env["DISPLAY"] = display
    env["XDG_DATA_HOME"] = os.path.join(KEPT, "data")
    env["XDG_CONFIG_HOME"] = os.path.join(KEPT, "config")
    if audio:
        env["SDL_AUDIODRIVER"] = audio
    return env


def window_of(env, pid=None, timeout=10, title="Kiuvola 2004", proc=None):
    """A visible window: titled exactly title, or of the process pid. Gives up early when proc,
    the program that was to show it, ends first."""
    which = ["--pid", str(pid)] if pid else ["--name", "^%s$" % title]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", *which],
                               env=env, capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        if proc is not None and proc.poll() is not None:
            break
        time.sleep(0.05)
    raise SystemExit("the window of process %d did not show" % pid if pid
                     else "the window %r did not show" % title)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


REFERENCE_TITLE = "key-to-screen reference"  # the window of xprobe answer


TICK_MS = 10  # the game's main tick


def keytime(build, display, game_args=(), samples=300, reference=False, tick=None):
    """Key to screen on the X server at display: of the game, or of the reference answerer (on
    the next tick of tick ms, if given). The times in ms, and the number of samples that saw no
    change."""
    env = environment(display, "dummy")
    xprobe = os.path.join(build, "tests", "e2e", "xprobe")
    if reference:
        # Its stderr is passed on: it says there when it cannot use shared memory.
        program, title, stderr = [xprobe, "answer"], REFERENCE_TITLE, None
        if tick:
            program.append(str(tick))
    else:
        program, title = [os.path.join(build, "kiuvola2004"), *game_args], "Kiuvola 2004"
        stderr = subprocess.DEVNULL
    proc = subprocess.Popen(program, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        window = window_of(env, title=title, proc=proc)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        time.sleep(0.3)
        out = subprocess.run([xprobe, "keytime", window, str(samples), POINT, "space", "F2"],
                             env=env, capture_output=True, text=True,
                             timeout=samples + 60).stdout.split("\n")
        times = [float(line.split()[1]) for line in out if line.startswith("sample")]
        return times, sum(1 for line in out if line == "miss")
    finally:
        if proc.poll() is None:
            proc.terminate()
            proc.wait(10)


def measure(build, game_args=(), samples=300, screen="1024x768", reference=False):
    """The key-to-screen times in ms of the game (or, with reference, of the reference
    answerer) under a private Xvfb of its own, and the number of samples that saw no change."""
    server, display = xvfb.start(size=screen)
    try:
        return keytime(build, display, game_args, samples, reference)
    finally:
        xvfb.stop(server)


def measure_both(build, game_args=(), samples=300, screen="1024x768"):
    """The reference answerer's key to screen, at once and on a tick, and then the game's, one
    after the other under one private Xvfb: ((times, misses) of the reference at once, the same on
    a tick, (times, misses) of the game)."""
    server, display = xvfb.start(size=screen)
    try:
        floor = keytime(build, display, game_args, samples, reference=True)
        ticked = keytime(build, display, game_args, samples, reference=True, tick=TICK_MS)
        game = keytime(build, display, game_args, samples)
        return floor, ticked, game
    finally:
        xvfb.stop(server)


def summary(times, misses):
    if not times:
        return "no sample saw the change"
    return ("median %.1f ms, p90 %.1f ms, worst %.1f ms (%d samples%s)"
            % (statistics.median(times), percentile(times, 90), max(times), len(times),
               ", %d missed" % misses if misses else ""))


def share(game, floor):
    """The game's median and p90 less a reference's: the game's own share of key to screen."""
    if not game or not floor:
        return "not known (a side saw no change)"
    def tenths(v):
        return ("%.1f" % v).replace("-0.0", "0.0")
    return ("median %s ms, p90 %s ms"
            % (tenths(statistics.median(game) - statistics.median(floor)),
               tenths(percentile(game, 90) - percentile(floor, 90))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("--all", action="store_true", help="print every sample too, sorted")
    parser.add_argument("game_args", nargs="*")
    args = parser.parse_args()
    floor, ticked, game = measure_both(args.build, args.game_args, args.samples)
    for label, (times, misses) in (("reference at once", floor),
                                   ("reference on a %d ms tick" % TICK_MS, ticked),
                                   ("game", game)):
        print("key to screen, %-27s %s" % (label + ":", summary(times, misses)))
        if args.all:
            print("  every sample, ms:", " ".join("%.3f" % t for t in sorted(times)))
    print("the game's own share, beyond the reference on a tick:", share(game[0], ticked[0]))


if __name__ == "__main__":
    sys.exit(main())
