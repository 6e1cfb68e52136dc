#!/usr/bin/env python3
"""The installed game: `cmake --install` into a prefix lays out the program with its files, a
launcher, a desktop entry and icons, and the launcher starts the game from anywhere, also from a
prefix whose path has spaces and letters beyond ASCII."""

import filecmp
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import *  # noqa: E402,F401,F403

BUILD = os.environ.get("KIUVOLA_BUILD_DIR", "")


def cmake_install(prefix, env=None):
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True,
                            env=env, timeout=60)
    if result.returncode != 0:
        raise Failed("cmake --install failed: %s" % result.stderr.decode(errors="replace"))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif "=" in line and group == "[Desktop Entry]":
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def check_layout(checks, prefix, what):
    built = os.path.dirname(os.path.realpath(GAME))
    lib = os.path.join(prefix, "lib", "kiuvola2004")
    program = os.path.join(lib, "kiuvola2004")
    checks.that(os.path.isfile(program) and os.access(program, os.X_OK), "%s: no program in %s" % (what, lib))
    for folder in ("pics", "sounds"):
        expected = sorted(os.listdir(os.path.join(built, folder)))
        there = sorted(os.listdir(os.path.join(lib, folder))) if os.path.isdir(os.path.join(lib, folder)) else []
        checks.that(there == expected, "%s: %s/ holds %s, not %s" % (what, folder, there, expected))
        same = filecmp.cmpfiles(os.path.join(built, folder), os.path.join(lib, folder), expected, shallow=False)
        checks.that(not same[1] and not same[2], "%s: %s/ files differ: %s" % (what, folder, same[1] + same[2]))
    icon = os.path.join(lib, "icon", "kiuvola2004-32.bmp")
    checks.that(os.path.isfile(icon) and filecmp.cmp(icon, os.path.join(built, "icon", "kiuvola2004-32.bmp"),
                                                     shallow=False), "%s: no 32 px icon beside the program" % what)

    launcher = os.path.join(prefix, "bin", "kiuvola2004")
    checks.that(os.path.islink(launcher) and os.readlink(launcher) == "../lib/kiuvola2004/kiuvola2004",
                "%s: bin/kiuvola2004 is not the relative link ../lib/kiuvola2004/kiuvola2004 (%s)"
                % (what, os.readlink(launcher) if os.path.islink(launcher) else "not a link"))
    checks.that(os.path.realpath(launcher) == os.path.realpath(program), "%s: the launcher leads elsewhere" % what)

    desktop = os.path.join(prefix, "share", "applications", "fi.kiuvola.Kiuvola2004.desktop")
    if checks.that(os.path.isfile(desktop), "%s: no desktop entry" % what):
        entry = desktop_entry(desktop)
        for key, value in (("Type", "Application"), ("Name", "Kiuvola 2004"), ("Exec", "kiuvola2004 --paused"),
                           ("Icon", "kiuvola2004")):
            checks.that(entry.get(key) == value, "%s: desktop %s=%r, not %r" % (what, key, entry.get(key), value))
        checks.that("Game" in entry.get("Categories", "").split(";"), "%s: desktop entry not in Game" % what)
        valid = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        checks.that(valid.returncode == 0 and not valid.stdout.strip(),
                    "%s: desktop-file-validate: %s" % (what, valid.stdout + valid.stderr))
    for size in (256, 48):
        png = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "kiuvola2004.png")
        checks.that(os.path.isfile(png) and png_size(png) == (size, size),
                    "%s: %s is %s" % (what, png, png_size(png) if os.path.isfile(png) else "missing"))
    return lib


def install(root, checks):
    require("desktop-file-validate")
    if not BUILD or not os.path.isfile(os.path.join(BUILD, "cmake_install.cmake")):
        raise Failed("KIUVOLA_BUILD_DIR names no configured build")

    # Staged, as a package build does it: the link still points within the stage.
    stage = os.path.join(root, "stage")
    env = dict(os.environ, DESTDIR=stage)
    cmake_install("/usr", env)
    check_layout(checks, os.path.join(stage, "usr"), "staged")

    x = XServer(root)
    try:
        for what, prefix in (("plain prefix", os.path.join(root, "prefix")),
                             ("prefix with spaces and ä", os.path.join(root, "x", "Pelit ja äänet"))):
            cmake_install(prefix)
            lib = check_layout(checks, prefix, what)
            # Pictures of known colours over the shipped ones, so that the screen can be read.
            fixture_pictures(os.path.join(lib, "pics"))
            elsewhere = os.path.join(root, "elsewhere")
            os.makedirs(elsewhere, exist_ok=True)
            # Started by name, through PATH, from another folder, as the desktop entry does, but
            # with no option: it plays at once.
            path = os.path.join(prefix, "bin") + os.pathsep + x.env.get("PATH", "/usr/bin:/bin")
            # In Finnish: the installed game finds its catalogues from its own folder.
            finnish = dict(os.environ, PATH=path, LC_ALL="", LANGUAGE="", LANG="fi_FI.UTF-8")
            said = subprocess.run(["kiuvola2004", "--help"], env=finnish, cwd=elsewhere, capture_output=True,
                                  timeout=10).stdout.decode("utf-8", "replace")
            checks.that(said.startswith("K\u00e4ytt\u00f6: kiuvola2004 "), "%s: --help in Finnish: %r" % (what, said[:40]))
            g = Game(x, None, root, executable="kiuvola2004", cwd=elsewhere, extra_env={"PATH": path})
            try:
                g.start()
                frame = g.shot()
                for p in BG_POINTS[:3]:
                    checks.that(near(frame.buf(p), SAUNA, 10), "%s: background at %s is %s"
                                % (what, p, hexcolour(frame.buf(p))))
                checks.that(frame.buf(GAUGE_POINTS[0]) == GAUGE, "%s: no gauge" % what)
                g.keys("key", "Escape")
                checks.that(g.wait_exit(2) == 0, "%s: Escape did not end the installed game" % what)
                checks.that(g.stderr_text() == "", "%s: stderr %r" % (what, g.stderr_text()))
            except Failed as e:
                checks.that(False, "%s: %s" % (what, e))
            finally:
                g.close()
    finally:
        x.close()


if __name__ == "__main__":
    sys.exit(run_cases({"install": install}, sys.argv))
