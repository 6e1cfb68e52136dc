#!/usr/bin/env python3
"""The game on Wayland: Weston nested in the test's own X server, the game given only
WAYLAND_DISPLAY. Weston draws its whole output into one X window, where the game's window sits
wherever the shell put it: each look at the game first finds its frame there by the sunken edge.
Keys go to Weston's X window, and Weston hands them to the Wayland window it has focused. Run with
one case name; see CASES at the end."""

import os
import re
import subprocess
import sys
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403
import e2e  # noqa: E402
import ticks_test  # noqa: E402
from memory_test import ticks_in as memory_ticks  # noqa: E402
import weston  # noqa: E402

EDGE_GREY = (128, 128, 128)  # the sunken edge's outer ring, along the client area's top
EDGE_DARK = (64, 64, 64)  # its inner ring
APP_ID = "fi.kiuvola.Kiuvola2004"


def find_frame(frame):
    """Where the game's picture is in a shot of Weston's output, and its scale: (x, y, k), found
    by the top line of the sunken edge, 799 x k pixels of grey with white after them; None if it
    is not there."""
    grey = bytes(EDGE_GREY) * 200
    start = 0
    while True:
        i = frame.data.find(grey, start)
        if i < 0:
            return None
        start = i + 3
        if i % 3:
            continue
        pixel = i // 3
        x, y = pixel % frame.width, pixel // frame.width
        if x > 0 and frame.at(x - 1, y) == EDGE_GREY:
            continue  # inside a run already looked at
        run = 0
        while x + run < frame.width and frame.at(x + run, y) == EDGE_GREY:
            run += 1
        if run % 799 or x + run >= frame.width or frame.at(x + run, y) != WHITE:
            start = (pixel + run) * 3
            continue
        k = run // 799
        if y + k < frame.height and frame.at(x + k, y + k) == EDGE_DARK:
            return x, y, k
        start = (pixel + run) * 3


class WaylandWatch(e2e.Watch):
    """xprobe watching a few pixels of the game's frame, in Weston's X window."""

    def __init__(self, game, points, seconds):
        self.points = points
        self.lost_at = None
        ox, oy = game.origin
        k = game.scale
        sampled = [client(p) for p in list(points) + [NEEDLE_DOWN]]
        args = [XPROBE, "watch", game.window, str(seconds)] + ["%d,%d" % (ox + x * k, oy + y * k)
                                                               for x, y in sampled]
        self.proc = spawn(args, env=game.x.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.reader = e2e.LineReader(self.proc)
        self.history = []
        if self.next_change(5) is None:
            raise Failed("the pixel watch did not start")


class WaylandGame(e2e.Game):
    """The game on the session's Weston. Its window is Weston's X window; origin is where the game's
    frame sits in it, at scale 1."""

    def __init__(self, session, args=(), extra_env=None, scale=1):
        self.weston = session.weston
        self.expected_scale = scale  # the scale that find_window waits for
        env = dict(session.quiet_env, **(extra_env or {}))
        super().__init__(types.SimpleNamespace(env=self.weston.env), session.folder, session.root,
                         extra_env=env, args=args)
        self.x = session.x
        self.window = self.weston.window
        self.origin = None
        self.scale = 1

    def output(self):
        """All of Weston's output."""
        return Frame.from_ppm(subprocess.run([XPROBE, "shot", self.window], env=self.x.env,
                                             capture_output=True, timeout=10, check=True).stdout)

    def output_at(self, x, y):
        """One pixel of Weston's output: read far sooner than the whole of a large output."""
        return Frame.from_ppm(subprocess.run([XPROBE, "shot", self.window, str(x), str(y), "1", "1"],
                                             env=self.x.env, capture_output=True, timeout=10,
                                             check=True).stdout).at(0, 0)

    def wait_frame(self, timeout=10, scale=None):
        """(x, y, k) of the game's picture in Weston's output once it shows (at scale k, if
        given); fails if the game ends first, or if it does not show in time."""
        deadline = time.monotonic() + timeout
        while True:
            found = find_frame(self.output())
            if found and (scale is None or found[2] == scale):
                return found
            if not self.alive():
                raise Failed("the game ended (%s) before its frame showed: %s"
                             % (self.proc.returncode, self.stderr_text()))
            if time.monotonic() > deadline:
                self.output().save("wayland_no_frame")
                raise Failed("no game frame%s in Weston's output within %d s (found %s)"
                             % ("" if scale is None else " at scale %d" % scale, timeout, found))
            time.sleep(0.05)

    def find_window(self, timeout=10, scale=None):
        x, y, self.scale = self.wait_frame(timeout, scale=scale or self.expected_scale)
        self.origin = (x, y)
        self.weston.focus()
        return self.window

    def shot(self, box=None):
        """The client area at scale 1, or the part of it that a back-buffer box covers."""
        ox, oy = self.origin
        x0, y0, w, h = 0, 0, CLIENT_W, CLIENT_H
        if box:
            (x0, y0), w, h = client(box[:2]), box[2] - box[0], box[3] - box[1]
        frame = Frame.from_ppm(subprocess.run(
            [XPROBE, "shot", self.window, str(ox + x0), str(oy + y0), str(w), str(h)],
            env=self.x.env, capture_output=True, timeout=10, check=True).stdout)
        frame.x0, frame.y0 = x0, y0
        return frame

    def close(self):
        super().close()
        # Gone from the output too, so that the next game's frame is not taken for this one's.
        deadline = time.monotonic() + 3
        while self.weston.proc.poll() is None and time.monotonic() < deadline:
            if find_frame(self.output()) is None:
                break
            time.sleep(0.05)

    def watch(self, points, seconds):
        watch = WaylandWatch(self, points, seconds)
        self.watches.append(watch)
        return watch


class WaylandSession(Session):
    """An X server of the test's own with Weston nested in it, its output filling the screen, and a
    game folder."""

    def __init__(self, root, size=(1024, 768), **folder_options):
        # The X screen is a pixel wider and taller than Weston's window in its corner, so that the
        # pointer can leave the window and come in again (below).
        super().__init__(root, size="%dx%d" % (size[0] + 1, size[1] + 1), **folder_options)
        # No zenity on the way: SDL's message box on Wayland runs it, and the game's own report
        # window is what is tested.
        empty = os.path.join(root, "no-programs")
        os.makedirs(empty, exist_ok=True)
        self.quiet_env = {"PATH": empty}
        try:
            self.weston = weston.Weston(self.x, root, size)
        except BaseException:
            self.x.close()
            raise
        # Weston draws the pointer into its output: it waits in the corner, out of the way. It
        # comes into Weston's window from outside: Weston, mapped over the pointer, now and then
        # follows none of its moves until it has seen it come in, and takes every click at the
        # corner where its own pointer starts (its panel's terminal launcher). Keys go to Weston's
        # X window from the start.
        self.x.xdo("mousemove", str(size[0]), str(size[1]), "sleep", "0.1",
                   "mousemove", str(size[0] - 1), str(size[1] - 1))
        self.weston.focus()

    def game(self, **options):
        game = WaylandGame(self, **options)
        self.games.append(game)
        return game

    def __exit__(self, *exc):
        try:
            for game in self.games:
                game.close()
            self.weston.close()
        finally:
            self.x.close()
        return False


def check_scene(checks, frame, matches, what):
    """The fixture scene at scale 1: the background, the gauge and the full bucket."""
    for p in BG_POINTS:
        checks.that(matches(frame.buf(p)), "%s: background at %s is %s" % (what, p, hexcolour(frame.buf(p))))
    for p in GAUGE_POINTS:
        checks.that(frame.buf(p) == GAUGE, "%s: gauge at %s is %s" % (what, p, hexcolour(frame.buf(p))))
    for p in BUCKET_POINTS:
        checks.that(frame.buf(p) == BUCKET["taynna"], "%s: bucket at %s is %s" % (what, p, hexcolour(frame.buf(p))))


def check_edge(checks, frame, what):
    """The sunken edge, every pixel of both rings, and the picture inside it from its first pixel."""
    wrong = edge_wrong(frame)
    checks.that(not wrong, "%s: edge pixels wrong (%d), first: %s" % (what, len(wrong), wrong[:5]))
    for p in [(2, 2), (797, 2), (2, 597), (797, 597)]:
        checks.that(is_sauna(frame.at(*p)), "%s: frame corner at %s is %s" % (what, p, hexcolour(frame.at(*p))))


# ---- cases ------------------------------------------------------------------------------------

def first_frame(root, checks):
    # The window opens on Wayland with only WAYLAND_DISPLAY set, and its first frame is the scene,
    # pixel for pixel as on X11 at scale 1: the edge, the sauna, the gauge, the bucket.
    with WaylandSession(root) as s:
        g = s.game()
        began = time.monotonic()
        g.find_window()
        print("frame found %.3f s after the start, at %s" % (time.monotonic() - began, g.origin))
        frame = g.shot()
        check_edge(checks, frame, "first frame")
        check_scene(checks, frame, is_sauna, "first frame")
        # The heat starts at 90 and cools at random while Weston maps the window.
        heat = frame.temperature()
        checks.that(heat is not None and 60 <= heat <= 92, "the gauge shows %s, not 60 to 90" % heat)
        checks.that(g.alive(), "the game ended: %s" % g.stderr_text())
        checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())
        if checks.failures:
            frame.save("wayland_first_frame")
            g.output().save("wayland_first_frame_output")


def driver_choice(root, checks):
    # With both displays named and no driver, SDL takes X11: the window is on the X server, not in
    # Weston. SDL_VIDEODRIVER=wayland takes Wayland all the same.
    with WaylandSession(root) as s:
        both = {"DISPLAY": s.x.display}
        g = s.game(extra_env=both)
        window = s.x.find_window(g.proc, timeout=10, stderr=g.stderr_text)
        checks.that(find_frame(g.output()) is None, "both displays: the frame is in Weston's output")
        s.x.xdo("windowfocus", "--sync", window)
        s.x.xdo("key", "ctrl+q")
        checks.that(g.wait_exit(3) == 0, "both displays: Ctrl+Q did not end the game on X11 with 0")
        # Weston's X window has the X focus back before the next game opens in it: Weston hands
        # its keyboard to a window only while it has the focus itself, and a focus that moves
        # while the window maps may leave the keyboard with no one.
        s.weston.focus()
        g = s.game(extra_env=dict(both, SDL_VIDEODRIVER="wayland", WAYLAND_DEBUG="client"))
        g.find_window()
        checks.that(not s.x.visible(), "SDL_VIDEODRIVER=wayland: a window on the X server")
        wait_keyboard(g, True)
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(3) == 0, "SDL_VIDEODRIVER=wayland: Ctrl+Q did not end the game with 0")


def window(root, checks):
    # What the game tells the compositor, read from the client's side of the protocol: its app_id
    # (the desktop entry's id), its titles, and a size pinned to the frame's.
    with WaylandSession(root) as s:
        g = s.game(extra_env={"WAYLAND_DEBUG": "client"})
        g.find_window(timeout=20)
        g.keys("key", "p")
        time.sleep(0.5)
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(5) == 0, "Ctrl+Q did not end the game with 0")
        log = g.stderr_text()
        app_ids = set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', log))
        checks.that(app_ids == {APP_ID}, "app_id: %s, not %s" % (sorted(app_ids), APP_ID))
        titles = re.findall(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)', log)
        checks.that(titles[:1] == ["Kiuvola 2004"], "first title: %s" % titles[:1])
        checks.that("Kiuvola 2004 \u2013 tauko (P)" in titles, "no pause title after P: %s" % titles)
        sizes = re.findall(r"xdg_toplevel@\d+\.set_(min|max)_size\((\d+), (\d+)\)", log)
        last = {kind: (int(w), int(h)) for kind, w, h in sizes if (int(w), int(h)) != (0, 0)}
        checks.that(last.get("min") == last.get("max") and last.get("min", (0, 0))[0] == CLIENT_W,
                    "the window is not fixed at the frame's width: %s" % last)


def steam(root, checks):
    # A held Space shows the steam at once, and the sauna comes back a second after.
    def body(g, checks):
        wait_keyboard(g, True)  # Space only once the game has the keyboard
        watch = g.watch([BG_POINTS[0]], 5)
        checks.that(is_sauna(watch.current()[0]), "no sauna before the throw")
        began = time.monotonic()
        g.keys("keydown", "space", "sleep", "0.03", "keyup", "space")
        released = time.monotonic()
        shown = watch.wait_for(lambda c: is_steam(c[0]), 1, since=began)
        watch.spoiled_if_lost_before(released)
        if not checks.that(shown is not None, "no steam after Space"):
            return
        checks.that(shown.t <= released + 0.25, "steam came %.3f s after the release" % (shown.t - released))
        frame = g.shot()
        check_scene(checks, frame, is_steam, "steam")
        if checks.failures:
            frame.save("wayland_steam")
        ended = watch.wait_for(lambda c: is_sauna(c[0]), 3)
        if checks.that(ended is not None, "the steam did not end"):
            checks.that(0.97 <= ended.t - began <= 1.0 + 0.45,
                        "the steam ended %.3f s after the throw, not 1 s" % (ended.t - began))

    with WaylandSession(root) as s:
        s.attempts(checks, body, extra_env={"WAYLAND_DEBUG": "client"})


def wait_keyboard(g, focused, timeout=5):
    """Waits until the compositor has last told the game that its keyboard focus came (enter)
    or went (leave), as read from the client's side of the protocol."""
    deadline = time.monotonic() + timeout
    while True:
        told = re.findall(r"wl_keyboard@\d+\.(enter|leave)\(", g.stderr_text())
        if told and (told[-1] == "enter") == focused:
            return
        if time.monotonic() > deadline:
            g.output().save("wayland_focus")
            raise Failed("the keyboard focus did not %s the game within %d s (told %s)"
                         % ("come to" if focused else "leave", timeout, told[-4:]))
        time.sleep(0.05)


def last_title(g):
    titles = re.findall(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)', g.stderr_text())
    return titles[-1] if titles else None


def focus(root, checks):
    # The focus as the compositor tells it: with --pause-unfocused, another window in front (one
    # of Weston's demo clients) pauses the game, which says so in its title. At a tenth of the pace
    # the untouched game is not lost to the cold before the focus goes: a lost game has nothing to
    # pause.
    paused = "Kiuvola 2004 \u2013 tauko (P)"
    with WaylandSession(root) as s:
        g = s.game(args=("--pause-unfocused", "--speed", "10"), extra_env={"WAYLAND_DEBUG": "client"})
        g.find_window()
        wait_keyboard(g, True)
        time.sleep(0.2)
        checks.that(last_title(g) != paused, "paused while it has the focus: %r" % last_title(g))
        other = spawn(["weston-flower"], env=g.weston.env, stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_keyboard(g, False)
            deadline = time.monotonic() + 2
            while last_title(g) != paused and time.monotonic() < deadline:
                time.sleep(0.05)
            checks.that(last_title(g) == paused, "the focus went to another window, and the game "
                        "did not pause (its title is %r)" % last_title(g))
        finally:
            other.terminate()
            other.wait(5)


def check_scaled(checks, g, k, corner, what):
    """Weston's output holds the picture at scale k with its corner at corner, black around it,
    and no pointer over it."""
    # Weston draws its own pointer where it rests (the output's corner) until the game's surface
    # comes under it, and the game's word to hide it there follows: the corner is looked at again
    # until then.
    left, top = corner
    outside = [(0, 0), (left - 1, top + 10), (g.weston.size[0] - 1, g.weston.size[1] - 1)]
    deadline = time.monotonic() + 5
    while True:
        frame = g.output()
        found = find_frame(frame)
        black = left == 0 or all(frame.at(*p) == BLACK for p in outside)
        if (found == (corner[0], corner[1], k) and black) or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    if not checks.that(found == (corner[0], corner[1], k), "%s: the picture is at %s, not %s at scale %d"
                       % (what, found, corner, k)):
        frame.save("wayland_scaled")
        return
    for p in BG_POINTS[:3]:
        cx, cy = client(p)
        colour = frame.at(left + cx * k, top + cy * k)
        checks.that(is_sauna(colour), "%s: %s shows %s, not the sauna" % (what, p, hexcolour(colour)))
    cx, cy = client(GAUGE_POINTS[0])
    block = {frame.at(left + cx * k + dx, top + cy * k + dy) for dx in range(k) for dy in range(k)}
    checks.that(block == {GAUGE}, "%s: a pixel is not %d x %d of the gauge's colour: %s" % (what, k, k, block))
    if left > 0:
        # Not the bottom right corner: the pointer waits there, and until the game has hidden it
        # over its full screen, its picture may show there.
        outside = [(0, 0), (left - 1, top + 10), (frame.width - 1, top + 10)]
        lit = [(p, hexcolour(frame.at(*p))) for p in outside if frame.at(*p) != BLACK]
        checks.that(not lit, "%s: not black around the picture: %s" % (what, lit))
    # The pointer, moved to the middle of the picture, is not drawn there. The picture under it
    # may change meanwhile (a game in play is lost within seconds, and its loss panel covers the
    # middle): the look is taken again until the picture was the same before and after it.
    middle = (left + 400 * k, top + 200 * k)
    box = [(middle[0] + dx, middle[1] + dy) for dx in range(12) for dy in range(16)]
    for _ in range(3):
        before = [frame.at(*p) for p in box]
        g.x.xdo("mousemove", str(middle[0]), str(middle[1]))
        time.sleep(0.3)
        around = g.output()
        g.x.xdo("mousemove", str(frame.width - 1), str(frame.height - 1))
        time.sleep(0.3)
        frame = g.output()
        if [frame.at(*p) for p in box] == before:
            break
    drawn = [p for p, colour in zip(box, before) if around.at(*p) != colour]
    before = before[0]
    checks.that(not drawn, "%s: the pointer shows over the picture at %s (%s)" % (what, middle, hexcolour(before)))


def full_screen(root, checks):
    # On a 1700 x 1300 output the largest whole factor is 2, centred (with --integer-scale: the
    # smooth fill is panel_test.py's): F11 and Alt+Enter into full screen and back, the
    # compositor's own full screen (Weston's Super+Shift+F) in and out, and --fullscreen from the
    # start, which Ctrl+Q ends.
    size = (1700, 1300)
    with WaylandSession(root, size=size) as s:
        g = s.game(args=("--integer-scale",))
        g.find_window()
        ways = [("F11", ("key", "F11")), ("Alt+Enter", ("key", "alt+Return")),
                ("the compositor", ("key", "super+shift+f"))]
        for name, keys in ways:
            g.keys(*keys)
            check_scaled(checks, g, 2, (50, 50), "%s, full screen" % name)
            if name == "F11":
                g.output().save("wayland_full_screen")
            g.keys(*keys)
            try:
                g.wait_frame(5, scale=1)
            except Failed as e:
                checks.that(False, "%s: not back in the window: %s" % (name, e))
        checks.that(g.alive(), "the game ended: %s" % g.stderr_text())
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(3) == 0, "Ctrl+Q did not end the game with 0")

        g = s.game(args=("--fullscreen", "--integer-scale"))
        g.wait_frame(10)
        s.weston.focus()
        check_scaled(checks, g, 2, (50, 50), "--fullscreen")
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(3) == 0, "Ctrl+Q did not end the full-screen game with 0")


def quit_keys(root, checks):
    # Ctrl+Q, Escape and the close box of the title bar each end a game in play at once, with
    # status 0 and nothing on stderr.
    with WaylandSession(root) as s:
        for how in ("Ctrl+Q", "Escape", "the close box"):
            g = s.game().start()
            if how == "Ctrl+Q":
                g.keys("key", "ctrl+q")
            elif how == "Escape":
                g.keys("key", "Escape")
            else:
                # libdecor's title bar, above the frame: the close button at its right end. On a
                # machine under full load a click there is now and then lost between Weston and
                # libdecor: it is made again, a second apart.
                x, y = g.origin
                for _ in range(3):
                    s.x.xdo("mousemove", str(x + CLIENT_W - 12), str(y - 12), "click", "1")
                    if g.wait_exit(1) is not None:
                        break
            status = g.wait_exit(3)
            checks.that(status == 0, "%s: exit status %s within 3 s" % (how, status))
            checks.that(g.stderr_text() == "", "%s: stderr: %r" % (how, g.stderr_text()))
            s.x.xdo("mousemove", "1023", "767")


REPORT_SIZE = (440, 150)
FACE = (212, 208, 200)  # the report window's face


def report_window(root, checks):
    # A picture that cannot be read: the line on stderr, the game's own report window on the
    # Wayland desktop, and exit status 1 once Return dismisses it.
    with WaylandSession(root) as s:
        path = os.path.join(os.path.realpath(s.folder), "pics", "mittarik.bmp")
        os.remove(path)
        expected = "kiuvola2004: run-time error: File not found: %s\n" % path
        g = s.game()
        deadline, box = time.monotonic() + 10, None
        while time.monotonic() < deadline and box is None and g.alive():
            frame = g.output()
            face = bytes(FACE) * REPORT_SIZE[0]
            i = frame.data.find(face)
            box = None if i < 0 or i % 3 else (i // 3 % frame.width, i // 3 // frame.width)
            time.sleep(0.05)
        if not checks.that(box is not None, "no report window (status %s, stderr %r)"
                           % (g.proc.poll(), g.stderr_text())):
            g.output().save("wayland_report")
            return
        checks.that(g.alive(), "the game did not wait on its report window")
        checks.that(g.stderr_text() == expected, "stderr %r, not %r" % (g.stderr_text(), expected))
        text = sum(1 for y in range(box[1] + 8, box[1] + 100) for x in range(box[0], box[0] + REPORT_SIZE[0])
                   if max(frame.at(x, y)) <= 0x40)
        checks.that(text >= 50, "no black text in the report window (%d dark pixels)" % text)
        checks.that(find_frame(frame) is None, "the game's window was shown")
        s.weston.focus()
        g.keys("key", "Return")
        status = g.wait_exit(5)
        checks.that(status == 1, "exit status %s after Return" % status)
        checks.that(g.stderr_text() == expected, "stderr after the report %r" % g.stderr_text())


def report_cannot_draw(root, checks):
    # A display where no window can be drawn in (SDL's surface, the game's fallback where the
    # compositor shares no memory, told from outside to do without its acceleration, so that
    # windows there have none): the game that cannot draw its
    # frame, and a picture that cannot be read, each give their line on stderr and exit status 1
    # at once, with no report window waited on.
    with WaylandSession(root) as s:
        path = os.path.join(os.path.realpath(s.folder), "pics", "mittarik.bmp")
        cases = [("the frame", "Cannot draw in the window: the wayland driver gives it no surface"),
                 ("a missing picture", "File not found: %s" % path)]
        for what, error in cases:
            if what == "a missing picture":
                os.remove(path)
            g = s.game(extra_env={"SDL_FRAMEBUFFER_ACCELERATION": "0", "KIUVOLA_PRESENT": "sdl"})
            status = g.wait_exit(2)
            checks.that(status == 1, "%s: exit status %s within 2 s (stderr %r)" % (what, status, g.stderr_text()))
            expected = "kiuvola2004: run-time error: %s\n" % error
            checks.that(g.stderr_text() == expected, "%s: stderr %r, not %r" % (what, g.stderr_text(), expected))


def no_compositor(root, checks):
    # WAYLAND_DISPLAY naming no compositor and no DISPLAY: one line naming the socket, exit status
    # 1 within 2 s.
    folder = game_folder(root)
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    missing = os.path.join(root, "no-such-socket")
    cases = [("wayland-kiuvola-none", runtime,
              "cannot open Wayland display %s" % os.path.join(runtime, "wayland-kiuvola-none")),
             (missing, runtime, "cannot open Wayland display %s" % missing),
             ("wayland-kiuvola-none", None,
              "cannot open Wayland display wayland-kiuvola-none: XDG_RUNTIME_DIR is not set")]
    for name, runtime_dir, why in cases:
        env = clean_env()
        env.pop("XDG_RUNTIME_DIR", None)
        if runtime_dir:
            env["XDG_RUNTIME_DIR"] = runtime_dir
        env.update(WAYLAND_DISPLAY=name, SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(root, "audio.raw"))
        began = time.monotonic()
        try:
            result = subprocess.run([os.path.join(folder, "kiuvola2004")], cwd=root, env=env,
                                    capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            checks.that(False, "WAYLAND_DISPLAY=%s: still running after 10 s" % name)
            continue
        took = time.monotonic() - began
        err = result.stderr.decode(errors="replace")
        expected = "kiuvola2004: no display: %s\n" % why
        checks.that(result.returncode == 1, "WAYLAND_DISPLAY=%s: exit status %d" % (name, result.returncode))
        checks.that(err == expected, "WAYLAND_DISPLAY=%s: stderr %r, not %r" % (name, err, expected))
        checks.that(took < 2, "WAYLAND_DISPLAY=%s: took %.2f s" % (name, took))


def swim_starts(history):
    """The times at which the lake came on screen."""
    starts, swimming = [], False
    for change in history:
        now = ticks_test.is_swim(change.colours[0])
        if now and not swimming:
            starts.append(change.t)
        swimming = now
    return starts


def full_screen_tick_rate(root, checks, size, args, corner, scale):
    """The tick rate in full screen on an output of that size, timed by its pixels over 10 s of
    play with A, S and I held, the picture at the corner and scale given. From one swim's first
    frame to the next there are the swim's 72 ticks and the next round's: 46 for the second, 10
    more for each after. The rounds draw a frame every tick (the points rise), so a frame that
    held up the ticks would show here."""
    def body(g, checks):
        watch = g.watch([BG_POINTS[0]], ticks_test.SECONDS + 10)
        g.keys("keydown", "s", "keydown", "a", "keydown", "i")
        time.sleep(ticks_test.SECONDS)
        g.keys("keyup", "a", "keyup", "s", "keyup", "i")
        watch.drain()
        starts = swim_starts(watch.history)
        watch.spoiled_if_lost_before(starts[-1] if starts else time.monotonic(), "the swims")
        if len(starts) < 4:
            raise Spoiled("only %d swims in %d s" % (len(starts), ticks_test.SECONDS))
        ticks = sum(72 + 36 + 10 * n for n in range(1, len(starts)))
        spent = starts[-1] - starts[0]
        rate = ticks / spent
        print("Wayland, full screen at %d x %d: %d ticks from the first swim to the %s in %.3f s "
              "= %.2f ticks/s"
              % (size[0], size[1], ticks, ["", "", "second", "third", "fourth", "fifth", "sixth",
                                           "seventh", "eighth", "ninth"][min(len(starts), 9)],
                 spent, rate), flush=True)
        checks.that(ticks_test.LOW <= rate <= ticks_test.HIGH, "%.2f ticks/s, not %g..%g"
                    % (rate, ticks_test.LOW, ticks_test.HIGH))
        checks.that((g.origin, g.scale) == (corner, scale), "the picture is at %s at scale %d, not "
                    "%s at %d in full screen" % (g.origin, g.scale, corner, scale))

    with WaylandSession(root, size=size) as s:
        s.attempts(checks, body, tries=3, args=args, scale=scale)


def ticks_full_screen(root, checks):
    # On a 1024 x 768 output with --integer-scale: the picture at scale 1, centred on black.
    full_screen_tick_rate(root, checks, (1024, 768), ("--fullscreen", "--integer-scale"), (112, 84), 1)


def ticks_full_screen_large(root, checks):
    # On a 1600 x 1200 output: the picture at scale 2 fills it, four times the pixels a frame.
    full_screen_tick_rate(root, checks, (1600, 1200), ("--fullscreen",), (0, 0), 2)


PANEL = (0x38, 0x28, 0x18)  # the panels' ground
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demos", "cold.kvdemo")


def settled(g, shot, after, timeout=30):
    """The shot once the game's picture has held still for a second, no sooner than `after` s
    from now; None if it does not within the timeout."""
    began = time.monotonic()
    time.sleep(after)
    last = shot()
    since = time.monotonic()
    while time.monotonic() - began < timeout:
        time.sleep(0.25)
        now = shot()
        if now.data != last.data:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= 1.0:
            return now
    return None


OWN_BUFFERS_SIZE = (1700, 1300)
# The ways the picture is shown: in the window at scale 1 and 2, in full screen by whole factors
# and smoothly.
OWN_BUFFERS_WAYS = {"window": ("the window", ()),
                    "window_scale_2": ("the window at scale 2", ("--scale", "2")),
                    "full_screen_whole": ("full screen, whole factors", ("--fullscreen", "--integer-scale")),
                    "full_screen_smooth": ("full screen, smooth", ("--fullscreen",))}


def own_buffers_like_sdl(root, checks, way, way_args):
    # The game's own shared-memory buffers and SDL's window surface (KIUVOLA_PRESENT=sdl) show the
    # same pictures, pixel for pixel, in one of the ways above: a game paused on its first frame
    # under the pause's panel, and a replay's last frame (under the loss's panel in full screen).
    # The replay is that of a recorded game, so that its frames are the same each time. One way a
    # case, each on a Weston of its own, so that the four run side by side.
    size = OWN_BUFFERS_SIZE
    scenes = [("paused", ("--play", DEMO, "--paused"), 1.0),
              ("the replay's end", ("--play", DEMO), memory_ticks(DEMO) / 100.0)]
    with WaylandSession(root, size=size) as s:
        for scene, scene_args, after in scenes:
            shots = {}
            for path, env in (("own buffers", {}), ("SDL's surface", {"KIUVOLA_PRESENT": "sdl"})):
                g = s.game(args=way_args + scene_args, extra_env=env)
                if way.startswith("the window"):
                    k = 2 if "scale 2" in way else 1
                    g.find_window(timeout=20, scale=k)

                    def shot(g=g, k=k):
                        return Frame.from_ppm(subprocess.run(
                            [XPROBE, "shot", g.window, str(g.origin[0]), str(g.origin[1]),
                             str(CLIENT_W * k), str(CLIENT_H * k)],
                            env=g.x.env, capture_output=True, timeout=10, check=True).stdout)
                else:
                    # Smooth, the picture has no edge that find_frame knows: its sauna, then.
                    deadline = time.monotonic() + 20
                    while not is_sauna(g.output().at(size[0] // 2, 120)) and g.alive() \
                            and time.monotonic() < deadline:
                        time.sleep(0.05)
                    shot = g.output
                shots[path] = settled(g, shot, after)
                checks.that(g.stderr_text() == "", "%s, %s, %s: stderr %r" % (way, scene, path, g.stderr_text()))
                g.keys("key", "ctrl+q")
                checks.that(g.wait_exit(3) == 0, "%s, %s, %s: Ctrl+Q did not end it" % (way, scene, path))
                s.weston.focus()
            own, sdl = shots["own buffers"], shots["SDL's surface"]
            what = "%s, %s" % (way, scene)
            if not checks.that(own is not None and sdl is not None, "%s: the picture did not settle" % what):
                continue
            differ = sum(1 for i in range(0, len(own.data), 3) if own.data[i:i + 3] != sdl.data[i:i + 3])
            if not checks.that((own.width, own.height) == (sdl.width, sdl.height) and differ == 0,
                               "%s: %d pixels differ between the game's own buffers and SDL's surface"
                               % (what, differ)):
                tag = re.sub(r"\W+", "_", what)
                own.save("wayland_own_" + tag)
                sdl.save("wayland_sdl_" + tag)


def panels(root, checks):
    # At 1920 x 1080 in full screen the picture fills the height, 1440 wide and smooth, with black
    # beside it; P shows the pause's panel over it and takes it away; an untouched game, lost to
    # the cold, shows the loss's panel.
    with WaylandSession(root, size=(1920, 1080)) as s:
        g = s.game(args=("--fullscreen",), extra_env={"WAYLAND_DEBUG": "client"})
        deadline = time.monotonic() + 10
        while True:
            frame = g.output()
            if is_sauna(frame.at(960, 200)) or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if not checks.that(is_sauna(frame.at(960, 200)), "no full-screen sauna: %s" % hexcolour(frame.at(960, 200))):
            return
        for y in (10, 540, 1070):
            checks.that(frame.at(239, y) == BLACK and frame.at(1680, y) == BLACK and
                        frame.at(241, y) != BLACK and frame.at(1678, y) != BLACK,
                        "row %d: the picture does not span 240 to 1679" % y)
        s.weston.focus()
        # P only once the game has the keyboard: a key before that reaches no one.
        wait_keyboard(g, True)
        g.keys("key", "p")
        deadline = time.monotonic() + 5
        while g.output_at(960, 540) != PANEL and time.monotonic() < deadline:
            time.sleep(0.05)
        paused = g.output()
        checks.that(paused.at(960, 540) == PANEL, "P: no panel at the centre: %s" % hexcolour(paused.at(960, 540)))
        paused.save("wayland_pause_panel")
        g.keys("key", "p")
        # Gone with the next frame: looked for at once, one pixel at a time, since the game plays
        # on and, untouched, soon shows the loss's panel in the same place.
        deadline = time.monotonic() + 2
        centre = g.output_at(960, 540)
        while centre == PANEL and time.monotonic() < deadline:
            time.sleep(0.01)
            centre = g.output_at(960, 540)
        checks.that(centre != PANEL, "the pause's panel stayed")
        deadline = time.monotonic() + 30
        while g.output_at(960, 540) != PANEL and time.monotonic() < deadline:
            time.sleep(0.1)
        lost = g.output()
        checks.that(lost.at(960, 540) == PANEL, "no panel over the lost game within 30 s")
        lost.save("wayland_loss_panel")
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(3) == 0, "Ctrl+Q did not end the game with 0")


CASES = {f.__name__: f for f in (panels, first_frame, driver_choice, window, steam, focus, full_screen, quit_keys, report_window,
                                 report_cannot_draw, no_compositor, ticks_full_screen,
                                 ticks_full_screen_large)}
CASES.update({"own_buffers_like_sdl." + key:
              lambda root, checks, way=way: own_buffers_like_sdl(root, checks, *way)
              for key, way in OWN_BUFFERS_WAYS.items()})

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
