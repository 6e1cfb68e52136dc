"""What the end-to-end tests share: an X server of their own, fixture pictures and sounds of known
content, the game started from a folder of its own, real key events, and reading back the screen
and the sound the game made."""

import array
import collections
import math
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "assets"))
import bmp  # noqa: E402
from desktop import (TITLE, Checks, Failed, Skipped, clean_env, copy_game, require,  # noqa: E402,F401
                     spawn)
import desktop  # noqa: E402

GAME = os.environ.get("KIUVOLA_GAME", "")
XPROBE = os.environ.get("KIUVOLA_XPROBE", "")
ARTIFACTS = os.environ.get("KIUVOLA_E2E_ARTIFACTS", "")

# SDL's disk audio driver announces itself on stderr; that is the tests' doing, not the game's.
SDL_DISK_NOTICE = re.compile(r"CRITICAL: (You are using the SDL disk i/o audio driver!| Writing to file \[.*\]\.)$")
CLIENT_W, CLIENT_H = 800, 600
EDGE = 2  # the sunken edge: the game's frame starts 2 pixels in

# Fixture colours, RGB. The backgrounds go through JPEG, so they are compared with a tolerance.
SAUNA = (200, 80, 40)
STEAM = (60, 170, 90)
SWIM = (40, 90, 200)
GAUGE = (255, 255, 0)
BUCKET = {"taynna": (255, 0, 255), "puolityhja": (0, 255, 255),
          "melkeintyhja": (128, 0, 128), "tyhja": (0, 128, 0)}
WHISK = (255, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
BUTTON_FACE = (212, 208, 200)  # the display before the first tick draws it

# Fixture tones, Hz: whole numbers of cycles in a 10 ms window, so each is found apart from the
# others.
TONES = {"loppu_vesi": 500, "tannehan_jaatuu": 700, "uimaan": 1000, "liian_kuuma": 1300}
TONE_SECONDS = 0.2

PICTURES = ["mittarik.bmp", "mittarim.bmp", "taynna.bmp", "puolityhja.bmp", "melkeintyhja.bmp",
            "tyhja.bmp", "sankom.bmp", "vihta.bmp", "vihtam.bmp", "sauna.jpg", "saunah.jpg",
            "pulahdus.jpg"]

# Places on the back buffer (the client area less its edge).
BG_POINTS = [(400, 100), (700, 300), (10, 10), (795, 595), (300, 460)]
GAUGE_POINTS = [(10, 490), (130, 500), (20, 590)]
# The needle is drawn in the buffer's drawing units, a little larger than pixels: its pivot is
# near pixel (53, 534).
NEEDLE_DOWN = (54, 552)  # on the needle only when it hangs straight down, as in a lost game
NEEDLE_BOX = (20, 495, 95, 566)  # holds the needle at any angle, and nothing else black
DRAWING_UNIT = (16.124987 / 15, 15.409079 / 15)  # pixels per drawing unit, across and down
BUCKET_POINTS = [(250, 550), (210, 590), (290, 520)]
BUCKET_CLEAR = (250, 505)  # the mask's clear band across the bucket's top
WHISK_POINTS = [(500, 500), (540, 590)]
WHISK_CLEAR = (600, 520)  # the mask's clear right half
TEMPERATURE_TEXT = (100, 535, 200, 565)  # boxes that hold the white readouts
POINTS_TEXT = (310, 535, 420, 565)


def client(point):
    """A back-buffer point in client coordinates."""
    return (point[0] + EDGE, point[1] + EDGE)


def near(colour, expected, tolerance=0):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def hexcolour(colour):
    return "#%02x%02x%02x" % colour


def edge_wrong(frame):
    """The pixels of the game's sunken edge, at the frame's corner, that are not as drawn: grey
    over white outside, dark grey over the button face inside, the right and bottom lines taking
    the corners they touch. Each as (x, y, seen, expected)."""
    outer_tl, outer_br, inner_tl, inner_br = (128, 128, 128), WHITE, (64, 64, 64), (212, 208, 200)
    wrong = []
    for x in range(CLIENT_W):
        for y in range(CLIENT_H):
            ring = min(x, y, CLIENT_W - 1 - x, CLIENT_H - 1 - y)
            if ring > 1:
                continue
            bottom_right = x == CLIENT_W - 1 - ring or y == CLIENT_H - 1 - ring
            expected = ((outer_br if bottom_right else outer_tl) if ring == 0
                        else (inner_br if bottom_right else inner_tl))
            if frame.at(x, y) != expected:
                wrong.append((x, y, hexcolour(frame.at(x, y)), hexcolour(expected)))
    return wrong


JPEG_TOLERANCE = 10  # the fixtures' flat colours, through JPEG


def is_sauna(c):
    return near(c, SAUNA, JPEG_TOLERANCE)


def is_steam(c):
    return near(c, STEAM, JPEG_TOLERANCE)


def is_swim(c):
    return near(c, SWIM, JPEG_TOLERANCE)


# ---- fixtures ---------------------------------------------------------------------------------

write_bmp = bmp.write_rgb24  # a 24-bit bottom-up bitmap; pixel(x, y) = (r, g, b), y from the top


def convert_tool():
    # /usr/bin/convert is ImageMagick's own; anything earlier on PATH may be a wrapper.
    for candidate in ("/usr/bin/convert", shutil.which("convert")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise Failed("ImageMagick's convert is needed for the JPEG fixtures")


def write_jpeg(path, colour):
    subprocess.run([convert_tool(), "-size", "%dx%d" % (CLIENT_W, CLIENT_H), "xc:" + hexcolour(colour),
                    "-quality", "95", "jpeg:" + path], check=True, timeout=30)


def write_tone(path, frequency, seconds=TONE_SECONDS, rate=22050):
    """Mono 16-bit PCM at half scale: the game has to convert it to its device's format."""
    n = int(seconds * rate)
    samples = array.array("h", (int(16383 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(n)))
    if sys.byteorder != "little":
        samples.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())


_fixture_pictures = {}  # name -> bytes, made once a run


def fixture_pictures(folder):
    """Writes the game's pictures with flat, known colours into folder. The masks have clear parts
    (white mask, black picture) so that what shows through is the background."""
    os.makedirs(folder, exist_ok=True)
    if not _fixture_pictures:
        write_bmp(os.path.join(folder, "mittarik.bmp"), 150, 150, lambda x, y: GAUGE)
        write_bmp(os.path.join(folder, "mittarim.bmp"), 150, 150, lambda x, y: BLACK)
        for name, colour in BUCKET.items():
            write_bmp(os.path.join(folder, name + ".bmp"), 96, 96,
                      lambda x, y, c=colour: BLACK if y < 12 else c)
        write_bmp(os.path.join(folder, "sankom.bmp"), 96, 96, lambda x, y: WHITE if y < 12 else BLACK)
        write_bmp(os.path.join(folder, "vihta.bmp"), 150, 150, lambda x, y: WHISK if x < 75 else BLACK)
        write_bmp(os.path.join(folder, "vihtam.bmp"), 150, 150, lambda x, y: BLACK if x < 75 else WHITE)
        write_jpeg(os.path.join(folder, "sauna.jpg"), SAUNA)
        write_jpeg(os.path.join(folder, "saunah.jpg"), STEAM)
        write_jpeg(os.path.join(folder, "pulahdus.jpg"), SWIM)
        for name in PICTURES:
            with open(os.path.join(folder, name), "rb") as f:
                _fixture_pictures[name] = f.read()
        return
    for name, data in _fixture_pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def fixture_sounds(folder):
    os.makedirs(folder, exist_ok=True)
    for name, frequency in TONES.items():
        write_tone(os.path.join(folder, name + ".WAV"), frequency)


ICON_KEY = (255, 0, 255)  # the icon's transparent colour
ICON_COLOUR = (10, 120, 250)


def fixture_icon(folder):
    os.makedirs(folder, exist_ok=True)
    # Left half magenta (transparent), right half a colour.
    write_bmp(os.path.join(folder, "kiuvola2004-32.bmp"), 32, 32,
              lambda x, y: ICON_KEY if x < 16 else ICON_COLOUR)


def game_folder(root, executable=None, pictures=True, sounds=True, icon=True):
    """A folder holding a copy of the game and its fixtures, as the game expects them."""
    folder = os.path.join(root, "game")
    copy_game(executable or GAME, folder)
    if pictures:
        fixture_pictures(os.path.join(folder, "pics"))
    if sounds:
        fixture_sounds(os.path.join(folder, "sounds"))
    if icon:
        fixture_icon(os.path.join(folder, "icon"))
    return folder


# ---- the X server -----------------------------------------------------------------------------

class XServer(desktop.XServer):
    """The test's own X server, with xprobe to look at its windows; its log kept with the test."""

    def __init__(self, root, size="1024x768"):
        try:
            super().__init__(root, log=os.path.join(root, "xvfb.log"), extra=("-cc", "4"),
                             tools=("xdotool", "xprop", "xwininfo"), size=size)
        except Skipped as e:
            raise Failed(str(e))

    def probe(self, *args, timeout=30, check=True):
        return self.run(XPROBE, *args, timeout=timeout, check=check)


# ---- the game ---------------------------------------------------------------------------------

class Game:
    """The game started from a folder under an X server, with its sound going to a file."""

    def __init__(self, x, folder, root, executable=None, cwd=None, extra_env=None, args=()):
        self.x = x
        self.root = root
        self.audio = os.path.join(root, "audio.raw")
        self.stderr_path = os.path.join(root, "game.stderr")
        env = dict(x.env)
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = self.audio
        env.update(extra_env or {})
        self.stderr = open(self.stderr_path, "wb")
        # Started from a folder that is not its own: it must find its files by itself.
        self.proc = spawn([executable or os.path.join(folder, "kiuvola2004"), *args],
                                     cwd=cwd or root, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.started = time.monotonic()
        self.window = None
        self.watches = []

    def find_window(self, timeout=20):
        """The id of the visible window titled exactly "Kiuvola 2004"; focused for the keys."""
        self.window = self.x.find_window(self.proc, timeout=timeout, stderr=self.stderr_text)
        self.x.xdo("windowfocus", "--sync", self.window)
        return self.window

    def start(self):
        self.find_window()
        self.wait_first_frame()
        return self

    def wait_first_frame(self, timeout=10):
        """Waits until the first tick's frame is on screen: the display no longer shows the
        button face it is filled with before that tick (nor the black of a window not yet
        drawn). A game that never draws is left to the test's own checks to tell."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.alive():
            x, y = BG_POINTS[0]
            if self.shot((x, y, x + 1, y + 1)).buf((x, y)) not in (BUTTON_FACE, BLACK):
                return
            time.sleep(0.01)

    def shot(self, box=None):
        """The client area, or the part of it that a back-buffer box (x0, y0, x1, y1) covers."""
        part = []
        if box:
            x0, y0 = client(box[:2])
            part = [str(x0), str(y0), str(box[2] - box[0]), str(box[3] - box[1])]
        frame = Frame.from_ppm(subprocess.run([XPROBE, "shot", self.window] + part, env=self.x.env,
                                              capture_output=True, timeout=10, check=True).stdout)
        if box:
            frame.x0, frame.y0 = client(box[:2])
        return frame

    def temperature(self):
        """The heat the gauge shows now; None once the game is lost."""
        return self.shot(NEEDLE_BOX).temperature()

    def keys(self, *args):
        """xdotool key commands, in one run so that their timing holds: keydown a sleep 0.3 ..."""
        self.x.xdo(*args)

    def watch(self, points, seconds):
        watch = Watch(self, points, seconds)
        self.watches.append(watch)
        return watch

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr_text(self):
        """What the game wrote on stderr, less the disk audio driver's own notice."""
        self.stderr.flush()
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode(errors="replace")
        return "".join(line for line in text.splitlines(True) if not SDL_DISK_NOTICE.match(line))

    def tone_bursts(self):
        return tone_bursts(self.audio)

    def close(self):
        for watch in self.watches:
            watch.stop()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()


class Frame:
    """A picture of the client area, or of a part of it."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data
        self.x0 = self.y0 = 0  # the client position of a part's corner

    @staticmethod
    def from_ppm(blob):
        parts = blob.split(b"\n", 3)
        if len(parts) < 4 or parts[0] != b"P6":
            raise Failed("xprobe gave no picture")
        width, height = (int(v) for v in parts[1].split())
        return Frame(width, height, parts[3])

    def at(self, x, y):
        """The colour at a client point."""
        i = ((y - self.y0) * self.width + x - self.x0) * 3
        return tuple(self.data[i:i + 3])

    def buf(self, point):
        return self.at(*client(point))

    def count(self, box, predicate):
        """Pixels of a back-buffer box (x0, y0, x1, y1) that predicate accepts."""
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1)
                   if predicate(self.at(x + EDGE, y + EDGE)))

    def temperature(self):
        """The heat the gauge's needle shows, or None if no needle points into the scale. The
        needle runs from (49, 520) to (50 + 25 sin a, 520 + 25 cos a) in drawing units, with
        a = -(2 T + 45) degrees, so its tip, the black pixels farthest from the pivot, tells a."""
        x0, y0, x1, y1 = NEEDLE_BOX
        ux, uy = DRAWING_UNIT
        points = [((x + 0.5) / ux, (y + 0.5) / uy)
                  for y in range(y0, y1) for x in range(x0, x1) if self.at(x + EDGE, y + EDGE) == BLACK]
        if len(points) < 10:
            return None
        distance = [math.hypot(px - 49.5, py - 520) for px, py in points]
        far = max(distance)
        tip = [p for p, d in zip(points, distance) if d >= far - 2]
        tx = sum(p[0] for p in tip) / len(tip)
        ty = sum(p[1] for p in tip) / len(tip)
        angle = math.degrees(math.atan2(tx - 50, ty - 520)) % 360
        heat = 180 - (angle + 45) / 2
        # A lost game's needle hangs straight down (angle 0): no reading.
        return heat if 90 <= angle < 270 else None

    def save(self, name):
        """Keeps the picture for a failed test, as a PPM beside the test's build folder."""
        if not ARTIFACTS:
            return None
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".ppm")
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)
        return path


# One change seen by a watch: its time, the frames counted before the sample before it and
# before it (so the change came with one of the frames before+1 ... frames), the colours, and
# when the sample before began (so the change was shown after since, and by t).
Change = collections.namedtuple("Change", "t before frames colours since")


class Spoiled(Exception):
    """The game was lost (the random cold, or heat) in the middle of what a test was timing."""


class LineReader:
    """Lines from a helper's pipe as they come, with a time limit. It reads the pipe itself: a
    buffered reader would hide lines from select."""

    def __init__(self, proc):
        self.proc = proc
        self.fd = proc.stdout.fileno()
        self.pending = b""
        self.lines = []
        self.ended = False

    def line(self, timeout):
        """The next line, or None if none came within timeout seconds (0: only what is there)."""
        deadline = time.monotonic() + max(timeout, 0)
        while not self.lines and not self.ended:
            left = max(deadline - time.monotonic(), 0)
            if not select.select([self.fd], [], [], left)[0]:
                return None
            chunk = os.read(self.fd, 65536)
            if not chunk:
                self.ended = True
                break
            self.pending += chunk
            *complete, self.pending = self.pending.split(b"\n")
            self.lines.extend(complete)
        return self.lines.pop(0).decode(errors="replace") if self.lines else None

    def stop(self):
        """Ends the helper; answers the lines it printed and nobody read yet."""
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()
        rest = []
        while True:
            line = self.line(1)
            if line is None:
                break
            rest.append(line)
        self.proc.stdout.close()
        return rest


class Maps:
    """xprobe listing the top-level windows mapped from now on."""

    def __init__(self, x, seconds):
        self.reader = LineReader(spawn([XPROBE, "maps", str(seconds)], env=x.env, stdout=subprocess.PIPE))
        self.seen = []
        if self.reader.line(5) != "ready":
            self.stop()
            raise Failed("xprobe maps did not start")

    def _take(self, line):
        fields = line.split(" ", 3)
        if len(fields) >= 3 and fields[0] == "map":
            w, h = (int(v) for v in fields[2].split("x"))
            self.seen.append((fields[1], (w, h), fields[3] if len(fields) > 3 else ""))

    def wait_for_title(self, title, timeout):
        """The first window mapped with this title: (id, (width, height), title), or None."""
        deadline = time.monotonic() + timeout
        while True:
            for window in self.seen:
                if window[2] == title:
                    return window
            line = self.reader.line(deadline - time.monotonic())
            if line is None:
                return None
            self._take(line)

    def stop(self):
        if not self.reader.proc.stdout.closed:
            for line in self.reader.stop():
                self._take(line)
        return self.seen


class Watch:
    """xprobe sampling a few pixels; each change comes with its CLOCK_MONOTONIC time and the
    count of frames the window had received. It also keeps an eye on the needle, to tell when
    the game was lost."""

    def __init__(self, game, points, seconds):
        self.points = points
        self.lost_at = None
        sampled = list(points) + [NEEDLE_DOWN]
        args = [XPROBE, "watch", game.window, str(seconds)] + ["%d,%d" % client(p) for p in sampled]
        self.proc = spawn(args, env=game.x.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.reader = LineReader(self.proc)
        self.history = []
        # The first sample is printed at once; waiting for it means the watch has started.
        if self.next_change(5) is None:
            raise Failed("the pixel watch did not start")

    def _record(self, line):
        fields = line.split()
        if len(fields) < 4 or fields[1] == "gone":
            return None
        colours = tuple(tuple(bytes.fromhex(c)) for c in fields[4:])
        change = Change(float(fields[0]), int(fields[1]), int(fields[2]), colours[:-1],
                        float(fields[3]))
        if colours[-1] == BLACK and self.lost_at is None:
            self.lost_at = change.t
        self.history.append(change)
        return change

    def next_change(self, timeout):
        line = self.reader.line(timeout)
        return None if line is None else self._record(line)

    def wait_for(self, predicate, timeout, since=None):
        """The first change whose colours satisfy predicate, looking from the state at time since
        (by default now) on, and waiting up to timeout seconds for it; None if none came."""
        since = time.monotonic() if since is None else since
        self.drain()
        i = 0
        while i + 1 < len(self.history) and self.history[i + 1].t <= since:
            i += 1
        deadline = time.monotonic() + timeout
        while True:
            while i < len(self.history):
                if predicate(self.history[i].colours):
                    return self.history[i]
                i += 1
            if self.next_change(deadline - time.monotonic()) is None:
                return None

    def drain(self):
        """Takes in every change printed so far."""
        while self.next_change(0) is not None:
            pass

    def current(self):
        return self.history[-1].colours

    def changes_between(self, t0, t1):
        return [c for c in self.history if t0 <= c.t <= t1]

    def spoiled_if_lost_before(self, t, what="what was timed"):
        """Raises Spoiled if the game was lost before time t, when what was timed still
        needed it in play."""
        self.drain()
        if self.lost_at is not None and self.lost_at < t:
            raise Spoiled("the game was lost %.3f s before the end of %s" % (t - self.lost_at, what))

    def stop(self):
        """Ends the watch; whatever it sampled before the end still counts."""
        if not self.proc.stdout.closed:
            for line in self.reader.stop():
                self._record(line)


# ---- sound ------------------------------------------------------------------------------------

def goertzel_amplitude(samples, frequency, rate):
    """The amplitude of one frequency in a window of samples."""
    n = len(samples)
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for v in samples:
        s1, s2 = v + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0)) / n


def tone_bursts(path, rate=44100, channels=2, window_seconds=0.01):
    """{sound name: [(start s, length s), ...]} for each fixture tone heard in a raw S16 file, the
    disk audio driver's output in the format the game opens its device with."""
    with open(path, "rb") as f:
        raw = f.read()
    frame_bytes = 2 * channels
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) - len(raw) % frame_bytes])
    if sys.byteorder != "little":
        samples.byteswap()
    left = samples[0::channels]
    window = int(rate * window_seconds)
    present = {name: [] for name in TONES}
    for start in range(0, len(left) - window + 1, window):
        chunk = left[start:start + window]
        loud = max(chunk) > 2000
        for name, frequency in TONES.items():
            # A half-scale fixture tone measures about 16000 here; other tones measure near 0.
            present[name].append(loud and goertzel_amplitude(chunk, frequency, rate) > 5000)
    bursts = {}
    for name, flags in present.items():
        runs, begin = [], None
        for i, on in enumerate(flags + [False]):
            if on and begin is None:
                begin = i
            elif not on and begin is not None:
                runs.append((begin * window_seconds, (i - begin) * window_seconds))
                begin = None
        bursts[name] = runs
    return bursts


def describe_bursts(bursts):
    return ", ".join("%s: %s" % (n, " ".join("%.2f+%.2f" % r for r in runs))
                     for n, runs in bursts.items() if runs) or "silence"


# ---- running ----------------------------------------------------------------------------------

def run_cases(cases, argv):
    """Runs the named case; a Failed or any other error fails it with a message."""
    if len(argv) != 2 or argv[1] not in cases:
        print("usage: %s CASE\ncases: %s" % (argv[0], " ".join(cases)), file=sys.stderr)
        return 2
    name = argv[1]
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="kiuvola-e2e-%s-" % name)
    checks = Checks()
    try:
        # A case may return early on a failed check; the checks decide either way.
        cases[name](root, checks)
        checks.done()
    except Failed as e:
        print("FAIL %s (%.1f s): %s" % (name, time.monotonic() - started, e), flush=True)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
    return 0


class Session:
    """An X server and a game folder for one test; ends whatever it started."""

    def __init__(self, root, size="1024x768", **folder_options):
        self.root = root
        self.x = XServer(root, size)
        self.games = []
        try:
            self.folder = game_folder(root, **folder_options)
        except BaseException:
            self.x.close()
            raise

    def game(self, **options):
        game = Game(self.x, self.folder, self.root, **options)
        self.games.append(game)
        return game

    def attempts(self, checks, body, tries=4, **game_options):
        """Runs body(game, checks) on fresh games until one is not spoiled (the body raises
        Spoiled): a game loses to the cold by itself within a few seconds, at random, and what a
        test times in play cannot always be done before that. Only the last attempt's checks
        count."""
        reason, attempt = None, Checks()
        for n in range(1, tries + 1):
            game = self.game(**game_options).start()
            attempt = Checks()
            try:
                body(game, attempt)
            except Spoiled as e:
                reason = e
                print("attempt %d spoiled (%s); again with a new game" % (n, e), flush=True)
                game.close()
                continue
            checks.failures += attempt.failures
            return game
        # Losing every time may be the game's fault: say what the last attempt saw on the way.
        checks.that(False, "all %d attempts were spoiled, the last: %s" % (tries, reason))
        checks.failures += ["before that: " + f for f in attempt.failures]
        return None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            for game in self.games:
                game.close()
        finally:
            self.x.close()
        return False
