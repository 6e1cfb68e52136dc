#!/usr/bin/env python3
"""The built game's command line in the player's language: --help, lines on stderr and --scores
in Finnish and in English, what its lines echo escaped, the timed replay's figures under a Finnish
locale, the window's titles in both languages (reaching the window system as UTF-8 under the C
locale too), and a copy of the game without its catalogues, which speaks its source languages.
Run with one case name; see CASES at the end."""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402
from desktop import Checks, Failed  # noqa: E402

GAME = os.environ.get("KIUVOLA_GAME", "")
SOURCE = os.environ.get("KIUVOLA_SOURCE_DIR", "")

# The variables that choose a language, all cleared before each run.
LANGUAGE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LANG")


def run(root, *args, game=None, **variables):
    env = {k: v for k, v in os.environ.items() if k not in LANGUAGE_VARIABLES}
    env.update(XDG_DATA_HOME=os.path.join(root, "data"), XDG_CONFIG_HOME=os.path.join(root, "config"),
               SDL_AUDIODRIVER="dummy")
    env.update(variables)
    done = subprocess.run([game or GAME, *args], env=env, cwd=root, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def english_help():
    """--help's English, as app/options.cpp writes it."""
    with open(os.path.join(SOURCE, "app", "options.cpp"), encoding="utf-8") as f:
        source = f.read()
    literal = re.search(r"kHelp = language::CommandMark\(\n(.*?)\);", source, re.S).group(1)
    return "".join(eval(line.strip()) for line in literal.splitlines() if line.strip())


def options_of(text):
    return re.findall(r"^\s+(?:-[a-zA-Z], )?(--[a-z-]+)", text, re.M)


def help(root, checks):
    english = english_help()
    for variables in ({"LANG": "C"}, {"LANG": "en_US.UTF-8"}, {"LANG": "C", "LANGUAGE": "fi"}, {}):
        status, out, err = run(root, "--help", **variables)
        checks.that(status == 0 and out == english and err == "",
                    "--help under %s is not the English: %s %r" % (variables, status, out[:80]))
    for variables in ({"LANG": "fi_FI.UTF-8"}, {"LANG": "en_US.UTF-8", "LANGUAGE": "fi:en"}):
        status, out, err = run(root, "--help", **variables)
        checks.that(status == 0 and out.startswith("K\u00e4ytt\u00f6: kiuvola2004 [VALITSIN]...\n"),
                    "--help under %s is not the Finnish: %s %r" % (variables, status, out[:80]))
        # Every option and every key that the English names.
        checks.that(options_of(out) == options_of(english), "the Finnish --help's options: %s" % options_of(out))
        for key in ("V\u00e4lily\u00f6nti", "Escape", "F2", "P tai Pause", "F11, Alt+Enter", "Ctrl+Q"):
            checks.that(key in out, "the Finnish --help lacks %s" % key)


def stderr_line(root, checks):
    # A bad option, a settings file's bad line and a run-time failure, each one line.
    os.makedirs(os.path.join(root, "config", "kiuvola2004"))
    with open(os.path.join(root, "config", "kiuvola2004", "kiuvola2004.conf"), "w") as f:
        f.write("mute=maybe\n")
    settings = os.path.join(root, "config", "kiuvola2004", "kiuvola2004.conf")
    for variables, option, setting, no_display in (
            ({"LANG": "fi_FI.UTF-8"},
             "kiuvola2004: valitsimen '--scale' arvon pit\u00e4\u00e4 olla v\u00e4lilt\u00e4 1\u20134, "
             "ei '9'; kokeile 'kiuvola2004 --help'\n",
             "kiuvola2004: %s:1: 'mute' vaatii arvon true tai false, ei 'maybe'\n" % settings,
             "kiuvola2004: ei n\u00e4ytt\u00f6\u00e4: DISPLAY- eik\u00e4 WAYLAND_DISPLAY-muuttujaa ole asetettu\n"),
            ({"LANG": "en_US.UTF-8"},
             "kiuvola2004: option '--scale' must be from 1 to 4, not '9'; try 'kiuvola2004 --help'\n",
             "kiuvola2004: %s:1: 'mute' wants true or false, not 'maybe'\n" % settings,
             "kiuvola2004: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n")):
        status, out, err = run(root, "--scale=9", **variables)
        checks.that(status == 2 and out == "" and err == option,
                    "--scale=9 under %s: %s %r" % (variables, status, err))
        # --play of no file: the settings file is read first, and its line comes before the file's.
        status, out, err = run(root, "--play", os.path.join(root, "none.kvdemo"), **variables)
        checks.that(status == 2 and err.startswith(setting),
                    "the settings file's line under %s: %s %r" % (variables, status, err))
        # A run-time failure's line: the game has nowhere to show its window.
        status, out, err = run(root, "--no-config", DISPLAY="", WAYLAND_DISPLAY="", **variables)
        checks.that(status == 1 and err == no_display, "no display under %s: %s %r" % (variables, status, err))


def echoed_bytes(root, checks):
    # A settings file of random bytes, in a folder whose name has a terminal's controls and bytes
    # that are not UTF-8, and a demo to play or record named alike: every line the game writes is
    # UTF-8 with no control character in it but its end, in every language.
    odd = b"\x1b]0;owned\x07\xff\xc3(\xc2\x9b" + "L\u00e4mp\u00f6".encode()
    base = os.path.join(os.fsencode(root), odd)
    config = os.path.join(base, b"config", b"kiuvola2004")
    os.makedirs(config)
    generator = random.Random(2004)
    noise = bytes(generator.randrange(256) for _ in range(6000))
    # Lines that name a setting, so that a value of random bytes is echoed too.
    noise += b"".join(b"\n%s=%s" % (name, bytes(generator.randrange(256) for _ in range(12)).replace(b"\n", b""))
                      for name in (b"mute", b"speed", b"pad-throw") * 4)
    with open(os.path.join(config, b"kiuvola2004.conf"), "wb") as f:
        f.write(noise)
    folders = {"XDG_CONFIG_HOME": os.fsdecode(os.path.join(base, b"config")),
               "XDG_DATA_HOME": os.fsdecode(os.path.join(base, b"data"))}
    missing = os.fsdecode(os.path.join(base, b"none" + odd + b".kvdemo"))
    unwritable = os.fsdecode(os.path.join(base, b"no folder", b"run" + odd + b".kvdemo"))
    # A demo damaged at its end: it is named as it plays up to there, before the game finds no
    # display.
    damaged = os.path.join(base, b"cut" + odd + b".kvdemo")
    with open(os.path.join(SOURCE, "tests", "demos", "cold.kvdemo"), "rb") as source, open(damaged, "wb") as f:
        f.write(source.read() + b"\xff\xff")
    shown_odd = "\\x1b]0;owned\\x07\\xff\\xc3(\\xc2\\x9bL\u00e4mp\u00f6"
    for variables in ({"LANG": "C"}, {"LANG": "en_US.UTF-8"}, {"LANG": "fi_FI.UTF-8"}):
        for args, status, named in ((["--play", missing], 2, "none%s.kvdemo: " % shown_odd),
                                    (["--record", unwritable], 2, "run%s.kvdemo: " % shown_odd),
                                    (["--play", os.fsdecode(damaged)], 1, "cut%s.kvdemo: " % shown_odd),
                                    (["--scores"], 0, None)):
            env = {k: v for k, v in os.environ.items() if k not in LANGUAGE_VARIABLES}
            env.update(folders, SDL_AUDIODRIVER="dummy", DISPLAY="", WAYLAND_DISPLAY="", **variables)
            done = subprocess.run([GAME, *args], env=env, cwd=root, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=60)
            said = "%s %s" % (variables, args[0])
            checks.that(done.returncode == status, "%s: status %d, not %d" % (said, done.returncode, status))
            lines = done.stderr.split(b"\n")
            checks.that(lines[-1] == b"", "%s: stderr does not end a line: %r" % (said, lines[-1]))
            if args[0] != "--scores":
                checks.that(len(lines) > 10, "%s: no line for the settings file's noise: %r" % (said, done.stderr))
            for line in lines[:-1] + done.stdout.split(b"\n"):
                try:
                    text = line.decode("utf-8")
                except UnicodeDecodeError as e:
                    checks.that(False, "%s: a line that is not UTF-8 (%s): %r" % (said, e, line))
                    continue
                controls = [c for c in text if ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0]
                checks.that(not controls, "%s: controls %r in %r" % (said, controls, text))
            if named:
                checks.that(any(named in line for line in done.stderr.decode("utf-8", "replace").split("\n")),
                            "%s: no line names the file as %r: %r" % (said, named, done.stderr[-300:]))


def scores(root, checks):
    for variables, said in (({"LANG": "fi_FI.UTF-8"}, "Tulostaulukossa ei ole viel\u00e4 pelej\u00e4 (%s).\n"),
                            ({"LANG": "en_US.UTF-8"}, "No games in the score table yet (%s).\n"),
                            ({"LANG": "C"}, "No games in the score table yet (%s).\n")):
        status, out, err = run(root, "--scores", **variables)
        table = os.path.join(root, "data", "kiuvola2004", "scores.tsv")
        checks.that(status == 0 and out == said % table and err == "",
                    "--scores under %s: %s %r %r" % (variables, status, out, err))
    # A table of one game, whose demo is gone.
    os.makedirs(os.path.join(root, "data", "kiuvola2004"))
    with open(os.path.join(root, "data", "kiuvola2004", "scores.tsv"), "w") as f:
        f.write("# kiuvola2004 scores 1\n152\t3\t4000\t100\t2026-12-18T21:30:05Z\tgone.kvdemo\n")
    demo = os.path.join(root, "data", "kiuvola2004", "demos", "gone.kvdemo")
    for variables, said in (({"LANG": "fi_FI.UTF-8"},
                             "Parhaat pelit nopeudella 100 %%: sija, pisteet, taso, p\u00e4\u00e4ttyi, nopeus, demo\n"
                             " 1.    152 pistett\u00e4  taso 3    2026-12-18 21:30:05  nopeus 100 %%  %s (puuttuu)\n"),
                            ({"LANG": "en_US.UTF-8"},
                             "Best games at speed 100%%: place, points, level, ended, speed, demo\n"
                             " 1.    152 points  level 3    2026-12-18 21:30:05  speed 100%%  %s (missing)\n")):
        status, out, err = run(root, "--scores", TZ="UTC", **variables)
        checks.that(status == 0 and out == said % demo and err == "",
                    "--scores of a game under %s: %s %r %r" % (variables, status, out, err))


def timedemo(root, checks):
    # The figures keep their decimal point where the locale's numbers have a comma.
    server, display = xvfb.start()
    try:
        demo = os.path.join(SOURCE, "tests", "demos", "cold.kvdemo")
        status, out, err = run(root, "--timedemo", demo, LANG="fi_FI.UTF-8", DISPLAY=display)
        checks.that(status == 0 and re.fullmatch(
            r"timedemo: \d+ ticks in \d+\.\d{3} s \(\d+ ticks/s, \d+\.\d \u00b5s a tick\)\n", out),
            "--timedemo under fi_FI.UTF-8: %s %r %r" % (status, out, err))
    finally:
        xvfb.stop(server)


def alone(root):
    """A copy of the game with its pictures and sounds but no catalogues: no locale/ beside it and
    no share/locale above it."""
    folder = os.path.join(root, "alone")
    if not os.path.isdir(folder):
        os.makedirs(folder)
        shutil.copy2(GAME, folder)
        for data in ("pics", "sounds", "icon"):
            shutil.copytree(os.path.join(os.path.dirname(GAME), data), os.path.join(folder, data))
    return os.path.join(folder, os.path.basename(GAME))


def titles_of(env, pid):
    """The titles of the process's windows, WM_NAME and _NET_WM_NAME as xprop shows them."""
    found = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=env,
                           capture_output=True, text=True).stdout.split()
    # Read in a UTF-8 locale of its own, so that xprop shows the letters as they are.
    return "".join(subprocess.run(["xprop", "-id", w, "WM_NAME", "_NET_WM_NAME"], env=dict(env, LC_ALL="C.UTF-8"),
                                  capture_output=True).stdout.decode("utf-8", "replace") for w in found)


def title(root, checks):
    # The titles beyond the plain name, in each language: the pause's, a loss's, a replay's and the
    # sound's; each reaches the window system as its own UTF-8 bytes under every locale, since the
    # C locale's character type cannot carry the dash or the ä. Without its catalogues the game
    # speaks its own Finnish.
    paused_fi = "Kiuvola 2004 \u2013 tauko (P)"
    cold = os.path.join(SOURCE, "tests", "demos", "cold.kvdemo")
    runs = (({"LC_ALL": "C"}, ["--paused"], None, [paused_fi]),
            ({"LANG": "fi_FI.UTF-8"}, ["--paused"], None, [paused_fi]),
            ({}, ["--paused"], None, [paused_fi]),
            ({"LANG": "en_US.UTF-8"}, ["--paused", "--mute"], None, ["Kiuvola 2004 \u2013 paused (P) (sound off)"]),
            # Untouched, the game is lost to the cold with no points, below the table's best.
            ({"LANG": "en_US.UTF-8"}, [], None, ["Kiuvola 2004 \u2013 game over: 0 points, best 152 (F2: new game)"]),
            ({"LANG": "en_US.UTF-8"}, ["--play", cold, "--speed", "50"], None,
             ["Kiuvola 2004 \u2013 replay", "Kiuvola 2004 \u2013 replay ended"]),
            ({"LANG": "en_US.UTF-8"}, ["--paused", "--mute"], alone(root), [paused_fi + " (\u00e4\u00e4net pois)"]))
    server, display = xvfb.start()
    try:
        for variables, args, game_file, wanted in runs:
            data = os.path.join(root, "data", "kiuvola2004")
            shutil.rmtree(data, ignore_errors=True)
            os.makedirs(data)
            with open(os.path.join(data, "scores.tsv"), "w") as f:
                f.write("# kiuvola2004 scores 1\n152\t3\t4000\t100\t2026-12-18T21:30:05Z\t-\n")
            env = {k: v for k, v in os.environ.items() if k not in LANGUAGE_VARIABLES}
            env.update(variables, DISPLAY=display, SDL_AUDIODRIVER="dummy",
                       XDG_DATA_HOME=os.path.join(root, "data"), XDG_CONFIG_HOME=os.path.join(root, "config"))
            game = subprocess.Popen([game_file or GAME, "--no-config", *args], env=env, cwd=root,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                seen = []
                for want in wanted:
                    names = ""
                    deadline = time.monotonic() + 20
                    while time.monotonic() < deadline and game.poll() is None:
                        names = titles_of(env, game.pid)
                        if '_NET_WM_NAME(UTF8_STRING) = "%s"' % want in names:
                            break
                        time.sleep(0.05)
                    checks.that('_NET_WM_NAME(UTF8_STRING) = "%s"' % want in names and
                                'WM_NAME(UTF8_STRING) = "%s"' % want in names,
                                "under %s, %s%s: after %s no title %r: %r"
                                % (variables, "the copy without catalogues " if game_file else "", args, seen, want, names))
                    seen.append(want)
            finally:
                game.kill()
                game.wait()
    finally:
        xvfb.stop(server)


def no_catalogues(root, checks):
    game = alone(root)
    english = english_help()
    for variables in ({"LANG": "fi_FI.UTF-8"}, {"LANG": "en_US.UTF-8", "LANGUAGE": "fi"}):
        status, out, err = run(root, "--help", game=game, **variables)
        checks.that(status == 0 and out == english, "--help without catalogues under %s: %r" % (variables, out[:80]))
        status, out, err = run(root, "--scale=9", game=game, **variables)
        checks.that(err.startswith("kiuvola2004: option '--scale' must be"),
                    "a line without catalogues under %s: %r" % (variables, err))


CASES = {"help": help, "stderr_line": stderr_line, "echoed_bytes": echoed_bytes, "scores": scores, "timedemo": timedemo,
         "title": title, "no_catalogues": no_catalogues}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: command_test.py %s" % "|".join(CASES))
    if not (GAME and SOURCE):
        sys.exit("run through ctest: KIUVOLA_GAME and KIUVOLA_SOURCE_DIR come from the build")
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="kiuvola-language-") as scratch:
        try:
            CASES[sys.argv[1]](scratch, checks)
            checks.done()
        except (Failed, subprocess.SubprocessError, OSError, RuntimeError) as e:
            print("FAIL: %s" % e)
            sys.exit(1)
    print("ok")
