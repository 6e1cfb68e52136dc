#!/usr/bin/env python3
"""The game played through its window: what it shows, how it answers keys, how it ends, and how
it starts when something is missing. Run with one case name; see CASES at the end."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403


def check_sauna_scene(checks, frame, background, what):
    """Background, gauge and full bucket where the scene puts them, the mask's clear parts
    showing the background."""
    name, matches = background
    for p in BG_POINTS:
        checks.that(matches(frame.buf(p)), "%s: background at %s is %s, not %s"
                    % (what, p, hexcolour(frame.buf(p)), name))
    for p in GAUGE_POINTS:
        checks.that(frame.buf(p) == GAUGE, "%s: gauge at %s is %s" % (what, p, hexcolour(frame.buf(p))))
    for p in BUCKET_POINTS:
        checks.that(frame.buf(p) == BUCKET["taynna"],
                    "%s: full bucket at %s is %s" % (what, p, hexcolour(frame.buf(p))))
    checks.that(matches(frame.buf(BUCKET_CLEAR)), "%s: the bucket's clear band shows %s, not %s"
                % (what, hexcolour(frame.buf(BUCKET_CLEAR)), name))


def scene_shot(g, background, timeout=2):
    """A shot once the whole scene shows on the background (a new background's plain rows go on
    screen a moment before the rest of its frame), or the last one taken within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        frame = g.shot()
        trial = Checks()
        check_sauna_scene(trial, frame, background, "")
        if not trial.failures or time.monotonic() > deadline:
            return frame
        time.sleep(0.01)


def needle_down(frame):
    return frame.buf(NEEDLE_DOWN) == BLACK


def white(c):
    return near(c, WHITE, 40)


# ---- the window -------------------------------------------------------------------------------

def window(root, checks):
    with Session(root) as s:
        g = s.game().start()
        w = g.window
        names = s.x.run("xprop", "-id", w, "WM_NAME", "_NET_WM_NAME")
        checks.that('WM_NAME(STRING) = "Kiuvola 2004"' in names or
                    'WM_NAME(UTF8_STRING) = "Kiuvola 2004"' in names, "WM_NAME: " + names)
        checks.that('_NET_WM_NAME(UTF8_STRING) = "Kiuvola 2004"' in names, "_NET_WM_NAME: " + names)

        info = s.x.run("xwininfo", "-id", w)
        size = (re.search(r"Width: (\d+)", info), re.search(r"Height: (\d+)", info))
        checks.that(all(size) and (int(size[0][1]), int(size[1][1])) == (CLIENT_W, CLIENT_H),
                    "window size: " + info)

        # Fixed size: the size hints pin both the smallest and the largest size to 800 x 600.
        hints = s.x.run("xprop", "-id", w, "WM_NORMAL_HINTS")
        smallest = re.search(r"minimum size: (\d+) by (\d+)", hints)
        largest = re.search(r"maximum size: (\d+) by (\d+)", hints)
        checks.that(smallest and smallest.groups() == ("800", "600"), "minimum size: " + hints)
        checks.that(largest and largest.groups() == ("800", "600"), "maximum size: " + hints)

        # The icon from icon/kiuvola2004-32.bmp, its magenta transparent.
        icon = s.x.run("xprop", "-id", w, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", icon.split("=", 1)[-1])]
        if checks.that(values[:2] == [32, 32] and len(values) >= 2 + 32 * 32,
                       "icon is not 32 x 32: " + icon[:200]):
            pixels = values[2:2 + 32 * 32]
            checks.that(all(pixels[y * 32 + x] >> 24 == 0 for y in range(32) for x in range(16)),
                        "the icon's magenta half is not transparent")
            colour = 0xFF000000 | (ICON_COLOUR[0] << 16) | (ICON_COLOUR[1] << 8) | ICON_COLOUR[2]
            checks.that(all(pixels[y * 32 + x] == colour for y in range(32) for x in range(16, 32)),
                        "the icon's coloured half is %#x, not %#x" % (pixels[20], colour))

        # The sunken edge: grey over white outside, dark grey over the button face inside. The
        # right and bottom lines take the corners they touch.
        frame = g.shot()
        wrong = edge_wrong(frame)
        checks.that(not wrong, "edge pixels wrong (%d), first: %s" % (len(wrong), wrong[:5]))
        # Inside the edge the frame starts at once and runs to the last pixel before it.
        for p in [(2, 2), (797, 2), (2, 597), (797, 597)]:
            checks.that(is_sauna(frame.at(*p)), "frame corner at client %s is %s"
                        % (p, hexcolour(frame.at(*p))))
        if checks.failures:
            frame.save("window")


def first_frame(root, checks):
    with Session(root) as s:
        g = s.game()
        g.find_window()
        # The window may show its blank face for a moment; the first scene follows promptly.
        watch = g.watch([BG_POINTS[0]], 2)
        first = watch.wait_for(lambda c: is_sauna(c[0]), 1)
        if not checks.that(first is not None, "no sauna within 1 s of the window showing: %s"
                           % watch.history[:3]):
            return
        print("first scene seen %.3f s after the window was found" % (first.t - watch.history[0].t))
        frame = g.shot()
        check_sauna_scene(checks, frame, ("the sauna", is_sauna), "first frame")
        for p in WHISK_POINTS:
            checks.that(is_sauna(frame.buf(p)), "whisk shown unasked at %s" % (p,))
        # The heat starts at 90; the ticks before the picture may have cooled it by a few degrees,
        # and the needle's pixels tell the heat to about a degree.
        heat = frame.temperature()
        checks.that(heat is not None and 80 <= heat <= 92, "the gauge shows %s, not about 90" % heat)
        checks.that(frame.buf(NEEDLE_DOWN) == GAUGE, "needle hangs down at the start")
        checks.that(frame.count(TEMPERATURE_TEXT, white) >= 20, "no white heat readout")
        checks.that(frame.count(POINTS_TEXT, white) >= 20, "no white points readout")
        # Only the readouts are white: the text is drawn, not a white block.
        checks.that(frame.count(TEMPERATURE_TEXT, white) < 0.5 * 100 * 30, "heat readout is a block")
        if checks.failures:
            frame.save("first_frame")


# ---- keys -------------------------------------------------------------------------------------

def hold(g, keys, seconds):
    """Holds keys for about seconds in one xdotool run, so that the hold is timed by xdotool and
    not by two process starts; answers when the run began and when it ended (just after the
    release)."""
    args = []
    for k in keys:
        args += ["keydown", k]
    args += ["sleep", "%.3f" % seconds]
    for k in keys:
        args += ["keyup", k]
    began = time.monotonic()
    g.keys(*args)
    return began, time.monotonic()


# What these times are held to: the game is never early (a busy machine only makes its ticks,
# and the watch's view of them, late), so each lower bound is taken from the earliest moment the
# key can have changed and holds exactly; each upper bound, from the latest, leaves room for a
# busy machine.
LATE = 0.25  # how late a frame may come, and still be "at once"


def steam(root, checks):
    # Two short throws 0.6 s apart, a few ticks each so that the heat stays in range: the steam
    # shows at once, lasts through both, and ends a second after the last.
    def body(g, checks):
        watch = g.watch([BG_POINTS[0]], 5)
        checks.that(is_sauna(watch.current()[0]), "no sauna before the throw")
        began, released = hold(g, ["space"], 0.03)
        shown = watch.wait_for(lambda c: is_steam(c[0]), 1, since=began)
        watch.spoiled_if_lost_before(released)
        if not checks.that(shown is not None, "no steam after Space"):
            return
        checks.that(began <= shown.t <= released + LATE,
                    "steam came %.3f s after the press began, the release %.3f s"
                    % (shown.t - began, released - began))
        frame = g.shot()
        check_sauna_scene(checks, frame, ("steam", is_steam), "steam")
        if checks.failures:
            frame.save("steam")

        time.sleep(max(0.0, 0.6 - (time.monotonic() - began)))
        last, released = hold(g, ["space"], 0.03)
        ended = watch.wait_for(lambda c: is_sauna(c[0]), 3)
        if not checks.that(ended is not None, "the steam did not end"):
            return
        watch.spoiled_if_lost_before(released)
        after = ended.t - released
        checks.that(ended.t - last >= 0.97, "steam ended %.3f s after the last throw began, before 1 s"
                    % (ended.t - last))
        checks.that(after <= 1.0 + LATE + 0.1, "steam ended %.3f s after the last release, not 1 s" % after)
        broke = [c for c in watch.changes_between(shown.t, ended.t - 1e-6) if not is_steam(c.colours[0])]
        checks.that(not broke, "the steam broke off: %s" % broke[:3])
        print("steam: shown %.3f s after the press began, ended %.3f s after the last release"
              % (shown.t - began, after))

    with Session(root) as s:
        s.attempts(checks, body)


def steam_again(root, checks):
    # The second steam and the sauna after it go out through the X server's own copies of their
    # pictures (it is handed one after a picture's first frame): they show as the first did, and
    # what the window keeps of them is the same, which an expose puts back.
    def throw_until(g, watch, checks, matches, what):
        # One or two ticks of Space each: the bucket stays full, and the heat in range.
        began, released = hold(g, ["space"], 0.015)
        shown = watch.wait_for(lambda c: matches(c[0]), 1.5, since=began)
        watch.spoiled_if_lost_before(released)
        return checks.that(shown is not None, "no %s after Space" % what)

    def body(g, checks):
        watch = g.watch([BG_POINTS[0]], 8)
        if not throw_until(g, watch, checks, is_steam, "steam"):
            return
        if not checks.that(watch.wait_for(lambda c: is_sauna(c[0]), 3) is not None,
                           "the first steam did not end"):
            return
        if not throw_until(g, watch, checks, is_steam, "second steam"):
            return
        first = scene_shot(g, ("steam", is_steam))
        check_sauna_scene(checks, first, ("steam", is_steam), "second steam")
        # Unmapped and mapped again, the window is exposed: the game puts back what it keeps.
        g.x.xdo("windowunmap", "--sync", g.window)
        g.x.xdo("windowmap", "--sync", g.window)
        time.sleep(0.1)
        again = g.shot()
        watch.spoiled_if_lost_before(time.monotonic())
        band = (EDGE + 480) * first.width * 3  # above the readouts, which the cooling may change
        differ = sum(1 for i in range(0, band, 3) if first.data[i:i + 3] != again.data[i:i + 3])
        checks.that(differ == 0, "after an expose %d pixels above the bottom band differ" % differ)
        check_sauna_scene(checks, again, ("steam", is_steam), "second steam, exposed")
        watch = g.watch([BG_POINTS[0]], 3)  # the last one ended with the window unmapped
        ended = watch.wait_for(lambda c: is_sauna(c[0]), 2)
        if checks.that(ended is not None, "the second steam did not end"):
            check_sauna_scene(checks, scene_shot(g, ("sauna", is_sauna)), ("sauna", is_sauna),
                              "after the second steam")
        if checks.failures:
            first.save("steam_again")
            again.save("steam_again_exposed")

    with Session(root) as s:
        s.attempts(checks, body)


def whisk(root, checks):
    # A held longer than the whisk's half second: it shows all along, then ends half a second
    # after the release. Its mask's clear half shows the sauna.
    def body(g, checks):
        watch = g.watch([WHISK_POINTS[0], WHISK_CLEAR], 6)
        began = time.monotonic()
        g.keys("keydown", "a")
        pressed = time.monotonic()
        shown = watch.wait_for(lambda c: c[0] == WHISK, 1, since=began)
        watch.spoiled_if_lost_before(pressed)
        if not checks.that(shown is not None, "no whisk after A"):
            return
        checks.that(began <= shown.t <= pressed + LATE, "whisk came %.3f s after the press began"
                    % (shown.t - began))
        frame = g.shot()
        for p in WHISK_POINTS:
            checks.that(frame.buf(p) == WHISK, "whisk at %s is %s" % (p, hexcolour(frame.buf(p))))
        checks.that(is_sauna(frame.buf(WHISK_CLEAR)), "the whisk's clear half shows %s"
                    % hexcolour(frame.buf(WHISK_CLEAR)))
        check_sauna_scene(checks, frame, ("the sauna", is_sauna), "whisk")
        if checks.failures:
            frame.save("whisk")
        time.sleep(max(0.0, 0.7 - (time.monotonic() - began)))
        letting_go = time.monotonic()
        g.keys("keyup", "a")
        released = time.monotonic()
        ended = watch.wait_for(lambda c: is_sauna(c[0]), 3)
        watch.spoiled_if_lost_before(released)
        if not checks.that(ended is not None, "the whisk did not go"):
            return
        after = ended.t - released
        checks.that(ended.t - letting_go >= 0.47, "whisk went %.3f s after the release began, before 0.5 s"
                    % (ended.t - letting_go))
        checks.that(after <= 0.5 + LATE + 0.1, "whisk went %.3f s after the release, not 0.5 s" % after)
        gaps = [c for c in watch.changes_between(shown.t, released) if c.colours[0] != WHISK]
        checks.that(not gaps, "the whisk went while A was held: %s" % gaps[:3])
        checks.that(all(is_sauna(c.colours[1]) for c in watch.history),
                    "the whisk's clear half was not clear")
        print("whisk: shown %.3f s after the press began, went %.3f s after the release"
              % (shown.t - began, after))

    with Session(root) as s:
        s.attempts(checks, body)


def frames_between(first, second):
    """The frames from the one that brought change first to the one that brought second, as a
    (least, most) range: each change came with one of the frames counted since the sample
    before it."""
    return (second.before + 1 - first.frames, second.frames - (first.before + 1))


def swim(root, checks):
    # S and then A held through two swims. At 2 points a tick level 1 needs 36 ticks to pass 70
    # and level 2 46 ticks to pass 90; each swim is 71 frames of its picture alone and a tick
    # that starts the next level. A level's frames all differ (the points rise), so they are
    # counted; a swim's are all alike and only its first reaches the screen, so a swim is timed.
    def body(g, checks):
        # The swims are counted in frames, not seconds: on a busy machine the ticks come late, so
        # the waits are generous.
        watch = g.watch([BG_POINTS[0], GAUGE_POINTS[1], WHISK_POINTS[0]], 15)
        began = time.monotonic()
        g.keys("keydown", "s", "keydown", "a")  # S first, so that A's first tick scores
        steps = [("whisk", lambda c: c[2] == WHISK), ("swim", lambda c: is_swim(c[0])),
                 ("level 2", lambda c: is_sauna(c[0])), ("swim", lambda c: is_swim(c[0])),
                 ("level 3", lambda c: is_sauna(c[0]))]
        marks = []
        for name, seen in steps:
            change = watch.wait_for(seen, 4, since=marks[-1].t if marks else began)
            if not checks.that(change is not None, "no %s after %s" % (name, [n for n, _ in steps[:len(marks)]])):
                break
            marks.append(change)
            if len(marks) == 2:
                frame = g.shot()
                grid = [(x, y) for x in range(0, 796, 40) for y in range(0, 596, 40)] + [(795, 595)]
                bad = [p for p in grid if not is_swim(frame.buf(p))]
                checks.that(not bad, "the swim picture does not fill the display: %s"
                            % [(p, hexcolour(frame.buf(p))) for p in bad[:4]])
                if bad:
                    frame.save("swim")
        g.keys("keyup", "a", "keyup", "s")
        watch.spoiled_if_lost_before(marks[-1].t if len(marks) == len(steps) else time.monotonic())
        if len(marks) < len(steps):
            return
        expected = [("level 1", 36), ("swim 1", 72), ("level 2", 46), ("swim 2", 72)]
        for (name, ticks), first, second in zip(expected, marks, marks[1:]):
            least, most = frames_between(first, second)
            seconds = second.t - first.t
            print("%s: %d..%d frames, %.3f s" % (name, least, most, seconds))
            if name.startswith("swim"):
                # Ticks never come early; on a busy machine they may come late. Each end was
                # shown between the sample before it and the one that saw it: a watch starved
                # of the processor samples seldom, so the swim is bounded by both. Each end is
                # seen up to a few milliseconds after it is shown, the first later than the
                # second at worst, so a swim on time can measure up to two ticks short. (Its
                # length in ticks is the unit tests' and the recorded games' to hold.)
                longest = second.t - first.since
                shortest = second.since - first.t
                checks.that(longest >= ticks * 0.01 - 0.02 and shortest <= ticks * 0.01 + 0.35,
                            "%s took %.3f s (between %.3f and %.3f s by the samples), not the %.2f s"
                            " of %d ticks" % (name, seconds, shortest, longest, ticks * 0.01, ticks))
                # Up to two frames: the swim's picture and the next round's. More than two for
                # sure fails; a count that cannot tell (a starved watch samples too seldom) is
                # taken again with a new game.
                checks.that(least <= 2, "%s sent %d..%d frames of a still picture" % (name, least, most))
                if least <= 2 < most:
                    raise Spoiled("%s: frames counted too coarsely to tell (%d..%d)" % (name, least, most))
                continue
            if most - least > 3:
                # A starved watch samples too seldom to tell; the game is not at fault.
                raise Spoiled("%s: frames counted too coarsely to tell (%d..%d)" % (name, least, most))
            checks.that(least <= ticks <= most, "%s took %d..%d frames, not %d" % (name, least, most, ticks))
        # Nothing of the sauna scene shows during a swim.
        during = [c for c in watch.history if marks[1].t <= c.t < marks[2].t]
        checks.that(during and all(is_swim(c.colours[1]) and is_swim(c.colours[2]) for c in during),
                    "the gauge or the whisk showed during the swim")

        # The next level's sauna: fresh heat, a full bucket, and no whisk once its half second is
        # over.
        time.sleep(0.6)
        frame = g.shot()
        check_sauna_scene(checks, frame, ("the sauna", is_sauna), "after the swims")
        checks.that(is_sauna(frame.buf(WHISK_POINTS[0])), "the whisk stayed after the release")

        # One swim sound per swim, played once through, as its swim starts.
        bursts = g.tone_bursts()
        print("sound:", describe_bursts(bursts))
        swims = bursts["uimaan"]
        checks.that(len(swims) == 2, "swim sound heard %d times: %s" % (len(swims), describe_bursts(bursts)))
        for start, length in swims:
            checks.that(abs(length - TONE_SECONDS) <= 0.04,
                        "a swim sound lasted %.2f s, the tone is %.2f s" % (length, TONE_SECONDS))
        if len(swims) == 2:
            gap, swims_apart = swims[1][0] - swims[0][0], marks[3].t - marks[1].t
            # The sound's clock is the device's: on a busy machine it drifts from the screen's.
            checks.that(abs(gap - swims_apart) <= 0.2,
                        "swim sounds %.2f s apart, the swims %.2f s" % (gap, swims_apart))
        # Nothing else up to the third round's start; the sauna left untouched after it may
        # already call for heat while the test looks on (the sound's clock starts with the device,
        # the second swim's sound with that swim).
        until = swims[1][0] + (marks[4].t - marks[3].t) if len(swims) == 2 else float("inf")
        others = [n for n in TONES if n != "uimaan" and any(start < until for start, _ in bursts[n])]
        checks.that(not others, "other sounds before the third round: %s" % describe_bursts(bursts))

    with Session(root) as s:
        s.attempts(checks, body)


def cool_to(g, limit, timeout=30):
    """Waits, reading the gauge as a player would, until the heat is down to limit."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        heat = g.temperature()
        if heat is None:
            raise Spoiled("lost while cooling down")
        if heat <= limit:
            return heat
        time.sleep(0.005)
    raise Failed("the heat stayed above %d for %d s" % (limit, timeout))


def water(root, checks):
    # The bucket empties a unit every ninth throw, full, half, low, empty, and I puts a unit
    # back (one only while O is held); a throw from the empty bucket plays the water-out sound and loses the game. Each
    # round of throws waits for the gauge to show 70 or less, so that its nine throws (1..5
    # degrees each) keep the heat in range.
    def body(g, checks):
        bucket = BUCKET_POINTS[0]
        watch = g.watch([BG_POINTS[0], bucket], 40)

        def throw_until(colour, name):
            """Answers the changes that the first throw and the bucket's new colour made."""
            cool_to(g, 70)
            # Space held until the bucket shows the colour, and let go at once.
            began = time.monotonic()
            held = g.x.probe("hold", g.window, "space", "%d,%d" % client(bucket),
                             "%02x%02x%02x" % colour, "1")
            first = watch.wait_for(lambda c: is_steam(c[0]), 1, since=began)
            changed = watch.wait_for(lambda c: c[1] == colour, 1, since=began)
            if not (held.startswith("seen") and first and changed):
                watch.spoiled_if_lost_before(time.monotonic(), "the throws to the %s bucket" % name)
                raise Failed("holding Space did not bring the %s bucket (%s)" % (name, held.strip()))
            watch.spoiled_if_lost_before(changed.t, "the throws to the %s bucket" % name)
            return first, changed

        # From the sauna without steam the first throw shows, and the ninth takes a unit: 8
        # frames later. Later rounds start in the last one's steam.
        least, most = frames_between(*throw_until(BUCKET["puolityhja"], "half"))
        checks.that(least <= 8 <= most, "the first unit went %d..%d frames after the first throw, not 8"
                    % (least, most))
        throw_until(BUCKET["melkeintyhja"], "low")

        # I held alone puts a unit back every tick; with O held it puts back one, however long.
        began = time.monotonic()
        g.keys("keydown", "o", "keydown", "i", "sleep", "0.2", "keyup", "i", "keyup", "o")
        refilled = watch.wait_for(lambda c: c[1] == BUCKET["puolityhja"], 0.5, since=began)
        checks.that(refilled is not None, "I did not put a unit back")
        checks.that(watch.current()[1] == BUCKET["puolityhja"], "I with O held put back more than a unit")

        throw_until(BUCKET["melkeintyhja"], "low")
        frame = g.shot()
        checks.that(is_steam(frame.buf(BUCKET_CLEAR)), "the low bucket's clear band does not show the steam")
        throw_until(BUCKET["tyhja"], "empty")
        # The next throw is from the empty bucket; the one that emptied it may have been let go
        # too late to stop it.
        time.sleep(0.05)
        watch.drain()
        if watch.lost_at is None:
            hold(g, ["space"], 0.03)
            time.sleep(0.1)
            watch.drain()
        checks.that(watch.lost_at is not None, "a throw from the empty bucket did not end the game")
        frame = g.shot()
        checks.that(frame.buf(bucket) == BUCKET["tyhja"], "the lost game's bucket is %s, not empty"
                    % hexcolour(frame.buf(bucket)))
        time.sleep(0.3)
        bursts = g.tone_bursts()
        print("sound:", describe_bursts(bursts))
        checks.that(len(bursts["loppu_vesi"]) == 1, "water-out sound heard %d times" % len(bursts["loppu_vesi"]))
        others = [n for n in TONES if n != "loppu_vesi" and bursts[n]]
        checks.that(not others, "other sounds: %s" % describe_bursts(bursts))

    with Session(root) as s:
        s.attempts(checks, body, tries=3)


def cold_loss(root, checks):
    # With no keys the heat falls below 60 and the game is lost: the needle hangs down, the
    # too-cold sound plays once, the scene stays (drawn every tick, alike, so nothing more is
    # sent), keys are no longer read, and only the close box ends it.
    with Session(root) as s:
        g = s.game().start()
        watch = g.watch([BG_POINTS[0], WHISK_POINTS[0], NEEDLE_DOWN], 40)
        # The gauge read until the needle drops: the last heat shown in play is just above 60.
        readings = []
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            heat = g.temperature()
            if heat is None:
                break
            readings.append(heat)
            time.sleep(0.005)
        lost = watch.wait_for(lambda c: c[2] == BLACK, 1)
        if not checks.that(lost is not None, "not lost within 30 s"):
            return
        print("lost by cold %.1f s after the start; the gauge read %s at the end"
              % (lost.t - g.started, ["%.1f" % r for r in readings[-3:]]))
        # The last play frame shows at least 60 less one cooling (4); the tip read from the
        # pixels is good to about a degree of heat either way.
        checks.that(readings and 55 <= readings[-1] <= 66, "the game was lost with the gauge at %s"
                    % (readings[-1:] or "nothing"))
        checks.that(readings == sorted(readings, reverse=True) or
                    all(a + 1.5 >= b for a, b in zip(readings, readings[1:])),
                    "the heat rose with no water thrown: %s" % readings)
        frames = s.x.probe("frames", g.window, "1")
        count = int(frames.split()[1])
        # Its frames are all like the last: none of them is sent again. (Starting the count
        # reports the window once, whatever it shows.)
        checks.that(count <= 1, "a lost game's still frame was sent again: %s" % frames.strip())

        began, _ = hold(g, ["space", "a", "s", "i"], 0.3)
        time.sleep(0.2)
        after_keys = watch.changes_between(began, time.monotonic())
        checks.that(not after_keys, "keys changed a lost game: %s" % after_keys[:3])
        frame = g.shot()
        check_sauna_scene(checks, frame, ("the sauna", is_sauna), "lost")
        checks.that(needle_down(frame), "the needle of a lost game is not straight down")
        if checks.failures:
            frame.save("cold_loss")

        g.keys("key", "Escape")
        time.sleep(1)
        checks.that(g.alive(), "Escape ended a lost game")
        checks.that(watch.proc.poll() is None, "the window went with Escape")

        bursts = g.tone_bursts()
        print("sound:", describe_bursts(bursts))
        colds = bursts["tannehan_jaatuu"]
        checks.that(len(colds) == 1, "too-cold sound heard %d times" % len(colds))
        checks.that(all(abs(length - TONE_SECONDS) <= 0.04 for _, length in colds),
                    "the too-cold sound was cut or stretched: %s" % colds)
        others = [n for n in TONES if n != "tannehan_jaatuu" and bursts[n]]
        checks.that(not others, "other sounds: %s" % describe_bursts(bursts))

        s.x.probe("close", g.window)
        status = g.wait_exit(3.0)
        checks.that(status == 0, "the close box did not end the lost game with 0 (%s; stderr: %s)"
                    % (status, g.stderr_text().strip()))


def quit_running(root, checks):
    # A game in play ends at once with Escape and with the close box, with exit status 0.
    with Session(root) as s:
        for how in ("Escape", "the close box"):
            g = s.game().start()
            if how == "Escape":
                g.keys("key", "Escape")
            else:
                s.x.probe("close", g.window)
            asked = time.monotonic()
            status = g.wait_exit(3.0)
            checks.that(status == 0, "%s: exit status %s within 3 s" % (how, status))
            if status is not None:
                print("%s: ended in %.3f s" % (how, time.monotonic() - asked))
            left = s.x.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE, check=False)
            checks.that(not left.split(), "%s: a window stayed" % how)
            checks.that(g.stderr_text() == "", "%s: stderr: %s" % (how, g.stderr_text()))


# ---- what is missing --------------------------------------------------------------------------

# The report window: the game's own, shown when SDL's message box cannot be (it needs the X
# core fonts, which the tests' X server does not have).
REPORT_SIZE = (440, 150)
BUTTON = (180, 114, 260, 138)  # 80 x 24, centred, its bottom edge 12 px above the window's


def is_light_grey(c):
    return max(c) - min(c) <= 16 and 0xA0 <= c[0] <= 0xF4


def is_dark(c):
    return max(c) <= 0x40


def report_window(s, g, checks, what):
    """The report window once it is mapped, checked for its size and looks; None if none came."""
    box, deadline = None, time.monotonic() + 10
    while box is None and time.monotonic() < deadline:
        box = s.maps.wait_for_title(TITLE, 0.2)
        if box is None and not g.alive():
            box = s.maps.wait_for_title(TITLE, 0.2)  # whatever was mapped before it ended
            break
    if not checks.that(box is not None, "%s: no report window (status %s, stderr %r)"
                       % (what, g.proc.poll(), g.stderr_text())):
        return None
    checks.that(box[1] == REPORT_SIZE, "%s: the report window is %s, not %s" % (what, box[1], REPORT_SIZE))
    checks.that(g.alive(), "%s: the game did not wait on its report window" % what)
    g.window = box[0]
    # Mapped comes a moment before drawn: on a busy machine the first look may be too early.
    drawn_by = time.monotonic() + 3
    while True:
        frame = g.shot()
        w, h = frame.width, frame.height
        grey = sum(1 for y in range(h) for x in range(w) if is_light_grey(frame.at(x, y)))
        if grey > 0.8 * w * h or time.monotonic() > drawn_by:
            break
        time.sleep(0.05)
    checks.that(grey > 0.8 * w * h, "%s: only %d of %d pixels are light grey" % (what, grey, w * h))
    text = sum(1 for y in range(8, BUTTON[1] - 4) for x in range(w) if is_dark(frame.at(x, y)))
    checks.that(text >= 50, "%s: no black text above the button (%d dark pixels)" % (what, text))
    if checks.failures:
        frame.save("report_window")
    return box


def click(s, window, point):
    # Unchecked: a window that went at the click is for the caller to tell.
    s.x.run("xdotool", "mousemove", "--window", window, str(point[0]), str(point[1]), "click", "1",
            check=False)


def missing_picture(root, checks):
    # The first picture that cannot be read ends the start: one line on stderr naming it, the
    # game's report window titled as the game, exit status 1 once it is dismissed, and the game's
    # window never shown. Each way of dismissing it, on a game of its own.
    cx, cy = (BUTTON[0] + BUTTON[2]) // 2, (BUTTON[1] + BUTTON[3]) // 2
    ways = [
        ("Return", lambda s, w: s.x.xdo("key", "Return")),
        ("KP_Enter", lambda s, w: s.x.xdo("key", "KP_Enter")),
        ("Escape", lambda s, w: s.x.xdo("key", "Escape")),
        ("a click on OK", lambda s, w: click(s, w, (cx, cy))),
        ("a click in OK's top left corner", lambda s, w: click(s, w, (BUTTON[0] + 1, BUTTON[1] + 1))),
        ("a click in OK's bottom right corner", lambda s, w: click(s, w, (BUTTON[2] - 2, BUTTON[3] - 2))),
        ("the close box", lambda s, w: s.x.probe("close", w)),
    ]
    # Clicks that must not dismiss it: on the text, and just outside each edge of the button.
    misses = [(cx, 40), (BUTTON[0] - 3, cy), (BUTTON[2] + 2, cy), (cx, BUTTON[1] - 3),
              (cx, BUTTON[3] + 2), (5, 145)]
    with Session(root) as s:
        path = os.path.join(os.path.realpath(s.folder), "pics", "mittarik.bmp")
        os.remove(path)
        expected = "kiuvola2004: run-time error: File not found: %s\n" % path
        for n, (how, dismiss) in enumerate(ways):
            s.maps = Maps(s.x, 30)
            try:
                g = s.game()
                box = report_window(s, g, checks, how)
                if box is None:
                    continue
                checks.that(g.stderr_text() == expected, "%s: stderr %r, not %r"
                            % (how, g.stderr_text(), expected))
                s.x.xdo("windowfocus", "--sync", box[0])
                if n == 0:
                    for point in misses:
                        click(s, box[0], point)
                        time.sleep(0.1)
                        if not checks.that(g.alive() and s.x.visible(), "a click at %s, off the button, "
                                           "dismissed the report (status %s)" % (point, g.proc.poll())):
                            break
                    if not g.alive():
                        continue
                    s.x.xdo("windowfocus", "--sync", box[0])
                dismiss(s, box[0])
                status = g.wait_exit(5)
                checks.that(status == 1, "%s: exit status %s after the report" % (how, status))
                checks.that(g.stderr_text() == expected, "%s: stderr after the report %r"
                            % (how, g.stderr_text()))
            finally:
                shown = s.maps.stop()
            games = [m for m in shown if m[1] == (CLIENT_W, CLIENT_H)]
            checks.that(not games, "%s: the game's window was shown: %s" % (how, games))
            checks.that(len(shown) == 1, "%s: windows mapped: %s" % (how, shown))


def no_sounds(root, checks):
    # Without a single sound file the game plays on: steam shows, and a game lost by heat (whose
    # sound is missing too) stays on screen until closed.
    with Session(root, sounds=False) as s:
        g = s.game().start()
        watch = g.watch([BG_POINTS[0]], 8)
        hold(g, ["space"], 0.03)
        checks.that(watch.wait_for(lambda c: is_steam(c[0]), 1) is not None, "no steam")
        hold(g, ["space"], 0.5)
        time.sleep(0.1)
        watch.drain()
        checks.that(watch.lost_at is not None, "not lost by heat after half a second of throwing")
        time.sleep(0.5)
        checks.that(g.alive(), "the game ended: %s" % g.stderr_text())
        checks.that(g.stderr_text() == "", "stderr: %r" % g.stderr_text())
        checks.that(watch.wait_for(lambda c: is_sauna(c[0]), 2) is not None,
                    "the steam of a lost game never ended")
        bursts = g.tone_bursts()
        checks.that(not any(bursts.values()), "sound without sound files: %s" % describe_bursts(bursts))
        s.x.probe("close", g.window)
        checks.that(g.wait_exit(3.0) == 0, "the close box did not end it with 0")


def no_display(root, checks):
    # Without a display to open: one line that says so, nothing from a library before it, and
    # exit status 1.
    folder = game_folder(root)
    unused = next(n for n in range(900, 1000) if not os.path.exists("/tmp/.X11-unix/X%d" % n)
                  and not os.path.exists("/tmp/.X%d-lock" % n))
    cases = [(None, "kiuvola2004: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"),
             (":%d" % unused, "kiuvola2004: no display: cannot open display :%d\n" % unused)]
    for display, expected in cases:
        env = clean_env(root)
        if display:
            env["DISPLAY"] = display
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = os.path.join(root, "audio.raw")
        result = subprocess.run([os.path.join(folder, "kiuvola2004")], cwd=root, env=env,
                                capture_output=True, timeout=20)
        err = result.stderr.decode(errors="replace")
        checks.that(result.returncode == 1, "DISPLAY=%s: exit status %d" % (display, result.returncode))
        checks.that(err == expected, "DISPLAY=%s: stderr %r, not %r" % (display, err, expected))


CASES = {f.__name__: f for f in (window, first_frame, steam, steam_again, whisk, swim, water, cold_loss,
                                 quit_running, missing_picture, no_sounds, no_display)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
