#!/usr/bin/env python3
"""What the game remembers, through the built game: a lost game's title with its score and the
best, --scores, a run recorded with --record, replayed with --play to the same last frame, timed
with --timedemo, and demos that are not whole refused or cut short. Run with one case name; see
CASES at the end."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403
from player_test import LOST_TITLE, PAUSED_TITLE, score_and_lose, start, start_over, title, wait_lost, wait_title  # noqa: E402

LOST = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: %d pistett\u00e4, %s (F2: uusi peli)"
RECORD = "uusi enn\u00e4tys!"
REPLAY = "Kiuvola 2004 \u2013 toisto"
REPLAY_ENDED = "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi"


def run(s, *args, timeout=20):
    """The game run to its end with these arguments: status, stdout, stderr."""
    env = dict(s.x.env, SDL_AUDIODRIVER="dummy")
    done = subprocess.run([os.path.join(s.folder, "kiuvola2004"), *args], env=env, cwd=s.root,
                          capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def ticks_in(path):
    """The main ticks a whole demo holds, read as its manual page tells."""
    with open(path, "rb") as f:
        data = f.read()
    at, ticks = 8 + 2 + 1 + data[10] + 1, 0
    while at < len(data):
        if data[at] < 0x80:
            ticks, at = ticks + 1, at + 5
        else:
            at += 1
    return ticks


def wait_record(g, timeout=10):
    """The points of a lost game that the title calls a new record, or None."""
    pattern = re.escape(LOST % (999999, RECORD)).replace("999999", r"(\d+)")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = re.fullmatch(pattern, title(g))
        if found:
            return int(found.group(1))
        time.sleep(0.02)
    return None


def scores(root, checks):
    # An untouched game lost to the cold scores nothing: no table, no record. A game that scored
    # is then the record; an untouched one after it gives the best without going into the table.
    # --scores lists the one game with its demo, which exists.
    with Session(root) as s:
        status, out, err = run(s, "--scores")
        checks.that(status == 0 and len(out.splitlines()) == 1 and "No games" in out,
                    "--scores with no games: %s %r %r" % (status, out, err))
        data = os.path.join(root, "data", "kiuvola2004")
        g = start(s.game())
        if not wait_lost(g, checks):
            return
        got = wait_title(g, LOST_TITLE)
        checks.that(got == LOST_TITLE, "the untouched loss's title is %r" % got)
        checks.that(not os.path.exists(os.path.join(data, "scores.tsv")), "a game of nothing made a table")
        start_over(g)
        if not score_and_lose(g, checks):
            return
        points = wait_record(g)
        checks.that(points is not None and points > 0, "the scoring loss's title is %r" % title(g))
        if points is None:
            return
        g.keys("key", "p")
        wait_title(g, PAUSED_TITLE, timeout=0.5)
        g.keys("key", "p")
        got = wait_title(g, LOST % (points, RECORD))
        checks.that(got == LOST % (points, RECORD), "after a pause the loss's title is %r" % got)
        start_over(g)
        if not wait_lost(g, checks):
            return
        best = LOST % (0, "paras %d" % points)
        got = wait_title(g, best)
        checks.that(got == best, "the untouched loss after it: the title is %r" % got)
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(2) == 0, "Ctrl+Q did not end the game")
        checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())

        with open(os.path.join(data, "scores.tsv")) as f:
            lines = f.read().splitlines()
        checks.that(lines[0] == "# kiuvola2004 scores 1" and len(lines) == 2,
                    "the table: %r" % lines)
        fields = [line.split("\t") for line in lines[1:]]
        checks.that(all(len(f) == 6 and f[0] == str(points) and f[3] == "100" and
                        re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", f[4]) for f in fields),
                    "the table's games: %r" % fields)
        status, out, err = run(s, "--scores")
        shown = out.splitlines()
        checks.that(status == 0 and err == "", "--scores: %s %r" % (status, err))
        checks.that(len(shown) == 2 and "speed 100%" in shown[0], "--scores printed %r" % shown)
        for line in shown[1:]:
            path = line.split()[-1]
            checks.that(os.path.isfile(path) and path.startswith(os.path.join(data, "demos")),
                        "the demo %r of %r" % (path, line))
            # The table's demo replays its game to the loss.
            if os.path.isfile(path):
                status, out, err = run(s, "--timedemo", path)
                checks.that(status == 0 and out.startswith("timedemo: "), "its timedemo: %r %r" % (out, err))


def record_play_time(root, checks):
    # A game recorded while the player whisks and scores, then lost to the cold; its replay shows
    # the same last frame, whatever keys the player holds, at another speed too; timed, it prints
    # its ticks. The recorded game keeps its bare picture, with no loss panel over it, as the
    # replay's window does.
    demo = os.path.join(root, "run.kvdemo")
    with Session(root) as s:
        g = start(s.game(args=("--record", demo, "--no-loss-panel")))
        g.keys("keydown", "a", "keydown", "s", "sleep", "0.3", "keyup", "a", "keyup", "s")
        if not wait_lost(g, checks):
            return
        time.sleep(0.3)
        recorded = g.shot()
        g.keys("key", "ctrl+q")
        checks.that(g.wait_exit(2) == 0, "the recorded game did not end on Ctrl+Q")
        ticks = ticks_in(demo)
        lost = [l for l in open(os.path.join(root, "data", "kiuvola2004", "scores.tsv")).read().splitlines()[1:]]
        checks.that(len(lost) == 1 and int(lost[0].split("\t")[0]) > 0,
                    "the recorded game's score: %r" % lost)
        # Every tick of the game, which the table says how long it lasted (the cold takes it
        # after a random number of ticks), and those the lost game ran until Ctrl+Q.
        length = int(lost[0].split("\t")[2]) if len(lost) == 1 else 0
        print("the demo holds %d ticks, the game lasted %d" % (ticks, length))
        checks.that(length > 0 and ticks >= length, "the demo holds %d ticks, the game lasted %d" % (ticks, length))

        for speed in ("100", "50"):
            p = start(s.game(args=("--play", demo, "--speed", speed)))
            checks.that(title(p) == REPLAY, "speed %s: the title while it plays is %r" % (speed, title(p)))
            # The player's game keys do nothing in a replay.
            p.keys("keydown", "space", "keydown", "i")
            limit = ticks / 100 * (2 if speed == "50" else 1) + 10
            got = wait_title(p, REPLAY_ENDED, timeout=limit)
            p.keys("keyup", "space", "keyup", "i")
            checks.that(got == REPLAY_ENDED, "speed %s: the title at the end is %r" % (speed, got))
            time.sleep(0.2)
            checks.that(p.shot().data == recorded.data, "speed %s: the replay's last frame is not the game's" % speed)
            p.keys("key", "Escape")
            checks.that(p.wait_exit(2) == 0, "speed %s: Escape did not end the replay" % speed)
            checks.that(p.stderr_text() == "", "speed %s: stderr %r" % (speed, p.stderr_text()))
        lost_after = open(os.path.join(root, "data", "kiuvola2004", "scores.tsv")).read().splitlines()[1:]
        checks.that(lost_after == lost, "a replay touched the scores: %r" % lost_after)

        status, out, err = run(s, "--timedemo", demo, timeout=60)
        m = re.fullmatch(r"timedemo: (\d+) ticks in ([0-9.]+) s \((\d+) ticks/s, ([0-9.]+) \u00b5s a tick\)\n", out)
        checks.that(status == 0 and m is not None, "--timedemo: %s %r %r" % (status, out, err))
        if m:
            checks.that(int(m.group(1)) == ticks, "timed %s ticks of %d" % (m.group(1), ticks))
            print(out.strip())
        checks.that(err == "", "--timedemo's stderr: %r" % err)


def refuse_damaged(root, checks):
    # A file that is no demo, a damaged header and a newer version: one line naming the file and
    # what is wrong, status 2, no window. A demo cut off in an event plays to its last whole tick.
    with Session(root) as s:
        cases = {
            "picture.kvdemo": (b"\x89PNG\r\n\x1a\n" + b"\0" * 40, "not a demo"),
            "header.kvdemo": (b"KIUVDEMO\x01\x00\x03" + b"1.0" + b"\x05", "damaged header"),
            "newer.kvdemo": (b"KIUVDEMO\x02\x00\x03" + b"1.0" + b"\x64" + b"\x00" * 5, "newer"),
            "missing.kvdemo": (None, "No such file"),
        }
        for name, (content, why) in cases.items():
            path = os.path.join(root, name)
            if content is not None:
                with open(path, "wb") as f:
                    f.write(content)
            for option in ("--play", "--timedemo"):
                started = time.monotonic()
                status, out, err = run(s, option, path)
                checks.that(status == 2, "%s %s: status %s" % (option, name, status))
                checks.that(err.count("\n") == 1 and path in err and why in err,
                            "%s %s: stderr %r" % (option, name, err))
                checks.that(time.monotonic() - started < 5, "%s %s: slow to refuse" % (option, name))
        left = s.x.run("xdotool", "search", "--onlyvisible", "--class", "^kiuvola2004$", check=False)
        checks.that(not left.split(), "a window showed for a refused demo")
        status, out, err = run(s, "--record", os.path.join(root, "no", "such", "folder.kvdemo"))
        checks.that(status == 2 and "folder.kvdemo" in err, "--record into no folder: %s %r" % (status, err))

        # Three ticks and a half: plays three, says where it was cut.
        cut = os.path.join(root, "cut.kvdemo")
        with open(cut, "wb") as f:
            f.write(b"KIUVDEMO\x01\x00\x03" + b"1.0" + b"\x64" + (b"\x00" + b"\x00\xc0\x28\x47") * 3 + b"\x00\x00")
        status, out, err = run(s, "--timedemo", cut)
        checks.that(status == 0 and out.startswith("timedemo: 3 ticks in "), "the cut demo timed: %s %r" % (status, out))
        checks.that(err.count("\n") == 1 and "cut off" in err and cut in err, "the cut demo's stderr: %r" % err)


CASES = {f.__name__: f for f in (scores, record_play_time, refuse_damaged)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
