"""A private X server for the tests and the tools that run the real game: Xvfb picks a free display number and
tells it through a pipe, so tests started side by side never share one.

The server has only the fonts built into it (-fp built-ins), as a desktop without the X core
fonts has: whatever needs those fonts (SDL's message box does) fails there as it would for a
player.

    python3 tools/xvfb.py COMMAND [ARG...]    runs the command with DISPLAY set to a server of its own
"""

import os
import select
import subprocess
import sys
import time


def start(stderr=subprocess.DEVNULL, extra=(), preexec_fn=None, size="1024x768",
          font_path="built-ins"):
    """Starts Xvfb at the size given, TrueColor at 24 bits, with the fonts of font_path; answers
    (process, ":N"), or raises RuntimeError when it does not come up within 15 s."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-fp", font_path, *extra,
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
        preexec_fn=preexec_fn)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([read_end], [], [], left)[0]:
            break
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        stop(proc)
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.strip().decode()


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main(argv):
    if len(argv) < 2:
        print("usage: xvfb.py COMMAND [ARG...]", file=sys.stderr)
        return 2
    proc, display = start()
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run(argv[1:], env=env).returncode
    finally:
        stop(proc)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
