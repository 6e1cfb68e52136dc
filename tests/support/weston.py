"""A Wayland compositor for the tests that run the real game on Wayland: Weston 10 nested in the
test's own X server (its X11 back end, software rendering, no configuration file), in a private
runtime folder with a socket name of its own. Weston draws its whole output into one X window: the
tests read the game's pixels from that window and send it keys through that window's focus, which
Weston hands on to the Wayland window it has focused.

Weston's headless back end has no seat, and SDL 2.26 crashes creating a window there: the nested
X11 back end has one.

    python3 weston.py COMMAND [ARG...]    runs the command on a Weston of its own, in an Xvfb of
                                          its own, with only WAYLAND_DISPLAY set
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import desktop  # noqa: E402


class Weston:
    """Weston on x's display, its output width x height; `env` is the environment of a client
    that has Weston and nothing else for a display."""

    def __init__(self, x, root, size=(1024, 768), log=None):
        if shutil.which("weston") is None:
            raise desktop.Failed("weston is needed (tools/setup.sh --tests installs it)")
        self.x = x
        self.size = size
        self.runtime = os.path.join(root, "wayland-runtime")
        os.makedirs(self.runtime, exist_ok=True)
        os.chmod(self.runtime, 0o700)  # libwayland refuses a runtime folder that others can read
        self.socket = "kiuvola-test-%d" % os.getpid()
        self.log = open(log or os.path.join(root, "weston.log"), "wb")
        env = dict(x.env, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        # No screen lock after an idle spell: the tests' keys do not count as the player's.
        self.proc = desktop.spawn(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
             "--socket=" + self.socket, "--width=%d" % size[0], "--height=%d" % size[1],
             "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        try:
            self.window = self._wait_ready()
        except BaseException:
            self.close()
            raise
        self.env = {k: v for k, v in x.env.items() if k != "DISPLAY"}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)

    def _wait_ready(self, timeout=20):
        """Weston's X window, once its socket takes connections and its shell has drawn the
        desktop (a window opened before that may be placed before the shell knows the output)."""
        path = os.path.join(self.runtime, self.socket)
        deadline = time.monotonic() + timeout
        window = None
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise desktop.Failed("weston ended (%d) at its start: %s" % (self.proc.returncode, self.log_text()[-2000:]))
            if window is None and os.path.exists(path):
                window = self._x_window()
            if window is not None and self._accepts(path) and "launching '" in self.log_text() \
                    and self._desktop_drawn(window):
                return window
            time.sleep(0.05)
        raise desktop.Failed("weston did not come up within %d s: %s" % (timeout, self.log_text()[-2000:]))

    def _x_window(self):
        tree = self.x.run("xwininfo", "-root", "-children", check=False)
        found = re.search(r"^\s*(0x[0-9a-f]+) \"Weston Compositor", tree, re.M)
        return found.group(1) if found else None

    @staticmethod
    def _accepts(path):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            try:
                s.connect(path)
                return True
            except OSError:
                return False

    def _desktop_drawn(self, window):
        # The shell's background fills the output; before it, the output is black.
        out = subprocess.run(["xwd", "-id", window, "-silent"], env=self.x.env, capture_output=True,
                             timeout=10)
        if out.returncode != 0:
            return False
        pixels = out.stdout[-4 * 64:]  # the last pixels of the bottom row, under no panel
        return any(pixels[i] != 0 for i in range(len(pixels)) if i % 4 != 3)

    def log_text(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode(errors="replace")

    def focus(self):
        """Gives Weston's X window the X keyboard focus, so that xdotool's keys reach Weston. Only
        where it has not got it: Weston takes the focus from its Wayland window while its X
        window has not got it, and gives it back a moment after."""
        focused = self.x.run("xdotool", "getwindowfocus", check=False).strip()
        if not focused.isdigit() or int(focused) != int(self.window, 16):
            self.x.xdo("windowfocus", "--sync", self.window)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def main(argv):
    if len(argv) < 2:
        print("usage: weston.py COMMAND [ARG...]", file=sys.stderr)
        return 2
    root = tempfile.mkdtemp(prefix="kiuvola-weston-")
    x = desktop.XServer(root, tools=("xwininfo", "xwd"), size="1280x1024")
    try:
        with Weston(x, root, size=(1280, 1024)) as w:
            print("weston: X display %s, window %s, WAYLAND_DISPLAY=%s XDG_RUNTIME_DIR=%s"
                  % (x.display, w.window, w.socket, w.runtime), file=sys.stderr)
            return subprocess.run(argv[1:], env=w.env).returncode
    finally:
        x.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
