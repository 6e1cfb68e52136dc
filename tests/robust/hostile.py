#!/usr/bin/env python3
"""The built game in hostile surroundings: damaged pictures and sounds, missing devices, an odd
way to its folder. Each case installs a copy of the game with its pictures and sounds in a fresh
folder, spoils something, runs it and checks the outcome.

    hostile.py GAME CASE    (exit 0 passed, 1 failed, 77 skipped)

Start-up failures run on SDL's dummy video driver, asked for by name: the game accepts it then,
and shows no report window that would wait for a click. Cases that must keep playing run under a
private Xvfb, with SDL's disk audio driver where the sound that comes out is checked.
"""
import array
import math
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from desktop import Failed, Skipped, XServer, clean_env, copy_game  # noqa: E402

SKIP = 77
REPORT = "kiuvola2004: run-time error: "


def check(condition, message):
    if not condition:
        raise Failed(message)


# ---- the game and its folder -----------------------------------------------------------------

def base_env():
    env = clean_env()
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


class Run:
    """The game running in the background, its stderr in a file."""

    def __init__(self, argv, env, cwd, log):
        self.log = log
        self.started = time.monotonic()
        with open(log, "wb") as err:
            self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=err)
        self.status = None
        self.usage = None

    def wait(self, timeout):
        """The exit status, or None if it still runs after timeout seconds."""
        deadline = time.monotonic() + timeout
        while self.status is None:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid != 0:
                self.status = os.waitstatus_to_exitcode(status)
                self.usage = usage
                self.proc.returncode = self.status
                break
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.02)
        return self.status

    def poll(self):
        return self.wait(0)

    @property
    def returncode(self):
        return self.status

    def seconds(self):
        return time.monotonic() - self.started

    def stderr(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.status is None:
            self.proc.kill()
            self.wait(10)


def expect_startup_failure(exe, message, env=None, argv_prefix=()):
    """The game ends at start-up, exit status 1, with the one report line, without a big
    allocation on the way."""
    folder = os.path.dirname(exe)
    env = dict(env or base_env())
    env["SDL_VIDEODRIVER"] = "dummy"
    run = Run([*argv_prefix, exe], env, folder, os.path.join(folder, "..", "stderr.txt"))
    try:
        status = run.wait(20)
        err = run.stderr()
        check(status is not None, f"still running after 20 s, expected to stop with: {message}")
        check(status == 1, f"exit status {status}, expected 1; stderr:\n{err}")
        check(REPORT + message + "\n" in err,
              f"stderr lacks the line {REPORT + message!r}; stderr:\n{err}")
        peak_mb = run.usage.ru_maxrss / 1024
        # The game needs some 20 MB (30 MB under the sanitizers); one 8192 x 8192 picture
        # would take 256 MB.
        check(peak_mb < 150, f"peaked at {peak_mb:.0f} MB of memory on the way out")
        print(f"  ok: exit 1 after {run.seconds():.2f} s, peak {peak_mb:.0f} MB: {message}")
    finally:
        run.stop()


# ---- a display and keys ----------------------------------------------------------------------

def overheat(x, window):
    """Space held for a while: the heat passes the limit within a few ticks, and the game plays
    its too-hot sound."""
    x.xdo("windowfocus", "--sync", window)
    x.xdo("keydown", "space", "sleep", "0.5", "keyup", "space")


def plays_on_then_closes(run, seconds=1.0):
    """Still running after the given time, and still working: a polite end (SIGTERM, which SDL
    turns into a quit event) closes it with status 0 at once. A game whose main thread is stuck
    waiting never reads that event. Answers how long the end took."""
    time.sleep(seconds)
    status = run.wait(0)
    check(status is None, f"the game ended with status {status}; stderr:\n{run.stderr()}")
    asked = time.monotonic()
    run.proc.send_signal(signal.SIGTERM)
    status = run.wait(15)
    took = time.monotonic() - asked
    check(status is not None, "the game is stuck: still running 15 s after SIGTERM")
    check(took < 3.0, f"the game is stuck: it took {took:.1f} s to read its quit event")
    check(status == 0, f"exit status {status} after SIGTERM, expected 0; stderr:\n{run.stderr()}")
    check(REPORT not in run.stderr(), f"a run-time error was reported:\n{run.stderr()}")
    return took


def play_with_sound(exe, audio_driver="disk"):
    """Runs the game under Xvfb with the given audio driver, overheats it so that the too-hot
    sound is played, checks it plays on and closes cleanly. Answers the disk driver's output as
    16-bit samples (empty for other drivers)."""
    folder = os.path.dirname(exe)
    out = os.path.join(folder, "..", "audio.raw")
    env = base_env()
    env["SDL_AUDIODRIVER"] = audio_driver
    env["SDL_DISKAUDIOFILE"] = out
    x = XServer()
    run = None
    try:
        run = Run([exe], x.with_display(env), folder, os.path.join(folder, "..", "stderr.txt"))
        window = x.find_window(run, stderr=run.stderr)
        overheat(x, window)
        took = plays_on_then_closes(run, 1.5)
        print(f"  ok: played on, closed with status 0 {took * 1000:.0f} ms after SIGTERM, "
              f"{run.seconds():.1f} s after the start")
    finally:
        if run:
            run.stop()
        x.close()
    if audio_driver != "disk":
        return array.array("h")
    check(os.path.exists(out), "the disk audio driver wrote nothing: was the device opened?")
    samples = array.array("h")
    with open(out, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 2 * 2])
    # The device runs from the first tick until the lost game's sound has been heard out, and
    # closes then: a lost game rests.
    check(len(samples) > 8820, f"only {len(samples)} samples came out: the device hardly ran")
    return samples


# ---- damage ----------------------------------------------------------------------------------

def cut_in_half(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[: len(data) // 2])


def patch(path, offset, fmt, value):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(struct.pack(fmt, value))


def write_tone_wav(path, rate, channels, width):
    """Half a second of a loud 440 Hz tone."""
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(rate // 2):
            v = math.sin(2 * math.pi * 440 * i / rate) * 0.8
            sample = bytes([int(128 + 127 * v)]) if width == 1 else struct.pack("<h", int(32767 * v))
            frames += sample * channels
        w.writeframes(bytes(frames))


# ---- the cases -------------------------------------------------------------------------------

def case_truncated_jpeg(exe, pics):
    cut_in_half(os.path.join(pics, "sauna.jpg"))
    expect_startup_failure(exe, f"Invalid picture: {pics}/sauna.jpg")


def case_corrupt_bmp_header(exe, pics):
    # Each damage on a fresh copy of the gauge picture, the first file the game reads.
    damages = [
        ("header size nonsense", 14, "<I", 0xDEADBEEF),
        ("7 bits a pixel", 28, "<H", 7),
        ("no planes", 26, "<H", 0),
        ("pixel data past the end", 10, "<I", 0x7FFFFFF0),
        ("unknown compression", 30, "<I", 9),
        ("zero width", 18, "<i", 0),
    ]
    original = os.path.join(pics, "mittarik.bmp")
    with open(original, "rb") as f:
        good = f.read()
    for name, offset, fmt, value in damages:
        print(f"- {name}")
        with open(original, "wb") as f:
            f.write(good)
        patch(original, offset, fmt, value)
        expect_startup_failure(exe, f"Invalid picture: {original}")


def case_bmp_huge_size(exe, pics):
    # A header that declares a picture far larger than any the game has: refused before anything
    # is allocated for it (the run's peak memory is checked).
    for name, width, height in [("30000 x 30000", 30000, 30000), ("8192 x 8192", 8192, 8192),
                                ("-2^31 tall", 150, -(2 ** 31))]:
        print(f"- {name}")
        path = os.path.join(pics, "vihta.bmp")
        patch(path, 18, "<i", width)
        patch(path, 22, "<i", height)
        expect_startup_failure(exe, f"Invalid picture: {path}")


def case_zero_byte_picture(exe, pics):
    for name in ("sankom.bmp", "sauna.jpg"):
        print(f"- {name}")
        path = os.path.join(pics, name)
        with open(path, "rb") as f:
            good = f.read()
        open(path, "wb").close()
        expect_startup_failure(exe, f"Invalid picture: {path}")
        with open(path, "wb") as f:
            f.write(good)


def case_picture_is_folder(exe, pics):
    path = os.path.join(pics, "sauna.jpg")
    os.remove(path)
    os.mkdir(path)
    expect_startup_failure(exe, f"Cannot read file: {path} (Is a directory)")


def case_picture_is_fifo(exe, pics):
    # Opening a FIFO for reading would wait for a writer for ever; the game must not.
    path = os.path.join(pics, "taynna.bmp")
    os.remove(path)
    os.mkfifo(path)
    expect_startup_failure(exe, f"Cannot read file: {path} (Invalid argument)")


def case_picture_too_large(exe, pics):
    # A sparse 300 MB file: refused by its size, never read into memory.
    path = os.path.join(pics, "sauna.jpg")
    with open(path, "r+b") as f:
        f.truncate(300 << 20)
    expect_startup_failure(exe, f"Invalid picture: {path}")


def case_unreadable_pics(exe, pics):
    first = f"{pics}/mittarik.bmp"
    prefix = ()
    if os.geteuid() == 0:
        # Root reads anything: the game runs as an unprivileged user instead.
        try:
            user = pwd.getpwnam("nobody")
        except KeyError:
            raise Skipped("running as root and there is no user 'nobody' to run the game as")
        tool = shutil.which("setpriv")
        if tool is None:
            raise Skipped("running as root and setpriv is missing: cannot drop to 'nobody'")
        prefix = (tool, f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "--")
        # The user must reach the program's folder, and must not get past the chmod.
        folder = os.path.dirname(pics)
        for path in (folder, os.path.dirname(folder)):
            os.chmod(path, os.stat(path).st_mode | 0o755)
        probe = subprocess.run([*prefix, "test", "-x", exe])
        if probe.returncode != 0:
            raise Skipped(f"'nobody' cannot reach {exe} (a parent folder is closed to it)")
    os.chmod(pics, 0)
    try:
        probe = subprocess.run([*prefix, "test", "-r", first])
        if probe.returncode == 0:
            raise Skipped("the folder stays readable after chmod 000 (capabilities kept?)")
        expect_startup_failure(exe, f"Cannot read file: {first} (Permission denied)",
                               argv_prefix=prefix)
    finally:
        os.chmod(pics, 0o755)


def case_corrupt_wav(exe, pics):
    sounds = os.path.join(os.path.dirname(pics), "sounds")
    junk = [b"RIFF\xff\xff\xff\x7fWAVEfmt \x10\x00\x00\x00" + bytes(range(256)) * 4,  # a wild length
            b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x00\x00",          # cut in the fmt
            os.urandom(4096),                                                         # not a WAV
            b""]                                                                      # empty
    for name, data in zip(sorted(os.listdir(sounds)), junk):
        with open(os.path.join(sounds, name), "wb") as f:
            f.write(data)
    # The too-hot sound is the wild-length one; it plays as silence.
    check(sorted(os.listdir(sounds))[0] == "liian_kuuma.WAV", "the sounds are not as expected")
    samples = play_with_sound(exe)
    loudest = max(map(abs, samples))
    check(loudest == 0, f"a damaged sound came out as noise (peak {loudest})")
    print(f"  ok: {len(samples)} samples of silence")


def case_odd_format_wav(exe, pics):
    # 8-bit unsigned, 48 kHz, stereo: converted to the device's format and heard.
    # The other sounds are emptied, so that whatever is heard is the tone.
    sounds = os.path.join(os.path.dirname(pics), "sounds")
    for name in os.listdir(sounds):
        open(os.path.join(sounds, name), "wb").close()
    write_tone_wav(os.path.join(sounds, "liian_kuuma.WAV"), 48000, 2, 1)
    samples = play_with_sound(exe)
    loudest = max(map(abs, samples))
    check(loudest > 16000, f"the 8-bit 48 kHz stereo tone did not come out (peak {loudest})")
    print(f"  ok: the tone came out, peak {loudest}")


def case_sound_is_fifo(exe, pics):
    # Opening a FIFO for reading waits for a writer: the sound must be skipped, not waited for.
    sounds = os.path.join(os.path.dirname(pics), "sounds")
    path = os.path.join(sounds, "liian_kuuma.WAV")
    os.remove(path)
    os.mkfifo(path)
    play_with_sound(exe)


def case_no_audio_device(exe, pics):
    play_with_sound(exe, audio_driver="nonexistent")


def expect_no_display(exe, env, line):
    """The game gives up at once without a display: exit status 1 and the one line on stderr,
    with nothing from a library before it."""
    folder = os.path.dirname(exe)
    run = Run([exe], env, folder, os.path.join(folder, "..", "stderr.txt"))
    try:
        status = run.wait(10)
        err = run.stderr()
        check(status is not None, "still running 10 s after start without a display")
        check(status == 1, f"exit status {status}, expected 1; stderr:\n{err}")
        check(err == line + "\n", f"stderr is not just the line {line!r}:\n{err}")
        print(f"  ok: exit 1 after {run.seconds():.2f} s: {err.strip()}")
    finally:
        run.stop()


def case_no_display(exe, pics):
    # No DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER.
    expect_no_display(exe, base_env(),
                      "kiuvola2004: no display: neither DISPLAY nor WAYLAND_DISPLAY is set")


def case_unreachable_display(exe, pics):
    if os.path.exists("/tmp/.X11-unix/X987") or os.path.exists("/tmp/.X987-lock"):
        raise Skipped("display :987 exists on this machine")
    env = base_env()
    env["DISPLAY"] = ":987"
    expect_no_display(exe, env, "kiuvola2004: no display: cannot open display :987")


def case_no_sound_card(exe, pics):
    # SDL left to find a sound card on its own, on a machine that has none: the game plays on
    # in silence and says nothing of it, start to end.
    if os.path.isdir("/dev/snd") and any(n.startswith("pcmC") for n in os.listdir("/dev/snd")):
        raise Skipped("this machine has a sound card")
    env = clean_env()  # no SDL_AUDIODRIVER
    folder = os.path.dirname(exe)
    x = XServer()
    run = None
    try:
        run = Run([exe], x.with_display(env), folder, os.path.join(folder, "..", "stderr.txt"))
        window = x.find_window(run, stderr=run.stderr)
        time.sleep(0.3)  # the sound is set up at the start; a little play after that, not lost yet
        check(run.wait(0) is None, f"the game ended (status {run.status}); stderr:\n{run.stderr()}")
        x.xdo("windowfocus", "--sync", window)
        x.xdo("key", "Escape")
        status = run.wait(10)
        check(status == 0, f"exit status {status} after Escape, expected 0")
        check(run.stderr() == "", f"stderr is not empty:\n{run.stderr()}")
        print("  ok: played and ended with Escape, status 0, nothing on stderr")
    finally:
        if run:
            run.stop()
        x.close()


def case_symlinked_program(exe, pics):
    # The game is started through a link in a folder of its own, and through a linked folder:
    # either way its pictures are found beside the real file.
    top = os.path.dirname(os.path.dirname(exe))
    elsewhere = os.path.join(top, "elsewhere")
    os.mkdir(elsewhere)
    os.symlink(exe, os.path.join(elsewhere, "kiuvola"))
    os.symlink(os.path.dirname(exe), os.path.join(top, "linked-folder"))
    for link in (os.path.join(elsewhere, "kiuvola"), os.path.join(top, "linked-folder", "kiuvola2004")):
        print(f"- {link}")
        x = XServer()
        run = None
        try:
            run = Run([link], x.with_display(base_env()), elsewhere, os.path.join(top, "stderr.txt"))
            x.find_window(run, stderr=run.stderr)
            took = plays_on_then_closes(run)
            print(f"  ok: window shown, playing, closed with status 0 {took * 1000:.0f} ms after "
                  f"SIGTERM")
        finally:
            if run:
                run.stop()
            x.close()


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in globals().items()
         if name.startswith("case_")}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f"usage: hostile.py GAME CASE, CASE one of: {' '.join(CASES)}", file=sys.stderr)
        return 2
    game = os.path.abspath(sys.argv[1])
    top = tempfile.mkdtemp(prefix="kiuvola-hostile-")
    try:
        folder = os.path.realpath(os.path.join(top, "game"))
        exe = copy_game(game, folder, assets_from=os.path.dirname(os.path.realpath(game)))
        CASES[sys.argv[2]](exe, os.path.join(folder, "pics"))
    except Skipped as e:
        print(f"SKIPPED: {e}")
        return SKIP
    except Failed as e:
        print(f"FAILED: {e}")
        return 1
    finally:
        for root, dirs, _ in os.walk(top):
            for d in dirs:
                path = os.path.join(root, d)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(top, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
