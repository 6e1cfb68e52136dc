"""What the tests that run the built game share, end-to-end and hostile alike: a copy of the game
in a folder of its own, the environment of a desktop session, a private X server with its
helpers, and finding the game's windows on it."""

import atexit
import ctypes
import os
import shutil
import subprocess
import tempfile
import time

import xvfb  # tools/xvfb.py: whoever imports this module puts tools/ on the path too

TITLE = "Kiuvola 2004"
# Any of the game's titles: the plain one in play, or one that goes on after a dash (paused, lost,
# a replay; in any language). A game that is lost before a busy machine lets the search run has
# already changed its title, and is still the game's window.
ANY_TITLE = None
GAME_SIZE = (800, 600)
ASSET_FOLDERS = ("pics", "sounds", "icon")


class Failed(Exception):
    pass


class Checks:
    """Collects every failed check of a test, so that one run tells all that is wrong."""

    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def done(self):
        if self.failures:
            raise Failed("%d check(s) failed:\n  %s" % (len(self.failures), "\n  ".join(self.failures)))


class Skipped(Exception):
    pass


def die_with_parent():
    # In the child before exec: the X server, the game and the helpers end with the test, even
    # when a time limit kills it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, 15)


def spawn(args, **options):
    return subprocess.Popen(args, preexec_fn=die_with_parent, **options)


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Failed("missing tools: %s (tools/setup.sh --tests installs them)" % " ".join(missing))


_kept_folders = []


def _forget_kept_folders():
    for folder in _kept_folders:
        shutil.rmtree(folder, ignore_errors=True)


atexit.register(_forget_kept_folders)


def clean_env(root=None):
    """The environment of a desktop session with no display of its own yet: none of SDL's
    settings from outside, and with root a private runtime folder in it, as a login gives. The
    files the game keeps (scores, demos, settings) go to folders of the test's own: in root, or
    in a temporary folder removed at the end."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    if root:
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
    else:
        root = tempfile.mkdtemp(prefix="kiuvola-kept-")
        _kept_folders.append(root)
    env["XDG_DATA_HOME"] = os.path.join(root, "data")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    return env


def copy_game(executable, folder, assets_from=None):
    """A copy of the game in folder, with the pics/, sounds/ and icon/ of assets_from when given
    (the built game's own folder, for one); answers the copy's path."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, "kiuvola2004")
    shutil.copy2(executable, target)
    for sub in ASSET_FOLDERS if assets_from else ():
        source = os.path.join(assets_from, sub)
        if not os.path.isdir(source):
            raise Failed("the built game has no %s/ beside it: %s" % (sub, source))
        shutil.copytree(source, os.path.join(folder, sub))
    return target


class XServer:
    """An Xvfb of the test's own on a free display number, TrueColor at 24 bits, with only its
    built-in fonts; xdotool and the other helpers run against it."""

    def __init__(self, root=None, log=None, extra=(), tools=("xdotool",), size="1024x768"):
        if shutil.which("Xvfb") is None:
            raise Skipped("Xvfb is not installed (tools/setup.sh --tests installs it)")
        require(*tools)
        self.log = open(log, "wb") if log else None
        try:
            self.proc, self.display = xvfb.start(stderr=self.log or subprocess.DEVNULL, extra=extra,
                                                 preexec_fn=die_with_parent, size=size)
        except RuntimeError as e:
            if self.log:
                self.log.close()
            raise Failed(str(e))
        self.env = clean_env(root)
        self.env["DISPLAY"] = self.display

    def with_display(self, env):
        """env with this server's display in it."""
        return dict(env, DISPLAY=self.display)

    def run(self, *args, timeout=10, check=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failed("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                 result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode(errors="replace")

    def xdo(self, *args, timeout=10):
        return self.run("xdotool", *args, timeout=timeout)

    def visible(self, title=ANY_TITLE):
        """The ids of the visible windows titled exactly title, or by default any of the game's
        titles."""
        pattern = "^%s( \u2013 .*)?$" % TITLE if title is ANY_TITLE else "^%s$" % title
        return self.run("xdotool", "search", "--onlyvisible", "--name", pattern,
                        check=False).split()

    def find_window(self, proc, title=ANY_TITLE, timeout=15, stderr=lambda: ""):
        """The first visible window titled exactly title (by default any of the game's titles),
        once it shows; fails if proc ends before it does, saying what stderr() answers."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.visible(title)
            if found:
                return found[0]
            if proc.poll() is not None:
                raise Failed("the game ended (%d) before its window showed: %s"
                             % (proc.returncode, stderr()))
            time.sleep(0.05)
        raise Failed("no window titled %r within %d s" % (title or TITLE + "[ \u2013 ...]", timeout))

    def close(self):
        xvfb.stop(self.proc)
        if self.log:
            self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
