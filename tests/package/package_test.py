#!/usr/bin/env python3
"""The Debian package: `cpack -G DEB` into a scratch folder (case "build", which the others need),
then what is in it and its fields ("contents"), its metadata and manual page ("metadata"),
lintian ("lintian"), and the game started from the package unpacked into a folder whose name has
a space and letters beyond ASCII ("unpacked")."""

import ctypes
import errno
import glob
import gzip
import io
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402
from desktop import Checks, Failed  # noqa: E402

BUILD = os.environ.get("KIUVOLA_BUILD_DIR", "")
SOURCE = os.environ.get("KIUVOLA_SOURCE_DIR", "")
VERSION = os.environ.get("KIUVOLA_VERSION", "")
SCRATCH = os.environ.get("KIUVOLA_PACKAGE_SCRATCH", "")

NAME = "kiuvola2004"
APP_ID = "fi.kiuvola.Kiuvola2004"
ICON = "kiuvola2004"
TITLE = "Kiuvola 2004"
MAINTAINER = "Kiuvola 2004 developers <maintainers@kiuvola.invalid>"
LIB = "usr/lib/kiuvola2004"

# Every file the package holds, with its mode; a link with its target.
FILES = {
    "usr/games/kiuvola2004": "-> ../lib/kiuvola2004/kiuvola2004",
    LIB + "/kiuvola2004": 0o755,
    LIB + "/icon/kiuvola2004-32.bmp": 0o644,
    "usr/share/applications/%s.desktop" % APP_ID: 0o644,
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID: 0o644,
    "usr/share/icons/hicolor/48x48/apps/%s.png" % ICON: 0o644,
    "usr/share/icons/hicolor/256x256/apps/%s.png" % ICON: 0o644,
    "usr/share/man/man6/kiuvola2004.6.gz": 0o644,
    "usr/share/man/fi/man6/kiuvola2004.6.gz": 0o644,
    "usr/share/doc/kiuvola2004/copyright": 0o644,
    "usr/share/doc/kiuvola2004/changelog.Debian.gz": 0o644,
}
# The catalogues of both kinds of text, each in both languages: a translation and its source
# language's own.
for language in ("en", "fi"):
    for domain in ("kiuvola2004", "kiuvola2004-game"):
        FILES["usr/share/locale/%s/LC_MESSAGES/%s.mo" % (language, domain)] = 0o644
# The pictures and sounds: whatever the project ships, each once.
for folder in ("pics", "sounds"):
    for name in sorted(os.listdir(os.path.join(SOURCE, "assets", folder))) if SOURCE else []:
        FILES["%s/%s/%s" % (LIB, folder, name)] = 0o644


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Failed("missing tools: %s (tools/setup.sh --tests installs them)" % " ".join(missing))


def run(*args, **options):
    options.setdefault("timeout", 120)
    return subprocess.run(list(args), capture_output=True, text=True, **options)


def deb_file():
    found = glob.glob(os.path.join(SCRATCH, "*.deb"))
    if len(found) != 1:
        raise Failed("the scratch folder holds %s, not one package (did package.build run?)" % found)
    return found[0]


def members(deb):
    """The package's file system tree: path (no leading ./) -> tarfile member."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True,
                          timeout=60).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return {m.name[2:] if m.name.startswith("./") else m.name: m for m in tar.getmembers()
                if m.name not in (".", "./")}


def unpack(deb, folder):
    os.makedirs(folder, exist_ok=True)
    result = run("dpkg-deb", "-x", deb, folder)
    if result.returncode != 0:
        raise Failed("dpkg-deb -x: %s" % result.stderr)
    return folder


def gzip_text(path, checks, what):
    """The text of a compressed file, checked to be compressed as Debian wants: no name, no time."""
    with open(path, "rb") as f:
        head = f.read(10)
    checks.that(head[:2] == b"\x1f\x8b", "%s is not gzip" % what)
    checks.that(head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0",
                "%s keeps a file name or time stamp (gzip -n)" % what)
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def desktop_groups(path):
    """A desktop entry's groups: name -> {key: value}."""
    groups = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                group = groups.setdefault(line[1:-1], {})
            elif "=" in line and not line.startswith("#") and group is not None:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


# ---- the cases --------------------------------------------------------------------------------

def build(root, checks):
    require("cpack", "dpkg-shlibdeps")
    if not os.path.isfile(os.path.join(BUILD, "CPackConfig.cmake")):
        raise Failed("KIUVOLA_BUILD_DIR names no configured build")
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    result = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", SCRATCH,
                 cwd=BUILD, timeout=280)
    if result.returncode != 0:
        raise Failed("cpack failed (%d): %s%s" % (result.returncode, result.stdout, result.stderr))
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = deb_file()
    checks.that(os.path.basename(deb) == "%s_%s_%s.deb" % (NAME, VERSION, arch),
                "the package is called %s" % os.path.basename(deb))


def contents(root, checks):
    require("dpkg-deb", "file", "readelf", "ldd")
    deb = deb_file()
    tree = members(deb)

    # Exactly the expected files, and the folders that hold them.
    files = {p for p, m in tree.items() if not m.isdir()}
    checks.that(files == set(FILES), "files missing: %s; files not expected: %s"
                % (sorted(set(FILES) - files), sorted(files - set(FILES))))
    folders = {os.path.dirname(p) for p in FILES}
    folders |= {f[:i] for f in list(folders) for i in range(len(f)) if f[i] == "/"}
    checks.that({p for p, m in tree.items() if m.isdir()} == folders,
                "folders: %s" % sorted(p for p, m in tree.items() if m.isdir()))
    for path, m in sorted(tree.items()):
        checks.that((m.uname, m.gname, m.uid, m.gid) == ("root", "root", 0, 0),
                    "%s is owned by %s/%s" % (path, m.uname, m.gname))
        want = FILES.get(path, 0o755 if m.isdir() else None)
        if isinstance(want, str):
            checks.that(m.issym() and "-> " + m.linkname == want, "%s is not the link %s" % (path, want))
        elif want is not None:
            checks.that(m.isfile() or m.isdir(), "%s is not a plain file" % path)
            checks.that(m.mode & 0o7777 == want, "%s has mode %o, not %o" % (path, m.mode & 0o7777, want))

    # The fields.
    fields = {}
    for line in run("dpkg-deb", "-f", deb).stdout.splitlines():
        if line[:1] not in (" ", "\t") and ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
            last = key
        else:
            fields[last] += "\n" + line
    arch = run("dpkg", "--print-architecture").stdout.strip()
    for key, value in (("Package", NAME), ("Version", VERSION), ("Architecture", arch),
                       ("Section", "games"), ("Priority", "optional"), ("Maintainer", MAINTAINER)):
        checks.that(fields.get(key) == value, "field %s is %r, not %r" % (key, fields.get(key), value))
    description = fields.get("Description", "").split("\n")
    checks.that(0 < len(description[0]) <= 80 and not description[0].endswith("."),
                "short description %r" % description[0])
    checks.that(len(description) >= 4 and all(line.startswith(" ") and len(line) <= 80 for line in description[1:]),
                "long description %r" % description[1:])

    # Depends: the packages of the libraries the game really links, and the font it opens by name.
    depends = {d.strip().split()[0] for d in fields.get("Depends", "").split(",") if d.strip()}
    checks.that("fonts-liberation" in depends, "Depends lacks fonts-liberation: %s" % sorted(depends))
    # Recommends: libdecor's plugin, which draws the title bar on Wayland desktops that want one.
    recommends = {d.strip().split()[0] for d in fields.get("Recommends", "").split(",") if d.strip()}
    checks.that("libdecor-0-plugin-1-cairo" in recommends,
                "Recommends lacks libdecor-0-plugin-1-cairo: %s" % sorted(recommends))
    extracted = unpack(deb, os.path.join(root, "x"))
    program = os.path.join(extracted, LIB, "kiuvola2004")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", program).stdout)
    resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", program).stdout, re.M))
    checks.that(needed, "the game links no shared library?")
    for library in needed:
        # dpkg knows a file by the path its package gave, which on a merged /usr may not be the
        # real one: /lib/... for /usr/lib/...
        path = os.path.realpath(resolved.get(library, library))
        package = None
        for candidate in (resolved.get(library, library), path, re.sub(r"^/usr/", "/", path)):
            owner = run("dpkg", "-S", candidate)
            if owner.returncode == 0:
                package = owner.stdout.split(":")[0]
                break
        if not checks.that(package, "no package owns %s (%s)" % (library, resolved.get(library))):
            continue
        checks.that(package in depends, "%s comes from %s, which Depends lacks" % (library, package))

    kind = run("file", "-b", program).stdout
    checks.that("ELF" in kind and ", stripped" in kind, "the game is not a stripped ELF: %s" % kind)

    # The copyright, machine-readable, carrying the project's licence word for word.
    with open(os.path.join(extracted, "usr/share/doc/kiuvola2004/copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    paragraphs = [p for p in copyright_text.split("\n\n") if p.strip()]
    checks.that(paragraphs[0].startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "copyright is not in the machine-readable format")
    stanzas = {p.split("\n", 1)[0]: p for p in paragraphs[1:]}
    for files in ("Files: *", "Files: assets/*"):
        stanza = stanzas.get(files, "")
        checks.that("\nLicense: MIT" in stanza and "Kiuvola 2004 developers" in stanza,
                    "copyright's %r stanza: %r" % (files, stanza))
    licence = stanzas.get("License: MIT", "")
    body = "\n".join("" if line == " ." else line[1:] for line in licence.split("\n")[1:])
    with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
        project = f.read()
    checks.that(body.strip() and body.strip() == project[project.index("Permission"):].strip(),
                "copyright's MIT text differs from LICENSE")
    checks.that("Copyright (c) 2026 Kiuvola 2004 developers" in project, "LICENSE's copyright line")

    changelog = gzip_text(os.path.join(extracted, "usr/share/doc/kiuvola2004/changelog.Debian.gz"), checks,
                          "changelog.Debian.gz")
    checks.that(changelog.startswith("%s (%s) " % (NAME, VERSION)), "changelog starts %r" % changelog[:40])
    checks.that(re.search(r"^ -- %s  \w{3}, \d\d \w{3} \d{4} " % re.escape(MAINTAINER), changelog, re.M),
                "changelog has no trailer line by the maintainer")
    checks.that(run("dpkg-parsechangelog", "-l", "-", "-S", "Version", input=changelog).stdout.strip() == VERSION,
                "dpkg-parsechangelog does not read version %s" % VERSION)


def metadata(root, checks):
    require("appstreamcli", "desktop-file-validate", "groff", "man")
    extracted = unpack(deb_file(), os.path.join(root, "x"))
    share = os.path.join(extracted, "usr", "share")

    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    result = run("appstreamcli", "validate", "--no-net", "--no-color", metainfo)
    bad = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    checks.that(result.returncode == 0 and not bad, "appstreamcli validate: %s%s" % (result.stdout, result.stderr))

    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    result = run("desktop-file-validate", desktop)
    checks.that(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
                "desktop-file-validate: %s%s" % (result.stdout, result.stderr))

    # The desktop entry, the metainfo and the icons name one another alike.
    import xml.etree.ElementTree as ET
    component = ET.parse(metainfo).getroot()
    groups = desktop_groups(desktop)
    entry = groups.get("Desktop Entry", {})
    checks.that(component.findtext("id") == APP_ID, "metainfo id %r" % component.findtext("id"))
    checks.that(component.findtext("launchable") == APP_ID + ".desktop", "metainfo launchable")
    checks.that(component.findtext("icon") == entry.get("Icon") == ICON, "icons: metainfo %r, desktop %r"
                % (component.findtext("icon"), entry.get("Icon")))
    checks.that(component.findtext("provides/binary") == NAME, "metainfo's binary %r"
                % component.findtext("provides/binary"))
    # Started from the desktop, the game waits, paused, for the player to read its keys.
    checks.that(entry.get("Exec") == NAME + " --paused", "desktop Exec %r" % entry.get("Exec"))
    checks.that(component.findtext("requires/control") == "keyboard", "metainfo: keyboard is not required")
    checks.that(component.find("content_rating[@type='oars-1.1']") is not None, "metainfo: no OARS rating")
    release = component.find("releases/release")
    checks.that(release is not None and release.get("version") == VERSION and release.get("date"),
                "metainfo's release is not %s with a date" % VERSION)
    checks.that(component.find("screenshots") is None, "metainfo has screenshots the project lacks")
    for size in (48, 256):
        png = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", ICON + ".png")
        with open(png, "rb") as f:
            head = f.read(24)
        checks.that(head[:8] == b"\x89PNG\r\n\x1a\n" and head[16:24] == size.to_bytes(4, "big") * 2,
                    "%s is not a %d px PNG" % (png, size))
    categories = entry.get("Categories", "").split(";")
    checks.that("Game" in categories and "ArcadeGame" in categories, "desktop Categories %r" % categories)
    checks.that("sauna" in entry.get("Keywords", "").split(";"), "a search for sauna does not find the entry")
    checks.that(entry.get("Comment[fi]"), "no Finnish comment")
    # The practice pace, offered by menus and docks as the entry's one action.
    checks.that(entry.get("Actions") == "practice;", "desktop Actions %r" % entry.get("Actions"))
    practice = groups.get("Desktop Action practice", {})
    checks.that((practice.get("Name"), practice.get("Name[fi]")) == ("Practice (half speed)", "Harjoittele (puolinopeus)"),
                "the practice action's Name %r, Name[fi] %r" % (practice.get("Name"), practice.get("Name[fi]")))
    checks.that(practice.get("Exec") == NAME + " --paused --speed 50", "the practice action's Exec %r"
                % practice.get("Exec"))
    checks.that(set(groups) == {"Desktop Entry", "Desktop Action practice"}, "desktop groups %r" % sorted(groups))
    # Every text that a desktop shows, in Finnish as well as in English.
    for group, keys in (("Desktop Entry", ("Name", "GenericName", "Comment", "Keywords")),
                        ("Desktop Action practice", ("Name",))):
        for key in keys:
            checks.that(groups.get(group, {}).get(key) and groups.get(group, {}).get(key + "[fi]"),
                        "the desktop entry's %s has no %s in both languages" % (group, key))
    for element in ("name", "summary", "description/p", "developer_name", "releases/release/description/p"):
        languages = {e.get("{http://www.w3.org/XML/1998/namespace}lang") for e in component.findall(element)}
        checks.that(languages == {None, "fi"}, "metainfo's %s in %s" % (element, languages))

    # The manual page: clean under groff's warnings, and it names every option --help gives.
    page = os.path.join(root, "kiuvola2004.6")
    with open(page, "w", encoding="utf-8") as f:
        f.write(gzip_text(os.path.join(share, "man", "man6", "kiuvola2004.6.gz"), checks, "the manual page"))
    result = run("groff", "-man", "-ww", "-z", page)
    checks.that(result.returncode == 0 and not result.stderr, "groff -ww: %s" % result.stderr)
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    result = run("man", "--warnings", "-l", os.path.join(share, "man", "man6", "kiuvola2004.6.gz"), env=env)
    checks.that(result.returncode == 0 and not result.stderr, "man -l: %s" % result.stderr)
    text = re.sub(r".\x08", "", result.stdout)
    text = re.sub(r"\s+", " ", text.replace("\u2010", "-").replace("\u2212", "-"))
    for heading in ("SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
        checks.that(" %s " % heading in text, "the manual page has no %s" % heading)
    help_text = run(os.path.join(extracted, "usr", "games", NAME), "--help").stdout
    options = re.findall(r"^\s+(?:-[a-zA-Z], )?(--[a-z-]+)", help_text, re.M)
    checks.that(len(options) >= 10, "--help lists %s" % options)
    for option in options:
        checks.that(option in text, "the manual page lacks %s" % option)
    for word in ("Space", "Escape", "F2", "Pause", "F11", "Alt+Enter", "Ctrl+Q", "-h", "-V", "Tauko",
                 "XDG_CONFIG_HOME", "kiuvola2004.conf", "pause-unfocused", "DISPLAY", "SDL_VIDEODRIVER",
                 "SDL_AUDIODRIVER", "/usr/lib/kiuvola2004/pics/", "/usr/lib/kiuvola2004/sounds/",
                 "/usr/lib/kiuvola2004/icon/"):
        checks.that(word in text, "the manual page lacks %s" % word)
    for status in ("0", "1", "2"):
        checks.that(re.search(r"EXIT STATUS.*? %s [A-Z].*? ENVIRONMENT" % status, text), "the manual page lacks status %s" % status)
    checks.that(" LANGUAGE, LC_ALL, LC_MESSAGES, LANG " in text, "the manual page lacks the language's variables")

    # The Finnish manual page: as clean, with the same options, keys, variables and files.
    finnish = os.path.join(share, "man", "fi", "man6", "kiuvola2004.6.gz")
    page = os.path.join(root, "kiuvola2004.fi.6")
    with open(page, "w", encoding="utf-8") as f:
        f.write(gzip_text(finnish, checks, "the Finnish manual page"))
    result = run("groff", "-k", "-man", "-ww", "-z", page)
    checks.that(result.returncode == 0 and not result.stderr, "groff -ww, the Finnish page: %s" % result.stderr)
    result = run("man", "--warnings", "-l", finnish, env=env)
    checks.that(result.returncode == 0 and not result.stderr, "man -l, the Finnish page: %s" % result.stderr)
    fi_text = re.sub(r".\x08", "", result.stdout)
    fi_text = re.sub(r"\s+", " ", fi_text.replace("\u2010", "-").replace("\u2212", "-"))
    for heading in ("NIMI", "YLEISKATSAUS", "KUVAUS", "VALITSIMET", "N\u00c4PP\u00c4IMET", "PALUUARVO",
                    "YMP\u00c4RIST\u00d6", "TIEDOSTOT"):
        checks.that(" %s " % heading in fi_text, "the Finnish manual page has no %s" % heading)
    for word in options + ["Space", "Escape", "F2", "Pause", "F11", "Alt+Enter", "Ctrl+Q", "-h", "-V", "Tauko",
                           "LANGUAGE", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "kiuvola2004.conf", "pause-unfocused",
                           "DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "/usr/lib/kiuvola2004/pics/",
                           "/usr/lib/kiuvola2004/sounds/", "/usr/lib/kiuvola2004/icon/"]:
        checks.that(word in fi_text, "the Finnish manual page lacks %s" % word)
    for status in ("0", "1", "2"):
        checks.that(re.search(r"PALUUARVO.*? %s [A-Z\u00c4\u00d6].*? YMP\u00c4RIST\u00d6" % status, fi_text),
                    "the Finnish manual page lacks status %s" % status)


def lintian(root, checks):
    require("lintian")
    result = run("lintian", "--fail-on", "error", "--no-tag-display-limit", deb_file(), timeout=170)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    print("\n".join(tags) or "lintian: no tags")
    errors = [line for line in tags if line.startswith("E: ")]
    checks.that(result.returncode == 0 and not errors, "lintian (%d): %s %s"
                % (result.returncode, "\n".join(errors), result.stderr))


# ---- the unpacked game under X --------------------------------------------------------------

def _die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(1, 15)  # PR_SET_PDEATHSIG: SIGTERM


def ppm(blob):
    """(width, height, pixels) of a binary PPM with a maximum of 255."""
    fields, at = [], 0
    while len(fields) < 4:
        while blob[at:at + 1].isspace():
            at += 1
        if blob[at:at + 1] == b"#":
            at = blob.index(b"\n", at)
            continue
        end = at
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failed("not an 8-bit PPM")
    return int(fields[1]), int(fields[2]), blob[at + 1:]


# ImageMagick's own; anything earlier on PATH may be a wrapper.
CONVERT = "/usr/bin/convert"


def unpacked(root, checks):
    require("Xvfb", "xdotool", "xprop", "import", CONVERT)
    # A folder as a player may have: a space and letters beyond ASCII in its name.
    base = unpack(deb_file(), os.path.join(root, "Pelit ja äänet", "kiuvola"))
    games = os.path.join(base, "usr", "games")
    launcher = os.path.join(games, NAME)
    checks.that(os.path.islink(launcher), "the launcher is not a link")

    # The command line, with no display at all: it answers before it would need one.
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_AUDIODRIVER"] = "dummy"
    # The player's own settings, scores and demos untouched.
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    env["XDG_DATA_HOME"] = os.path.join(root, "data")
    env["PATH"] = games + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    elsewhere = os.path.join(root, "elsewhere")
    os.makedirs(elsewhere)
    for args, status, out, err in ((["--version"], 0, "%s %s\n" % (NAME, VERSION), ""),
                                   (["--scale=9"], 2, "", r"kiuvola2004: .*'--scale'.*; try 'kiuvola2004 --help'\n")):
        result = run(NAME, *args, env=env, cwd=elsewhere, timeout=10)
        checks.that(result.returncode == status and result.stdout == out and re.fullmatch(err, result.stderr),
                    "kiuvola2004 %s: %d %r %r" % (" ".join(args), result.returncode, result.stdout, result.stderr))

    # In the player's language: the installed game finds its catalogues from its own folder.
    for language, help_starts, error in (
            ("fi_FI.UTF-8", "K\u00e4ytt\u00f6: kiuvola2004 ", "kiuvola2004: valitsimen '--scale' arvon "),
            ("en_US.UTF-8", "Usage: kiuvola2004 ", "kiuvola2004: option '--scale' must be ")):
        in_language = dict(env, LANG=language, LC_ALL="", LANGUAGE="")
        result = run(NAME, "--help", env=in_language, cwd=elsewhere, timeout=10)
        checks.that(result.returncode == 0 and result.stdout.startswith(help_starts),
                    "--help under %s: %r" % (language, result.stdout[:60]))
        result = run(NAME, "--scale=9", env=in_language, cwd=elsewhere, timeout=10)
        checks.that(result.returncode == 2 and result.stderr.startswith(error),
                    "--scale=9 under %s: %r" % (language, result.stderr))

    log = open(os.path.join(root, "xvfb.log"), "wb")
    server, display = xvfb.start(stderr=log, extra=("-fp", "built-ins"), preexec_fn=_die_with_parent)
    env["DISPLAY"] = display
    env["XDG_RUNTIME_DIR"] = os.path.join(root, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    stderr = open(os.path.join(root, "game.stderr"), "w+")
    # The test build's pad is not in the shipped game: it neither names the pipe's variable nor
    # opens a pipe named in it.
    with open(os.path.join(base, LIB, NAME), "rb") as f:
        checks.that(b"KIUVOLA_TEST_PAD" not in f.read(), "the shipped game knows KIUVOLA_TEST_PAD")
    pipe = os.path.join(root, "pad")
    os.mkfifo(pipe)
    env["KIUVOLA_TEST_PAD"] = pipe
    env["SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"] = "1"
    game = None
    try:
        # Started as a shell starts it: by name, through PATH, from another folder, with no option:
        # it plays at once.
        game = subprocess.Popen([NAME], env=env, cwd=elsewhere, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=stderr, preexec_fn=_die_with_parent)
        window = None
        deadline = time.monotonic() + 15
        while window is None and time.monotonic() < deadline and game.poll() is None:
            found = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE, env=env).stdout.split()
            window = found[0] if found else None
            time.sleep(0.1)
        if window is None:
            stderr.seek(0)
            raise Failed("no window titled %r (status %s): %s" % (TITLE, game.poll(), stderr.read()))
        time.sleep(0.5)  # a few ticks, so that a frame is on screen, and the pads started
        try:
            os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
            checks.that(False, "the shipped game opened the pipe named in KIUVOLA_TEST_PAD")
        except OSError as e:
            checks.that(e.errno == errno.ENXIO, "the pad's pipe: %s" % e)

        # The sauna, not a message box: the window shows the shipped sauna picture above the
        # gauge, the bucket and the whisk.
        width, height, shot = ppm(subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env,
                                                 capture_output=True, check=True, timeout=20).stdout)
        jw, jh, sauna = ppm(subprocess.run([CONVERT, os.path.join(base, LIB, "pics", "sauna.jpg"), "-depth", "8", "ppm:-"],
                                           capture_output=True, check=True, timeout=20).stdout)
        checks.that((width, height) == (800, 600) and (jw, jh) == (800, 600),
                    "the window is %dx%d, the sauna %dx%d" % (width, height, jw, jh))
        if (width, height) == (jw, jh) == (800, 600):
            edge = 2  # the game's sunken edge
            difference = []
            for y in range(10, 460, 15):
                for x in range(10, 790, 15):
                    i = ((y + edge) * width + x + edge) * 3
                    j = (y * jw + x) * 3
                    difference.append(sum(abs(a - b) for a, b in zip(shot[i:i + 3], sauna[j:j + 3])) / 3)
            mean = sum(difference) / len(difference)
            checks.that(mean < 6, "the window does not show the sauna (mean difference %.1f)" % mean)

        run("xdotool", "windowfocus", "--sync", window, env=env, timeout=10)
        # Ctrl+Q, which ends it at any time: the untended game may well be lost by now, and a lost
        # game's Escape does nothing.
        run("xdotool", "key", "ctrl+q", env=env, timeout=10)
        try:
            status = game.wait(5)
        except subprocess.TimeoutExpired:
            status = None
        checks.that(status == 0, "Ctrl+Q ended the game with status %s" % status)
        stderr.seek(0)
        checks.that(stderr.read() == "", "the game wrote on stderr")

        # Started as a desktop starts it, by the entry's Exec and its action's, through PATH: the
        # game waits, paused, and its title says so in the player's language, from the installed
        # catalogues.
        groups = desktop_groups(os.path.join(base, "usr", "share", "applications", APP_ID + ".desktop"))
        for group, language, paused in (("Desktop Entry", "en_US.UTF-8", "Kiuvola 2004 \u2013 paused (P)"),
                                        ("Desktop Action practice", "fi_FI.UTF-8", "Kiuvola 2004 \u2013 tauko (P)")):
            command = shlex.split(groups.get(group, {}).get("Exec", ""))
            if not checks.that(command[:1] == [NAME], "%s's Exec starts %r" % (group, command[:1])):
                continue
            game = subprocess.Popen(command, env=dict(env, LANG=language, LC_ALL="", LANGUAGE=""), cwd=elsewhere,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    preexec_fn=_die_with_parent)
            names = ""
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and game.poll() is None and '"%s"' % paused not in names:
                windows = run("xdotool", "search", "--pid", str(game.pid), env=env).stdout.split()
                names = "".join(run("xprop", "-id", w, "_NET_WM_NAME", env=dict(env, LC_ALL="C.UTF-8")).stdout
                                for w in windows)
                time.sleep(0.1)
            checks.that('_NET_WM_NAME(UTF8_STRING) = "%s"' % paused in names,
                        "started by %s's Exec under %s, the title is %r, not %r" % (group, language, names, paused))
            game.kill()
            game.wait()
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()
        stderr.close()
        xvfb.stop(server)
        log.close()


CASES = {"build": build, "contents": contents, "metadata": metadata, "lintian": lintian, "unpacked": unpacked}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: package_test.py %s" % "|".join(CASES))
    if not (BUILD and SOURCE and VERSION and SCRATCH):
        sys.exit("run through ctest: KIUVOLA_BUILD_DIR, KIUVOLA_SOURCE_DIR, KIUVOLA_VERSION and "
                 "KIUVOLA_PACKAGE_SCRATCH come from the build")
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="kiuvola-package-") as scratch:
        try:
            CASES[sys.argv[1]](scratch, checks)
            checks.done()
        except (Failed, subprocess.SubprocessError, OSError) as e:
            print("FAIL: %s" % e)
            sys.exit(1)
    print("ok")
