#!/usr/bin/env python3
"""Key to screen, measured from outside: the built game under a private Xvfb with the shipped
pictures. Space goes down through XTEST at a random moment in the tick, and a pixel of the window
is read until it shows the steam picture; F2 then starts a new game for the next sample.

Usage: tools/key_to_screen.py [--build DIR] [--samples N] [-- GAME OPTIONS...]
Needs a build with -DKIUVOLA_TESTS=ON (for xprobe). Prints the median, the 90th percentile and
the worst, in milliseconds, and asserts nothing."""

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


def window_of(env, pid=None, timeout=10):
    """The game's visible window: titled "Kiuvola 2004", or of the process pid."""
    which = ["--pid", str(pid)] if pid else ["--name", "^Kiuvola 2004$"]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", *which],
                               env=env, capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise SystemExit("the game's window did not show")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def measure(build, game_args=(), samples=300, screen="1024x768"):
    """The key-to-screen times in ms, and the number of samples that saw no change."""
    server, display = xvfb.start(size=screen)
    game = None
    try:
        env = environment(display, "dummy")
        game = subprocess.Popen([os.path.join(build, "kiuvola2004"), *game_args], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = window_of(env)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        time.sleep(0.3)
        out = subprocess.run([os.path.join(build, "tests", "e2e", "xprobe"), "keytime", window,
                              str(samples), POINT, "space", "F2"], env=env, capture_output=True,
                             text=True, timeout=samples + 60).stdout.split("\n")
        times = [float(line.split()[1]) for line in out if line.startswith("sample")]
        return times, sum(1 for line in out if line == "miss")
    finally:
        if game and game.poll() is None:
            game.terminate()
            game.wait(10)
        xvfb.stop(server)


def summary(times, misses):
    if not times:
        return "no sample saw the steam"
    return ("median %.1f ms, p90 %.1f ms, worst %.1f ms (%d samples%s)"
            % (statistics.median(times), percentile(times, 90), max(times), len(times),
               ", %d missed" % misses if misses else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("game_args", nargs="*")
    args = parser.parse_args()
    print("key to screen:", summary(*measure(args.build, args.game_args, args.samples)))


if __name__ == "__main__":
    sys.exit(main())
