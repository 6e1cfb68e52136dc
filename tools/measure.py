#!/usr/bin/env python3
"""What the built game costs a player's machine, measured from outside under a private Xvfb with
the shipped pictures:

- the processor time of the game and of its X server, as a multiple of a reference load run
  beside them (one plain copy of the 900 x 776 back buffer, 100 times a second), in two
  situations: left alone until lost to the cold, and playing (A, S and I held, a 15 ms tap of
  Space every 0.4 s, swims);
- the time from exec to the first sauna frame on screen, with no sound card and with SDL's dummy
  sound driver (--startup-beside: that alone, beside another build's, the two started in
  turn);
- the wake-ups a second of the game's threads (their voluntary context switches), over the same
  seconds, in play, paused (--paused) and lost after a throw and a whisk (so that the steam and
  whisk timers run on), with SDL's dummy sound driver and with the machine's own sound or none;
- key to screen (tools/key_to_screen.py): Space at a random moment in the tick until the steam
  picture shows, median, 90th percentile and worst; and the same, under the same X server, of a
  reference client that answers at once with one ready picture (the floor of the display chain);
- --timedemo of a shipped demo (tests/demos/), as fast as it goes: its microseconds a tick, and
  that as a multiple of the reference load's processor time for one copy of the back buffer;
- the game in play (A, S and I held) on Wayland, under a Weston nested in Xvfb
  (tests/support/weston.py), beside the same game on X11 under Xvfb in the same run: its threads,
  its processor time a second, the GL threads it started and whether libEGL or libGL is mapped
  into it; on Wayland with its own shared-memory buffers (with a Vulkan driver, and without one,
  where SDL loads OpenGL for the window), and with SDL's window surface (KIUVOLA_PRESENT=sdl), as
  it drew before; and the time from exec to its first frame there, each of those three ways.

Usage: tools/measure.py [--build DIR] [--seconds N] [--starts N] [--samples N] [--screen WxH]
                        [--startup-beside OTHER_BUILD] [--only NAME...]
                        [-- GAME OPTIONS...]
Needs a build with -DKIUVOLA_TESTS=ON -DKIUVOLA_BENCHMARKS=ON (for xprobe and reference_load).
It prints figures and asserts nothing."""

import argparse
import os
import re
import statistics
import subprocess
import time

import shutil
import sys
import tempfile

import key_to_screen  # tools/key_to_screen.py, beside this script
import xvfb  # tools/xvfb.py, beside this script

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import desktop  # noqa: E402  tests/support/desktop.py: an X server of the tests' own
import weston  # noqa: E402  tests/support/weston.py: Weston nested in it

GREY = "d4d0c8"  # the display before the first tick
PROBE_POINT = "402,102"  # a pixel of the sauna picture, inside the display's edge


def cpu_seconds(pid):
    """Processor time of every thread of the process so far, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


environment = key_to_screen.environment  # what the game keeps goes into a folder of its own


def window_of(env, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kiuvola 2004$"],
                               env=env, capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise SystemExit("measure: the game's window did not show")


SCREEN = "1024x768"


def stop(game, keys, server):
    """Ends what a measurement started: the keys' xdotool, the game, its X server."""
    if keys:
        keys.kill()
        keys.wait()
    if game and game.poll() is None:
        game.terminate()
        game.wait(10)
    xvfb.stop(server)


def cost(build, game_args, seconds, playing):
    """Processor seconds of the game and its X server, and of the reference load, over the same
    `seconds`; and whether the game was still running at the end."""
    server, display = xvfb.start(size=SCREEN)
    game = keys = None
    try:
        env = environment(display, None)  # the machine's own sound, or none
        game = subprocess.Popen([os.path.join(build, "kiuvola2004"), *game_args], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = window_of(env)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        if playing:
            subprocess.run(["xdotool", "keydown", "a", "keydown", "s", "keydown", "i"], env=env)
            taps = []
            for _ in range(int((seconds + 2) / 0.4)):
                taps += ["keydown", "space", "sleep", "0.015", "keyup", "space", "sleep", "0.385"]
            keys = subprocess.Popen(["xdotool", *taps], env=env)
            time.sleep(1)
        else:
            time.sleep(3)  # the cold takes an untended sauna within about 2 s
        before = cpu_seconds(game.pid) + cpu_seconds(server.pid)
        reference = subprocess.Popen([os.path.join(build, "benchmarks", "reference_load"),
                                      str(seconds)])
        # Reaped here, with the kernel's account of its processor time.
        _, _, usage = os.wait4(reference.pid, 0)
        reference.returncode = 0
        used = cpu_seconds(game.pid) + cpu_seconds(server.pid) - before
        return used, usage.ru_utime + usage.ru_stime, game.poll() is None
    finally:
        stop(game, keys, server)


def switches(pid, seen):
    """Adds to seen {thread id: (name, voluntary context switches)} what each thread has now."""
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            seen[int(task)] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]))
        except (FileNotFoundError, ProcessLookupError, KeyError):
            pass  # a thread that ended meanwhile: its last count stays


def wakeups(build, game_args, seconds, state, audio):
    """Wake-ups a second of the game's main thread and of its other threads over `seconds`, in
    state "play", "paused" or "lost". Threads are looked at every 0.1 s, so that one that ends
    meanwhile (the sound's, at rest) still counts what it did until then."""
    server, display = xvfb.start(size=SCREEN)
    game = keys = None
    try:
        env = environment(display, audio)
        extra = ["--paused"] if state == "paused" else []
        game = subprocess.Popen([os.path.join(build, "kiuvola2004"), *game_args, *extra], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        # Found by its process: a paused game's title is not the plain one.
        window = key_to_screen.window_of(env, pid=game.pid)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        if state == "play":
            subprocess.run(["xdotool", "keydown", "a", "keydown", "s", "keydown", "i"], env=env)
            taps = []
            for _ in range(int((seconds + 2) / 0.4)):
                taps += ["keydown", "space", "sleep", "0.015", "keyup", "space", "sleep", "0.385"]
            keys = subprocess.Popen(["xdotool", *taps], env=env)
        elif state == "lost":
            # A throw and a whisk, then nothing: the cold ends the game, the timers run on.
            subprocess.run(["xdotool", "keydown", "space", "keydown", "a", "sleep", "0.03",
                            "keyup", "space", "keyup", "a"], env=env)
            deadline = time.monotonic() + 60
            while "peli p" not in subprocess.run(["xdotool", "getwindowname", window], env=env,
                                                 capture_output=True, text=True).stdout:
                if time.monotonic() > deadline:
                    raise SystemExit("measure: the game was not lost within a minute")
                time.sleep(0.1)
        time.sleep(1.5)  # past the start, and past a lost game's sound
        start, end = {}, {}
        switches(game.pid, start)
        end.update(start)
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            time.sleep(0.1)
            switches(game.pid, end)
        main = other = 0
        for tid, (_, count) in end.items():
            done = count - start.get(tid, ("", 0))[1]
            if tid == game.pid:
                main += done
            else:
                other += done
        return main / seconds, other / seconds, game.poll() is None
    finally:
        stop(game, keys, server)


def window_size(game_args):
    """The window's size for the options given: 800 x 600 times --scale."""
    scale = 1
    for i, arg in enumerate(game_args):
        if arg.startswith("--scale="):
            scale = int(arg.split("=", 1)[1])
        elif arg == "--scale" and i + 1 < len(game_args):
            scale = int(game_args[i + 1])
    return 800 * scale, 600 * scale


def startup(build, game_args, starts, audio, others=()):
    """Milliseconds from exec to the first sauna frame, over `starts` starts; with other builds
    given, a list of such lists, the builds started in turn (build first, then the others, then
    the other way round), so that a load that comes and goes falls on all of them alike. The
    probe is this build's."""
    width, height = window_size(game_args)
    point = ",".join(str(int(v) * width // 800) for v in PROBE_POINT.split(","))
    builds = [build, *others]
    server, display = xvfb.start(size=SCREEN)
    times = [[] for _ in builds]
    try:
        env = environment(display, audio)
        for n in range(starts):
            for i in (range(len(builds)) if n % 2 == 0 else reversed(range(len(builds)))):
                probe = subprocess.Popen([os.path.join(build, "tests", "e2e", "xprobe"), "first",
                                          "10", str(width), str(height), point, GREY], env=env,
                                         stdout=subprocess.PIPE, text=True)
                assert probe.stdout.readline().strip() == "ready"
                began = time.monotonic()
                game = subprocess.Popen([os.path.join(builds[i], "kiuvola2004"), *game_args],
                                        env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                out, _ = probe.communicate(timeout=20)
                frame = [line.split()[1] for line in out.splitlines() if line.startswith("frame")]
                if frame:
                    times[i].append((float(frame[0]) - began) * 1000)
                game.terminate()
                game.wait(10)
    finally:
        xvfb.stop(server)
    return times if others else times[0]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(p / 100 * (len(ordered) - 1)))]


def timedemo(build, demo, runs):
    """The microseconds a tick of --timedemo over `runs` runs, and the reference load's
    processor microseconds for one copy of the back buffer."""
    server, display = xvfb.start(size=SCREEN)
    figures = []
    try:
        env = environment(display, "dummy")
        for _ in range(runs):
            out = subprocess.run([os.path.join(build, "kiuvola2004"), "--timedemo", demo], env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=120).stdout
            m = re.search(r"\(([0-9]+) ticks/s, ([0-9.]+) \u00b5s a tick\)", out)
            if m:
                figures.append(float(m.group(2)))
    finally:
        xvfb.stop(server)
    seconds = 3
    reference = subprocess.Popen([os.path.join(build, "benchmarks", "reference_load"), str(seconds)])
    _, _, usage = os.wait4(reference.pid, 0)
    reference.returncode = 0
    per_copy = (usage.ru_utime + usage.ru_stime) / (seconds * 100) * 1e6
    return figures, per_copy


def gl_mapped(pid):
    """The GL libraries (libEGL, libGL, libGLX, and the Mesa drivers) mapped into the process."""
    with open("/proc/%d/maps" % pid) as f:
        paths = {line.split()[-1] for line in f if "/" in line}
    return sorted(os.path.basename(p) for p in paths
                  if re.search(r"/(libEGL|libGL|libGLX|libGLdispatch|libgallium|[a-z0-9_]*_dri)[.-]",
                               p))


def in_play(build, game_args, seconds, wayland, env_extra=None):
    """The game in play (A, S and I held) for `seconds` after a second's start: the names of the
    threads it ran meanwhile, the processor seconds a second of all of them, the GL threads among
    them, the GL libraries mapped and the main thread's wake-ups a second; on X11 under Xvfb, or on
    Wayland under a Weston nested in one."""
    root = tempfile.mkdtemp(prefix="kiuvola-measure-")
    width, height = (int(v) for v in SCREEN.split("x"))
    # On Wayland the X screen is a pixel larger than Weston's window, so that the pointer can come
    # into it from outside, as Weston needs to follow it (tests/e2e/wayland_test.py).
    x = desktop.XServer(root, tools=("xdotool", "xwininfo", "xwd"),
                        size="%dx%d" % (width + 1, height + 1) if wayland else SCREEN)
    compositor = game = None
    try:
        env = environment(x.display, "dummy")
        target = x.display
        if wayland:
            compositor = weston.Weston(x, root, size=(width, height))
            x.xdo("mousemove", str(width), str(height), "sleep", "0.1",
                  "mousemove", str(width - 1), str(height - 1))
            compositor.focus()
            env = {k: v for k, v in env.items() if k != "DISPLAY"}
            env.update(XDG_RUNTIME_DIR=compositor.runtime, WAYLAND_DISPLAY=compositor.socket)
        env.update(env_extra or {})
        game = subprocess.Popen([os.path.join(build, "kiuvola2004"), *game_args], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if wayland:
            # Weston focuses the window as it maps it: once its output changes, the keys go.
            probe = [os.path.join(build, "tests", "e2e", "xprobe"), "shot", compositor.window]
            desk = subprocess.run(probe, env=x.env, capture_output=True).stdout
            deadline = time.monotonic() + 10
            while subprocess.run(probe, env=x.env, capture_output=True).stdout == desk:
                if time.monotonic() > deadline:
                    raise SystemExit("measure: the game did not show on Weston")
                time.sleep(0.05)
            time.sleep(0.3)
            compositor.focus()
        else:
            window = window_of(dict(env, DISPLAY=target))
            x.xdo("windowfocus", "--sync", window)
        x.xdo("keydown", "a", "keydown", "s", "keydown", "i")
        time.sleep(1)
        before = cpu_seconds(game.pid)
        # Every thread seen over the seconds, looked at every 0.1 s: the sound's comes and goes.
        woken = {}
        switches(game.pid, woken)
        main_wakeups = woken.get(game.pid, ("", 0))[1]
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            time.sleep(0.1)
            switches(game.pid, woken)
        used = cpu_seconds(game.pid) - before
        main_wakeups = (woken.get(game.pid, ("", 0))[1] - main_wakeups) / seconds
        names = [name for name, _ in woken.values()]
        gl = [n for n in names if re.match(r"(llvmpipe|gallium|glthread|disk_cache|ralloc)", n)]
        mapped = gl_mapped(game.pid)
        alive = game.poll() is None
        x.xdo("keyup", "a", "keyup", "s", "keyup", "i")
        return names, used / seconds, gl, mapped, alive, main_wakeups
    finally:
        if game and game.poll() is None:
            game.terminate()
            game.wait(10)
        if compositor:
            compositor.close()
        x.close()
        shutil.rmtree(root, ignore_errors=True)


def wayland_beside_x11(build, game_args, seconds):
    """Prints the game in play on Wayland, with its own buffers and with SDL's surface, beside
    the same game on X11, in the same run."""
    # Without a Vulkan driver (the loader told of none), SDL makes a plain window, with OpenGL.
    runs = [("X11 (Xvfb)", False, None), ("Wayland, own buffers", True, None),
            ("Wayland, own, no Vulkan", True, {"VK_DRIVER_FILES": "/nonexistent.json",
                                              "VK_ICD_FILENAMES": "/nonexistent.json"}),
            ("Wayland, SDL's surface", True, {"KIUVOLA_PRESENT": "sdl"})]
    figures = {}
    for name, wayland, extra in runs:
        threads, cpu, gl, mapped, alive, woken = in_play(build, game_args, seconds, wayland, extra)
        figures[name] = (len(threads), cpu)
        print("in play, %-23s %d threads (%s), %.3f s of processor a second, the main thread woken "
              "%.1f times a second, GL threads %d, GL libraries mapped: %s%s"
              % (name + ":", len(threads), ", ".join(sorted(set(threads))), cpu, woken, len(gl),
                 ", ".join(mapped) or "none", "" if alive else " (the game ended)"), flush=True)
    x_threads, x_cpu = figures["X11 (Xvfb)"]
    for name, _, _ in runs[1:]:
        threads, cpu = figures[name]
        print("in play, %s beside X11: %.2f x the threads, %.2f x the processor time"
              % (name, threads / x_threads, cpu / x_cpu if x_cpu else float("nan")), flush=True)


def wayland_startup(build, game_args, starts):
    """Milliseconds from exec to the first frame's buffer on the window's surface, on a Weston
    nested in Xvfb, read from the client's side of the protocol (WAYLAND_DEBUG, whose stamps are
    the wall clock's microseconds, modulo 2^32): with the game's own buffers, the same with no
    Vulkan driver, and with SDL's surface; the three in turn, `starts` times each."""
    root = tempfile.mkdtemp(prefix="kiuvola-measure-")
    width, height = (int(v) for v in SCREEN.split("x"))
    x = desktop.XServer(root, tools=("xwininfo", "xwd"), size=SCREEN)
    compositor = None
    ways = [("own buffers", {}),
            ("own buffers, no Vulkan driver", {"VK_DRIVER_FILES": "/nonexistent.json",
                                               "VK_ICD_FILENAMES": "/nonexistent.json"}),
            ("SDL's surface", {"KIUVOLA_PRESENT": "sdl"})]
    times = {name: [] for name, _ in ways}
    try:
        compositor = weston.Weston(x, root, size=(width, height))
        for _ in range(starts):
            for name, extra in ways:
                env = {k: v for k, v in environment(x.display, "dummy").items() if k != "DISPLAY"}
                env.update(XDG_RUNTIME_DIR=compositor.runtime, WAYLAND_DISPLAY=compositor.socket,
                           WAYLAND_DEBUG="client", **extra)
                began = time.time()
                game = subprocess.Popen([os.path.join(build, "kiuvola2004"), *game_args],
                                        env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
                surface = shown = None
                for line in game.stderr:
                    made = re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)",
                                     line)
                    if made:
                        surface = made.group(1)
                    if surface and re.search(r"wl_surface@%s\.attach\(wl_buffer" % surface, line):
                        stamp = re.match(r"\[\s*(\d+)\.(\d+)\]", line)
                        shown = int(stamp.group(1)) + int(stamp.group(2)) / 1000
                        break
                game.terminate()
                game.communicate(timeout=10)
                if shown is not None:
                    times[name].append((shown - (int(began * 1e6) % 2**32) / 1000) % (2**32 / 1000))
    finally:
        if compositor:
            compositor.close()
        x.close()
        shutil.rmtree(root, ignore_errors=True)
    for name, _ in ways:
        got = sorted(times[name])
        if got:
            print("exec to first frame on Wayland, %-30s median %.1f ms, 90th percentile %.1f ms, "
                  "worst %.1f ms (%d starts)"
                  % (name + ":", statistics.median(got), got[max(0, int(len(got) * 0.9) - 1)],
                     got[-1], len(got)), flush=True)
        else:
            print("exec to first frame on Wayland, %s: no frame seen" % name, flush=True)


SECTIONS = ("wakeups", "key", "cost", "startup", "timedemo", "wayland")


def main():
    global SCREEN
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--starts", type=int, default=20)
    parser.add_argument("--samples", type=int, default=300, help="key-to-screen samples")
    parser.add_argument("--screen", default="1024x768", help="the X server's size, WxH")
    parser.add_argument("--demo", default=os.path.join(ROOT, "tests", "demos", "level3.kvdemo"),
                        help="the demo that --timedemo replays")
    parser.add_argument("--startup-beside", metavar="BUILD",
                        help="only time exec to the first frame, this build and BUILD in turn "
                             "(an older one, say), --starts starts each")
    parser.add_argument("--only", nargs="+", choices=SECTIONS, default=SECTIONS,
                        help="the measurements to make (all by default)")
    parser.add_argument("game_args", nargs="*")
    args = parser.parse_args()
    SCREEN = args.screen
    only = set(args.only)

    if args.startup_beside:
        for audio, label in ((None, "no sound card"), ("dummy", "dummy sound driver")):
            for build, times in zip((args.build, args.startup_beside),
                                    startup(args.build, args.game_args, args.starts, audio,
                                            [args.startup_beside])):
                print("exec to first sauna frame, %s, %s: median %.1f ms, 90th percentile %.1f "
                      "ms, worst %.1f ms (%d starts)"
                      % (label, build, statistics.median(times), percentile(times, 90),
                         max(times), len(times)), flush=True)
        return

    for audio, label in (("dummy", "dummy sound driver"), (None, "the machine's sound")):
        if "wakeups" not in only:
            break
        figures = []
        for state in ("play", "paused", "lost"):
            main_thread, others, alive = wakeups(args.build, args.game_args, args.seconds, state,
                                                 audio)
            figures.append("%s %.1f + %.1f%s" % (state, main_thread, others,
                                                 "" if alive else " (the game ended)"))
        print("wake-ups a second (main + other threads), %s: %s"
              % (label, ", ".join(figures)), flush=True)

    if "key" in only:
        floor, ticked, game = key_to_screen.measure_both(args.build, args.game_args, args.samples,
                                                         SCREEN)
        print("key to screen:", key_to_screen.summary(*game), flush=True)
        print("key to screen, reference answerer at once:", key_to_screen.summary(*floor),
              flush=True)
        print("key to screen, reference answerer on a %d ms tick:" % key_to_screen.TICK_MS,
              key_to_screen.summary(*ticked), flush=True)

    for name, playing in (("left alone after a loss", False), ("playing", True)):
        if "cost" not in only:
            break
        used, ref, alive = cost(args.build, args.game_args, args.seconds, playing)
        print("%-24s game + X server %.2f s, reference %.2f s: %.2f x the reference%s"
              % (name + ":", used, ref, used / ref if ref else float("nan"),
                 "" if alive else " (the game ended)"), flush=True)

    for audio, label in ((None, "no sound card"), ("dummy", "dummy sound driver")):
        if "startup" not in only:
            break
        times = startup(args.build, args.game_args, args.starts, audio)
        if times:
            print("exec to first sauna frame, %-20s median %.1f ms, worst %.1f ms (%d starts)"
                  % (label + ":", statistics.median(times), max(times), len(times)), flush=True)
        else:
            print("exec to first sauna frame, %s: no frame seen" % label)

    if "wayland" in only:
        wayland_beside_x11(args.build, args.game_args, args.seconds)
        wayland_startup(args.build, args.game_args, args.starts)

    if "timedemo" not in only:
        return
    figures, per_copy = timedemo(args.build, args.demo, 5)
    if figures:
        best = min(figures)
        print("timedemo of %s: best %.1f \u00b5s a tick, median %.1f (%d runs); a back buffer "
              "copy %.1f \u00b5s: %.2f x the reference"
              % (os.path.basename(args.demo), best, statistics.median(figures), len(figures),
                 per_copy, best / per_copy if per_copy else float("nan")), flush=True)
    else:
        print("timedemo of %s: no figure printed" % args.demo)


if __name__ == "__main__":
    main()
