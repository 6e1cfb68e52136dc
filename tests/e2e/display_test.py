#!/usr/bin/env python3
"""The game's picture on larger screens: --scale N makes every pixel N x N in a window N times the
size; full screen (F11, Alt+Enter, the window manager's own request, or --fullscreen) scales the
picture by the largest whole factor that fits the desktop, centred on black, and comes back. Full
screen is granted only by a window manager: these tests run openbox on their X server. Run with
one case name; see CASES at the end."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

EDGE_GREY = (128, 128, 128)  # the sunken edge's outer ring, at the client area's corner


def geometry(x, window):
    """(width, height, left, top) of the window, as the X server has it now."""
    out = x.run("xwininfo", "-id", window)
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Width"]), int(values["Height"]), int(values["Absolute upper-left X"]),
            int(values["Absolute upper-left Y"]))


def wait_geometry(x, window, size, timeout=5):
    deadline = time.monotonic() + timeout
    while True:
        now = geometry(x, window)
        if now[:2] == size or time.monotonic() > deadline:
            return now
        time.sleep(0.05)


class WindowManager:
    """openbox on the test's X server, ready once it has claimed the screen."""

    def __init__(self, x, root):
        if shutil.which("openbox") is None:
            raise Failed("openbox is needed (tools/setup.sh --tests installs it)")
        self.log = open(os.path.join(root, "openbox.log"), "wb")
        self.proc = spawn(["openbox", "--sm-disable"], env=x.env, stdin=subprocess.DEVNULL,
                          stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in x.run("xprop", "-root", check=False):
                return
            time.sleep(0.05)
        raise Failed("openbox did not start")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)
        self.log.close()


def shown_at(frame, factor, left, top, point):
    """The colour of a back-buffer point on a picture scaled by factor with its corner at (left,
    top) of the frame."""
    cx, cy = client(point)
    return frame.at(left + cx * factor, top + cy * factor)


def check_scaled(checks, frame, factor, left, top, what):
    """The sauna, scaled: its background where it should be, each pixel factor x factor, and
    black around the picture."""
    for p in BG_POINTS[:3]:
        colour = shown_at(frame, factor, left, top, p)
        checks.that(near(colour, SAUNA, 10), "%s: %s shows %s, not the sauna" % (what, p, hexcolour(colour)))
    checks.that(frame.at(left, top) == EDGE_GREY, "%s: no edge at the picture's corner" % what)
    # Nearest neighbour: the gauge's edge, sharp, in blocks of factor x factor.
    cx, cy = client(GAUGE_POINTS[0])
    block = {frame.at(left + cx * factor + dx, top + cy * factor + dy)
             for dx in range(factor) for dy in range(factor)}
    checks.that(len(block) == 1, "%s: a pixel is not %d x %d of one colour: %s" % (what, factor, factor, block))
    if left > 0:
        checks.that(frame.at(left - 1, top + 10) == BLACK and frame.at(0, 0) == BLACK,
                    "%s: not black around the picture" % what)


def scaled_shot(g, factor, left, top, timeout=5):
    """A shot of the window once it shows the sauna scaled so (the frame after a change of size
    comes a moment later), or the last one taken when it does not within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        frame = g.shot()
        trial = Checks()
        check_scaled(trial, frame, factor, left, top, "")
        if not trial.failures or time.monotonic() > deadline:
            return frame
        time.sleep(0.05)


def scale_2(root, checks):
    # --scale 2: a window of 1600 x 1200 with the picture's every pixel 2 x 2.
    with Session(root, size="1700x1300") as s:
        g = s.game(args=("--scale", "2")).start()
        checks.that(geometry(s.x, g.window)[:2] == (1600, 1200),
                    "the window is %s, not 1600 x 1200" % (geometry(s.x, g.window)[:2],))
        check_scaled(checks, g.shot(), 2, 0, 0, "--scale 2")
        g.keys("key", "Escape")
        checks.that(g.wait_exit(2) == 0, "Escape did not end the scaled game with 0")


def full_screen(root, checks):
    # Under a window manager, at 1600 x 1200: F11 fills the screen at twice the size, F11 brings
    # the window back; Alt+Enter does the same, and so does the window manager's own request, in
    # and out.
    with Session(root, size="1600x1200") as s:
        wm = WindowManager(s.x, root)
        try:
            g = s.game().start()
            ways = [("F11", ("key", "F11"), ("key", "F11")),
                    ("Alt+Enter", ("key", "alt+Return"), ("key", "alt+Return")),
                    ("the window manager", "on", "off")]
            for name, into, back in ways:
                if isinstance(into, tuple):
                    g.keys(*into)
                else:
                    s.x.probe("fullscreen", g.window, into)
                size = wait_geometry(s.x, g.window, (1600, 1200))
                if not checks.that(size[:2] == (1600, 1200), "%s: the window is %s, not the screen" % (name, size)):
                    continue
                frame = scaled_shot(g, 2, 0, 0)
                check_scaled(checks, frame, 2, 0, 0, "%s, full screen" % name)
                if name == "F11":
                    frame.save("full_screen_1600x1200")
                if isinstance(back, tuple):
                    g.keys(*back)
                else:
                    s.x.probe("fullscreen", g.window, back)
                size = wait_geometry(s.x, g.window, (800, 600))
                checks.that(size[:2] == (800, 600), "%s: back, the window is %s, not 800 x 600" % (name, size))
                check_scaled(checks, scaled_shot(g, 1, 0, 0), 1, 0, 0, "%s, back in the window" % name)
            checks.that(g.alive(), "the game ended")
        finally:
            wm.close()


def wm_resize(root, checks):
    # A window manager that puts the window in full screen, or any other size, by its own
    # command: whatever the window's size, with --integer-scale the picture is scaled by the
    # largest whole factor that fits, centred on black (without, a fraction that still fits is
    # taken smoothly: panel_test.py). (No window manager here: the window is resized from outside.)
    with Session(root, size="1700x1300") as s:
        g = s.game(args=("--integer-scale",)).start()
        s.x.xdo("windowmove", g.window, "0", "0")  # on screen whole, so that it can be read back
        for size, factor, corner in (((1600, 1200), 2, (0, 0)), ((1000, 700), 1, (100, 50)),
                                     ((1700, 1300), 2, (50, 50)), ((800, 600), 1, (0, 0))):
            s.x.xdo("windowsize", g.window, str(size[0]), str(size[1]))
            got = wait_geometry(s.x, g.window, size)
            if not checks.that(got[:2] == size, "resized to %s, the window is %s" % (size, got[:2])):
                continue
            check_scaled(checks, scaled_shot(g, factor, corner[0], corner[1]), factor, corner[0], corner[1],
                         "at %d x %d" % size)
        checks.that(g.alive(), "the game ended")


def full_screen_centred(root, checks):
    # --fullscreen --integer-scale at 1024 x 768: the largest whole factor that fits is 1, so the
    # picture sits in the middle with black around it.
    with Session(root, size="1024x768") as s:
        wm = WindowManager(s.x, root)
        try:
            g = s.game(args=("--fullscreen", "--integer-scale")).start()
            size = wait_geometry(s.x, g.window, (1024, 768))
            if checks.that(size[:2] == (1024, 768), "--fullscreen: the window is %s" % (size,)):
                check_scaled(checks, scaled_shot(g, 1, 112, 84), 1, 112, 84, "--fullscreen at 1024 x 768")
            g.keys("key", "ctrl+q")
            checks.that(g.wait_exit(2) == 0, "Ctrl+Q did not end the full-screen game with 0")
        finally:
            wm.close()


def no_manager(root, checks):
    # X11 with no window manager, which alone grants a full screen: --fullscreen, and F11 after
    # it, leave the window as it is, the whole picture in it at its corner.
    with Session(root, size="1024x768") as s:
        g = s.game(args=("--fullscreen",)).start()
        for what in ("--fullscreen", "F11"):
            if what == "F11":
                g.keys("key", "F11")
            time.sleep(0.3)
            size = geometry(s.x, g.window)
            checks.that(size[:2] == (800, 600), "%s: the window is %s, not 800 x 600" % (what, size))
            frame = g.shot()
            check_scaled(checks, frame, 1, 0, 0, "%s with no window manager" % what)
            # The edge's far corner too: the whole picture, not a corner of a larger one.
            checks.that(frame.at(799, 599) == (255, 255, 255),
                        "%s: the window's far corner shows %s, not the edge" % (what, hexcolour(frame.at(799, 599))))
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(2) == 0, "Ctrl+Q did not end the game with 0")


CASES = {f.__name__: f for f in (scale_2, full_screen, wm_resize, full_screen_centred,
                                 no_manager)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
