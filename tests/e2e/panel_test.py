#!/usr/bin/env python3
"""What the built game shows where the rules leave room, under openbox: the start panel of a paused
start, the pause's panel with the keys, a lost game's panel in full screen and in a window (clear
of the rules' bottom band, or none with --no-loss-panel), the picture filling a full screen
smoothly or by whole factors, and a --scale that does not fit the screen's work area. Run with
one case name; see CASES at the end."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403
from display_test import WindowManager, check_scaled, geometry, wait_geometry  # noqa: E402
from player_test import LOST_TITLE, PAUSED_TITLE, start, title, wait_title  # noqa: E402

PANEL = (0x38, 0x28, 0x18)  # the panels' ground
HEADING = (0xFF, 0xD0, 0x80)  # their headings
MUTED = " (\u00e4\u00e4net pois)"


def panel_box(frame, x, y0, y1):
    """The rows from y0 to y1 down column x that show the panel's ground: (first, last), or None."""
    rows = [y for y in range(y0, y1) if frame.at(x, y) == PANEL]
    return (rows[0], rows[-1]) if rows else None


def headings(frame, box):
    """How many pixels of the box (x0, y0, x1, y1, client coordinates) are the headings' colour."""
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if frame.at(x, y) == HEADING)


def keep(frame, name):
    """The picture kept as a PNG among the tests' artifacts, for a person to look at."""
    path = frame.save(name)
    if path:
        png = path[:-4] + ".png"
        subprocess.run([convert_tool(), path, png], check=False, timeout=30)
        print("picture:", png)


def band_in_view(checks, frame, what):
    """The rules' bottom band of a lost game's frame, whole: the needle hanging down on the gauge,
    the bucket, the two white readouts, and none of a panel's ground."""
    checks.that(frame.buf(NEEDLE_DOWN) == BLACK, "%s: the needle is not in view" % what)
    checks.that(all(near(frame.buf(p), GAUGE, 10) for p in GAUGE_POINTS[:2]), "%s: the gauge is not in view" % what)
    checks.that(frame.buf(BUCKET_POINTS[0]) in BUCKET.values(), "%s: the bucket is not in view" % what)
    white = lambda c: c == WHITE  # noqa: E731
    checks.that(frame.count(TEMPERATURE_TEXT, white) >= 20 and frame.count(POINTS_TEXT, white) >= 20,
                "%s: the readouts are not in view" % what)
    checks.that(frame.count((0, 480, 800, 596), lambda c: c == PANEL) == 0, "%s: a panel over the band" % what)


def start_panel(root, checks):
    # --paused: the first tick holds the game under a start panel, with the pause's title; P
    # starts the game and takes the panel away; a pause after that has its own panel, taller with
    # the level's figures. With no option there is no panel at the start.
    with Session(root) as s:
        wm = WindowManager(s.x, root)
        try:
            g = start(s.game(args=("--paused",)))
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "--paused: the title is not the pause's")
            time.sleep(0.2)
            frame = g.shot()
            box = panel_box(frame, 400, 0, 600)
            if checks.that(box is not None, "no start panel"):
                checks.that(headings(frame, (170, box[0], 630, box[1])) > 200, "no heading on the start panel")
            keep(frame, "start_panel")
            g.keys("key", "p")
            checks.that(wait_title(g, TITLE) == TITLE, "P did not start the game")
            time.sleep(0.2)
            checks.that(panel_box(g.shot(), 400, 0, 600) is None, "the start panel stayed in play")
            g.keys("key", "F2", "sleep", "0.05", "key", "p")
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "no pause")
            time.sleep(0.2)
            pause = panel_box(g.shot(), 400, 0, 600)
            checks.that(box and pause and pause[1] - pause[0] > box[1] - box[0],
                        "the pause's panel %s is not the start's %s" % (pause, box))
            g.keys("key", "ctrl+q")
            g.wait_exit(2)

            g = start(s.game())
            time.sleep(0.2)
            checks.that(title(g) == TITLE and panel_box(g.shot(), 400, 0, 600) is None,
                        "started with no option: %r, or a panel" % title(g))
        finally:
            wm.close()


def pause_panel(root, checks):
    # P puts a panel over the frame, with "Tauko" and the keys; M adds a line to it; P takes it
    # away, and the frame under it is the game's again. In full screen the panel scales with the
    # picture.
    with Session(root, size="1600x1200") as s:
        wm = WindowManager(s.x, root)
        try:
            g = start(s.game())
            played = g.shot()
            g.keys("key", "p")
            checks.that(wait_title(g, PAUSED_TITLE) == PAUSED_TITLE, "no pause")
            time.sleep(0.2)
            frame = g.shot()
            box = panel_box(frame, 400, 0, 600)
            if checks.that(box is not None, "no panel at the window's centre"):
                top, bottom = box
                # Taller than the keys alone: the level's figures are on it too.
                checks.that(30 < top < 300 < bottom < 570, "the panel spans rows %s" % (box,))
                checks.that(headings(frame, (170, top, 630, bottom)) > 200, "no heading on the panel")
            checks.that(near(frame.buf(BG_POINTS[2]), SAUNA, 10) and frame.buf(NEEDLE_DOWN) == played.buf(NEEDLE_DOWN),
                        "the frame around the panel changed")
            keep(frame, "pause_panel")

            g.keys("key", "m")
            checks.that(wait_title(g, PAUSED_TITLE + MUTED) == PAUSED_TITLE + MUTED, "M: no muted title")
            time.sleep(0.2)
            muted = panel_box(g.shot(), 400, 0, 600)
            checks.that(box and muted and muted[0] < box[0] and muted[1] > box[1],
                        "muted, the panel %s is not taller than %s" % (muted, box))
            g.keys("key", "m")

            g.keys("key", "F11")
            if checks.that(wait_geometry(s.x, g.window, (1600, 1200))[:2] == (1600, 1200), "F11: no full screen"):
                time.sleep(0.3)
                full = g.shot()
                doubled = panel_box(full, 800, 0, 1200)
                checks.that(box and doubled and abs(doubled[0] - 2 * box[0]) <= 2 and abs(doubled[1] - 2 * box[1] - 1) <= 2,
                            "in full screen the panel spans %s, not twice %s" % (doubled, box))
                g.keys("key", "F11")
                wait_geometry(s.x, g.window, (800, 600))

            g.keys("key", "p")
            checks.that(wait_title(g, TITLE) == TITLE, "P did not end the pause")
            time.sleep(0.2)
            after = g.shot()
            checks.that(panel_box(after, 400, 0, 600) is None, "the panel stayed after the pause")
            checks.that(near(after.buf((400, 300)), SAUNA, 10), "the sauna is not back under the panel: %s"
                        % hexcolour(after.buf((400, 300))))
        finally:
            wm.close()


def loss_panel(root, checks):
    # At 1920 x 1080 in full screen a lost game shows its panel over the picture, clear of the
    # rules' bottom band, and the black beside it stays black; in a window the panel is drawn as
    # well, the band's needle, gauge, bucket and readouts in view below it; F2 takes the panel
    # away. With --no-loss-panel the window keeps the bare picture, and full screen its panel.
    with Session(root, size="1920x1080") as s:
        wm = WindowManager(s.x, root)
        try:
            g = start(s.game(args=("--fullscreen",)))
            size = wait_geometry(s.x, g.window, (1920, 1080))
            if not checks.that(size[:2] == (1920, 1080), "--fullscreen: the window is %s" % (size,)):
                return
            checks.that(wait_title(g, LOST_TITLE, timeout=30) == LOST_TITLE, "not lost within 30 s")
            time.sleep(0.3)
            frame = g.shot()
            box = panel_box(frame, 960, 0, 1080)
            if checks.that(box is not None, "no panel over a lost game in full screen"):
                checks.that(box[0] > 100 and box[1] < 480 * 1.8, "the panel spans rows %s" % (box,))
                checks.that(headings(frame, (600, box[0], 1320, box[1])) > 200, "no heading on the panel")
            checks.that(frame.at(100, 540) == BLACK and frame.at(1819, 540) == BLACK, "not black beside the picture")
            keep(frame, "loss_panel_full_screen")

            g.keys("key", "F11")
            if checks.that(wait_geometry(s.x, g.window, (800, 600))[:2] == (800, 600), "F11: no window"):
                time.sleep(0.3)
                window = g.shot()
                box = panel_box(window, 400, 0, 600)
                if checks.that(box is not None, "no panel over a lost game in a window"):
                    checks.that(box[1] < 480, "the window's panel spans rows %s" % (box,))
                    checks.that(headings(window, (170, box[0], 630, box[1])) > 200, "no heading on the window's panel")
                band_in_view(checks, window, "in a window")
                keep(window, "loss_panel_window")
                g.keys("key", "F11")
                wait_geometry(s.x, g.window, (1920, 1080))
                time.sleep(0.3)
                checks.that(panel_box(g.shot(), 960, 0, 1080) is not None, "no panel in full screen again")
            g.keys("key", "F2")
            checks.that(wait_title(g, TITLE) == TITLE, "F2: no new game")
            # Gone with the new game's first frame: looked for at once, since the new game,
            # untouched, soon loses and shows a panel again.
            deadline = time.monotonic() + 2
            box = panel_box(g.shot(), 960, 0, 1080)
            while box is not None and time.monotonic() < deadline:
                time.sleep(0.02)
                box = panel_box(g.shot(), 960, 0, 1080)
            checks.that(box is None, "the panel stayed in the new game")
            g.keys("key", "ctrl+q")
            g.wait_exit(2)

            # In a window whatever the last game's F11 kept in the settings file.
            g = start(s.game(args=("--no-loss-panel", "--no-config")))
            checks.that(wait_title(g, LOST_TITLE, timeout=30) == LOST_TITLE, "--no-loss-panel: not lost within 30 s")
            time.sleep(0.3)
            bare = g.shot()
            checks.that(panel_box(bare, 400, 0, 600) is None, "--no-loss-panel: a panel in a window")
            checks.that(near(bare.buf((400, 300)), SAUNA, 10), "--no-loss-panel: the window is not the sauna")
            g.keys("key", "F11")
            if checks.that(wait_geometry(s.x, g.window, (1920, 1080))[:2] == (1920, 1080), "F11: no full screen"):
                time.sleep(0.3)
                checks.that(panel_box(g.shot(), 960, 0, 1080) is not None, "--no-loss-panel: no panel in full screen")
        finally:
            wm.close()


def fill(root, checks):
    # At 1920 x 1080 the whole factor is 1, and 1.8 still fits: the picture fills the height,
    # 1440 wide, black beside it, its edges blended; --integer-scale keeps it at 1x, centred.
    with Session(root, size="1920x1080") as s:
        wm = WindowManager(s.x, root)
        try:
            g = start(s.game(args=("--fullscreen",)))
            if checks.that(wait_geometry(s.x, g.window, (1920, 1080))[:2] == (1920, 1080), "no full screen"):
                time.sleep(0.3)
                frame = g.shot()
                for y in (0, 540, 1079):
                    checks.that(frame.at(239, y) == BLACK and frame.at(1680, y) == BLACK,
                                "row %d: not black beside the picture" % y)
                    checks.that(frame.at(240, y) != BLACK and frame.at(1679, y) != BLACK,
                                "row %d: the picture does not reach 240 and 1679" % y)
                checks.that(near(frame.at(240 + int(402 * 1.8), int(102 * 1.8)), SAUNA, 10), "no sauna in the picture")
                # The gauge's yellow meets the sauna in blended pixels, not in a hard step.
                cx, cy = client(GAUGE_POINTS[1])
                row = [frame.at(240 + x, int(cy * 1.8)) for x in range(int(140 * 1.8), int(160 * 1.8))]
                blends = [c for c in row if not near(c, GAUGE, 10) and not near(c, SAUNA, 10) and c != BLACK]
                checks.that(blends, "no blended pixels at the gauge's edge: %s" % row)
                keep(frame, "fill_1920x1080")
            g.keys("key", "ctrl+q")
            g.wait_exit(2)

            g = start(s.game(args=("--fullscreen", "--integer-scale")))
            if checks.that(wait_geometry(s.x, g.window, (1920, 1080))[:2] == (1920, 1080), "no full screen"):
                time.sleep(0.3)
                check_scaled(checks, g.shot(), 1, 560, 240, "--integer-scale at 1920 x 1080")
        finally:
            wm.close()


def scale_clamp(root, checks):
    # A --scale whose window would not fit the screen's work area takes the largest that does,
    # and says so in one line on stderr; one that fits is kept.
    for screen, asked, got in (("1920x1080", "2", 1), ("1600x1200", "3", 2)):
        folder = os.path.join(root, screen)
        os.makedirs(folder)
        with Session(folder, size=screen) as s:
            wm = WindowManager(s.x, s.root)
            try:
                g = start(s.game(args=("--scale", asked)))
                size = geometry(s.x, g.window)[:2]
                checks.that(size == (800 * got, 600 * got), "%s, --scale %s: the window is %s" % (screen, asked, size))
                said = g.stderr_text()
                checks.that(said.count("\n") == 1 and "at scale %s does not fit" % asked in said
                            and said.endswith("it opens at scale %d\n" % got),
                            "%s, --scale %s: stderr %r" % (screen, asked, said))
                g.keys("key", "ctrl+q")
                g.wait_exit(2)
            finally:
                wm.close()


CASES = {f.__name__: f for f in (start_panel, pause_panel, loss_panel, fill, scale_clamp)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
