#!/usr/bin/env python3
"""The settings file and the sound key through the built game: the file read at the start, its bad
lines named, the command line winning over it, --no-config, F11 and M written back with the
player's lines kept; M and --mute in the title, and a muted game's sounds unheard. Run with one
case name; see CASES at the end."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403
from display_test import WindowManager, geometry, wait_geometry  # noqa: E402
from player_test import LOST_TITLE, start, start_over, title, wait_lost, wait_title  # noqa: E402

MUTED = " (\u00e4\u00e4net pois)"


def settings_file(root):
    return os.path.join(root, "config", "kiuvola2004", "kiuvola2004.conf")


def write_settings(root, text):
    path = settings_file(root)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def read_settings(root):
    with open(settings_file(root), encoding="utf-8") as f:
        return f.read()


def wait_settings(root, wanted, timeout=3):
    deadline = time.monotonic() + timeout
    while True:
        now = read_settings(root)
        if now == wanted or time.monotonic() > deadline:
            return now
        time.sleep(0.02)


def config_file(root, checks):
    # The file's good lines are used and its bad one named, by file and line, on stderr; F11 and M
    # write their new state back in place, the player's comments, spaces and order kept.
    with Session(root, size="1600x1200") as s:
        wm = WindowManager(s.x, root)
        try:
            path = write_settings(root, "# mine\nmute = true   # nights\nvolume=3\npause-unfocused=yes\n")
            g = start(s.game())
            got = wait_title(g, TITLE + MUTED)
            checks.that(got == TITLE + MUTED, "mute=true in the file: the title is %r" % got)
            said = g.stderr_text()
            checks.that(said == "kiuvola2004: %s:3: unknown setting 'volume'\n" % path,
                        "stderr for the bad line: %r" % said)

            g.keys("key", "F11")
            size = wait_geometry(s.x, g.window, (1600, 1200))
            checks.that(size[:2] == (1600, 1200), "F11: the window is %s" % (size,))
            kept = "# mine\nmute = true   # nights\nvolume=3\npause-unfocused=yes\nfullscreen=true\n"
            got = wait_settings(root, kept)
            checks.that(got == kept, "after F11 the file holds %r" % got)
            g.keys("key", "F11")
            wait_geometry(s.x, g.window, (800, 600))
            g.keys("key", "m")
            got = wait_title(g, TITLE)
            checks.that(got == TITLE, "M: the title is %r" % got)
            kept = "# mine\nmute = false   # nights\nvolume=3\npause-unfocused=yes\nfullscreen=false\n"
            got = wait_settings(root, kept)
            checks.that(got == kept, "after F11 and M the file holds %r" % got)
            left = sorted(os.listdir(os.path.dirname(path)))
            checks.that(left == ["kiuvola2004.conf", "kiuvola2004.conf.lock"], "the folder holds %s" % left)
            g.keys("key", "ctrl+q")
            checks.that(g.wait_exit(2) == 0, "Ctrl+Q did not end the game with 0")

            # Started again, the game is as it was left: in a window, with its sound.
            g = start(s.game())
            got = wait_title(g, TITLE, timeout=1)
            checks.that(got == TITLE, "started again: the title is %r" % got)
            checks.that(geometry(s.x, g.window)[:2] == (800, 600), "started again: not in a window")
            g.keys("key", "ctrl+q")
            g.wait_exit(2)
        finally:
            wm.close()


def command_line_wins(root, checks):
    # The command line wins over the file, and --no-config neither reads it nor writes it.
    with Session(root, size="1700x1300") as s:
        text = "scale=2\nmute=true\nspeed=5\n"
        path = write_settings(root, text)
        g = start(s.game())
        checks.that(geometry(s.x, g.window)[:2] == (1600, 1200), "scale=2: the window is %s"
                    % (geometry(s.x, g.window)[:2],))
        said = g.stderr_text()
        checks.that(said == "kiuvola2004: %s:3: 'speed' wants a whole number from 10 to 100, not '5'\n"
                    % path, "stderr: %r" % said)
        g.keys("key", "ctrl+q")
        g.wait_exit(2)

        g = start(s.game(args=("--scale", "1")))
        checks.that(geometry(s.x, g.window)[:2] == (800, 600), "--scale 1 over scale=2: the window is %s"
                    % (geometry(s.x, g.window)[:2],))
        checks.that(wait_title(g, TITLE + MUTED) == TITLE + MUTED, "the file's mute=true was not kept")
        g.keys("key", "ctrl+q")
        g.wait_exit(2)

        g = start(s.game(args=("--no-config",)))
        checks.that(geometry(s.x, g.window)[:2] == (800, 600), "--no-config: the window is %s"
                    % (geometry(s.x, g.window)[:2],))
        got = wait_title(g, TITLE, timeout=1)
        checks.that(got == TITLE, "--no-config: the title is %r" % got)
        checks.that(g.stderr_text() == "", "--no-config: stderr %r" % g.stderr_text())
        g.keys("key", "m")
        checks.that(wait_title(g, TITLE + MUTED) == TITLE + MUTED, "--no-config: M did not mute")
        g.keys("key", "ctrl+q")
        g.wait_exit(2)
        checks.that(read_settings(root) == text, "--no-config: the file changed to %r" % read_settings(root))


def mute_key(root, checks):
    # M mutes: the title says so, and the rules' calls are unheard (the cold's call, here); M
    # again brings the sound back, and --mute starts muted.
    with Session(root) as s:
        g = start(s.game())
        g.keys("key", "m")
        got = wait_title(g, TITLE + MUTED)
        checks.that(got == TITLE + MUTED, "M: the title is %r" % got)
        if wait_lost(g, checks):
            got = wait_title(g, LOST_TITLE + MUTED)
            checks.that(got == LOST_TITLE + MUTED, "lost, muted: the title is %r" % got)
            g.keys("key", "p")  # after a loss P holds nothing: the title stays
            got = wait_title(g, "Kiuvola 2004 \u2013 tauko (P)" + MUTED, timeout=0.5)
            checks.that(got == LOST_TITLE + MUTED, "P after a loss, muted: the title is %r" % got)
            time.sleep(0.5)
            bursts = g.tone_bursts()
            checks.that(not any(bursts.values()), "muted, the game was heard: %s" % describe_bursts(bursts))
        g.keys("key", "m")
        start_over(g)
        checks.that(wait_title(g, TITLE) == TITLE, "M again: the title is %r" % title(g))
        if wait_lost(g, checks):
            time.sleep(0.5)
            bursts = g.tone_bursts()
            checks.that(len(bursts["tannehan_jaatuu"]) == 1, "unmuted, the cold's call: %s" % describe_bursts(bursts))
        g.keys("key", "ctrl+q")
        g.wait_exit(2)

        # M was kept (on, then off); --mute starts muted over it, and writes nothing itself.
        checks.that(read_settings(root) == "mute=false\n", "after M twice the file holds %r" % read_settings(root))
        os.remove(settings_file(root))
        g = start(s.game(args=("--mute",)))
        got = wait_title(g, TITLE + MUTED)
        checks.that(got == TITLE + MUTED, "--mute: the title is %r" % got)
        g.keys("key", "ctrl+q")
        g.wait_exit(2)
        checks.that(not os.path.exists(settings_file(root)), "a file was written with no F11 nor M")


CASES = {f.__name__: f for f in (config_file, command_line_wins, mute_key)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
