#!/usr/bin/python3
"""Checks the generated assets against what the game's loaders expect.

Exits non-zero and names every problem it finds.
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, HERE)
from generate import ICON_KEY, PIVOT, VGA16, needle_dir  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

# sprite picture -> (mask, size)
SPRITES = {
    "mittarik.bmp": ("mittarim.bmp", 150),
    "taynna.bmp": ("sankom.bmp", 96),
    "puolityhja.bmp": ("sankom.bmp", 96),
    "melkeintyhja.bmp": ("sankom.bmp", 96),
    "tyhja.bmp": ("sankom.bmp", 96),
    "vihta.bmp": ("vihtam.bmp", 150),
}
BACKGROUNDS = ["sauna.jpg", "saunah.jpg", "pulahdus.jpg"]
SOUNDS = ["loppu_vesi.WAV", "tannehan_jaatuu.WAV", "uimaan.WAV", "liian_kuuma.WAV"]
GAUGE_VISIBLE_ROWS = 106  # the readable dial must sit in rows 0..105
BUCKET_LEVELS = ["taynna.bmp", "puolityhja.bmp", "melkeintyhja.bmp", "tyhja.bmp"]  # full to empty
NEARLY_EMPTY_WATER = 200  # pixels of water the nearly empty bucket shows at the least
# Where the game draws over the sauna pictures: the sprites (as far as they are on
# screen) and the white readouts "Lämpö 90" and "Pisteet 0" (bold 10 pt).
SPRITE_PLACES = {"the gauge": (3, 485, 153, 596), "the bucket": (200, 500, 296, 596),
                 "the whisk": (480, 480, 630, 596)}
READOUT_PLACES = {"Lämpö": (100, 536, 190, 560), "Pisteet": (315, 536, 400, 560)}

problems = []


def fail(msg):
    problems.append(msg)
    print("FAIL", msg)


def read_bmp24(path):
    """Pixels of an uncompressed bottom-up 24-bit BMP, or None if it is not one."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        return None, "not a BMP"
    off, = struct.unpack_from("<I", data, 10)
    hsize, w, h, planes, bpp, comp = struct.unpack_from("<IiiHHI", data, 14)
    if hsize < 40 or planes != 1 or bpp != 24 or comp != 0:
        return None, f"header {hsize=} {bpp=} {comp=}"
    if h <= 0:
        return None, "top-down BMP"
    stride = (w * 3 + 3) & ~3
    if len(data) < off + stride * h:
        return None, "truncated"
    rows = np.frombuffer(data, np.uint8, stride * h, off).reshape(h, stride)
    return rows[::-1, :w * 3].reshape(h, w, 3)[..., ::-1], None


def check_sprites(pics):
    loaded = {}
    for pic_name, (mask_name, size) in SPRITES.items():
        for name in (pic_name, mask_name):
            if name in loaded:
                continue
            arr, err = read_bmp24(os.path.join(pics, name))
            if err:
                fail(f"{name}: {err}")
            elif arr.shape[:2] != (size, size):
                fail(f"{name}: size {arr.shape[1]}x{arr.shape[0]}, want {size}x{size}")
            else:
                loaded[name] = arr
    for mask_name in sorted({m for m, _ in SPRITES.values()} & set(loaded)):
        mask = loaded[mask_name]
        black = (mask == 0).all(axis=2)
        white = (mask == 255).all(axis=2)
        if not (black | white).all():
            fail(f"{mask_name}: {(~(black | white)).sum()} pixels neither black nor white")
        if black.sum() < 0.2 * black.size:
            fail(f"{mask_name}: the sprite covers only {black.sum()} pixels")
    for pic_name, (mask_name, _) in SPRITES.items():
        pic, mask = loaded.get(pic_name), loaded.get(mask_name)
        if pic is None or mask is None:
            continue
        # outside the mask the picture must be black, inside never pure black,
        # so picture and mask share one outline
        zero = (pic == 0).all(axis=2)
        white = (mask == 255).all(axis=2)
        if (zero != white).any():
            fail(f"{pic_name}: {(zero != white).sum()} pixels where black picture and white mask disagree")
    return loaded


def check_sprite_set(pics):
    loaded = check_sprites(pics)
    check_gauge(loaded)
    check_bucket_levels(loaded)


def check_gauge(loaded):
    mask = loaded.get("mittarim.bmp")
    pic = loaded.get("mittarik.bmp")
    if mask is None or pic is None:
        return
    if (mask[GAUGE_VISIBLE_ROWS:] != 255).any():
        fail("mittarim.bmp: the dial reaches below the rows shown on screen")
    for temp in (60, 90, 110):
        dx, dy = needle_dir(temp)
        x, y = int(PIVOT[0] + 25 * dx), int(PIVOT[1] + 25 * dy)
        if mask[y, x].any():
            fail(f"mittarim.bmp: the needle tip for {temp} at ({x},{y}) is off the dial")
    # the needle is black; the face under it must be light
    px, py = int(PIVOT[0]), int(PIVOT[1])
    centre = pic[py - 12:py + 12, px - 12:px + 12].astype(int).sum(axis=2)
    if np.median(centre) < 3 * 170:
        fail("mittarik.bmp: the dial centre is too dark for the needle")


def water_pixels(pic):
    """Pixels of clear blue water in a bucket picture."""
    r, b = pic[..., 0].astype(int), pic[..., 2].astype(int)
    return int(((b > 150) & (b > r + 60)).sum())


def check_bucket_levels(loaded):
    """Each level must show less water than the one before, the nearly empty bucket
    still a pool of it (so that it is told from the empty one at a glance), the empty none."""
    water = [water_pixels(loaded[n]) for n in BUCKET_LEVELS if n in loaded]
    if len(water) != len(BUCKET_LEVELS):
        return
    print("  water shown: " + ", ".join(f"{n} {w}" for n, w in zip(BUCKET_LEVELS, water)))
    if not all(a > b for a, b in zip(water, water[1:])):
        fail(f"bucket levels: the water does not shrink from full to empty: {water}")
    if water[-1] != 0:
        fail(f"tyhja.bmp: the empty bucket shows {water[-1]} pixels of water")
    if water[2] < max(NEARLY_EMPTY_WATER, water[1] // 4):
        fail(f"melkeintyhja.bmp: the nearly empty bucket shows only {water[2]} pixels of water")


def check_places(name, im):
    """The floor where the sprites and readouts land stays plain and dark."""
    luma = np.asarray(im.convert("L")).astype(int)
    for what, (x0, y0, x1, y1) in SPRITE_PLACES.items():
        p99 = np.percentile(luma[y0:y1, x0:x1], 99)
        if p99 >= 100:
            fail(f"{name}: something bright lies where {what} is drawn (99th percentile {p99:.0f})")
    for what, (x0, y0, x1, y1) in READOUT_PLACES.items():
        top = luma[y0:y1, x0:x1].max()
        if top >= 80:
            fail(f"{name}: the white readout \"{what}\" would stand on light ground ({top})")


def jpeg_markers(data):
    i, found = 2, set()
    while i + 4 <= len(data) and data[i] == 0xFF:
        marker = data[i + 1]
        found.add(marker)
        if marker == 0xDA:
            break
        seg, = struct.unpack_from(">H", data, i + 2)
        i += 2 + seg
    return found


def check_backgrounds(pics):
    for name in BACKGROUNDS:
        path = os.path.join(pics, name)
        with open(path, "rb") as f:
            data = f.read()
        markers = jpeg_markers(data)
        if data[:2] != b"\xff\xd8" or 0xC0 not in markers:
            fail(f"{name}: not a baseline JPEG")
            continue
        im = Image.open(path)
        if im.size != (800, 600) or im.mode != "RGB":
            fail(f"{name}: {im.size} {im.mode}, want 800x600 RGB")
            continue
        if name != "pulahdus.jpg":
            # the bottom band carries white text and the sprites
            band = np.asarray(im.convert("L"))[480:]
            if band.mean() > 90:
                fail(f"{name}: the bottom band is too bright for white text ({band.mean():.0f})")
            check_places(name, im)


def check_sounds(sounds):
    for name in SOUNDS:
        with open(os.path.join(sounds, name), "rb") as f:
            data = f.read()
        if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            fail(f"{name}: not a RIFF WAVE file")
            continue
        i, fmt, nbytes = 12, None, None
        while i + 8 <= len(data):
            cid, size = data[i:i + 4], struct.unpack_from("<I", data, i + 4)[0]
            if cid == b"fmt ":
                fmt = struct.unpack_from("<HHIIHH", data, i + 8)
            elif cid == b"data":
                nbytes = size
            i += 8 + size + (size & 1)
        if fmt is None or nbytes is None:
            fail(f"{name}: missing fmt or data chunk")
            continue
        tag, channels, rate, _, _, bits = fmt
        if (tag, channels, bits) != (1, 1, 16) or rate not in (22050, 44100):
            fail(f"{name}: format {tag}, {channels} ch, {bits} bit, {rate} Hz")
            continue
        seconds = nbytes / (rate * 2)
        if not 0.3 < seconds < 2.0:
            fail(f"{name}: lasts {seconds:.2f} s")
        samples = np.frombuffer(data, "<i2", nbytes // 2, i - nbytes - (nbytes & 1))
        print(f"  {name}: {rate} Hz, {seconds:.2f} s, peak {np.abs(samples.astype(int)).max()}")


def check_icons(icons):
    arr, err = read_bmp24(os.path.join(icons, "kiuvola2004-32.bmp"))
    if err:
        fail(f"kiuvola2004-32.bmp: {err}")
    elif arr.shape[:2] != (32, 32):
        fail(f"kiuvola2004-32.bmp: size {arr.shape[:2]}")
    else:
        colours = {tuple(c) for c in arr.reshape(-1, 3)}
        extra = colours - set(VGA16) - {ICON_KEY}
        if extra:
            fail(f"kiuvola2004-32.bmp: colours outside the 16-colour palette: {sorted(extra)[:4]}")
        if tuple(arr[0, 0]) != ICON_KEY or len(colours) < 4:
            fail("kiuvola2004-32.bmp: needs a magenta background around a drawing")
    for name, size in (("kiuvola2004.png", 256), ("kiuvola2004-48.png", 48)):
        im = Image.open(os.path.join(icons, name))
        if im.format != "PNG" or im.mode != "RGBA" or im.size != (size, size):
            fail(f"{name}: {im.format} {im.mode} {im.size}")
            continue
        alpha = np.asarray(im)[..., 3]
        if alpha[0, 0] != 0 or (alpha == 255).mean() < 0.2:
            fail(f"{name}: needs a transparent background around an opaque drawing")


def hashes(root):
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, root)] = hashlib.sha256(fh.read()).hexdigest()
    return out


def check_reproducible():
    gen = os.path.join(HERE, "generate.py")
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        for out in (a, b):
            subprocess.run([sys.executable, gen, "--out", out], check=True)
        ha, hb = hashes(a), hashes(b)
    if ha != hb:
        fail(f"two runs differ: {sorted(k for k in ha if ha.get(k) != hb.get(k))}")
    committed = hashes(ASSETS)
    stale = sorted(k for k in ha if committed.get(k) != ha[k])
    missing = sorted(set(committed) - set(ha))
    if stale or missing:
        fail(f"assets/ differs from a fresh run: {stale + missing}")
    print(f"  {len(ha)} files, identical over two runs")


def main():
    pics = os.path.join(ASSETS, "pics")
    expected = [os.path.join(pics, n) for n in set(SPRITES) | {m for m, _ in SPRITES.values()}]
    expected += [os.path.join(pics, n) for n in BACKGROUNDS]
    expected += [os.path.join(ASSETS, "sounds", n) for n in SOUNDS]
    expected += [os.path.join(ASSETS, "icon", n) for n in
                 ("kiuvola2004-32.bmp", "kiuvola2004.png", "kiuvola2004-48.png")]
    absent = [p for p in expected if not os.path.isfile(p)]
    for p in absent:
        fail(f"missing {os.path.relpath(p, ASSETS)}")
    if absent:
        return 1
    steps = [
        ("sprites", lambda: check_sprite_set(pics)),
        ("backgrounds", lambda: check_backgrounds(pics)),
        ("sounds", lambda: check_sounds(os.path.join(ASSETS, "sounds"))),
        ("icons", lambda: check_icons(os.path.join(ASSETS, "icon"))),
        ("reproducible", check_reproducible),
    ]
    for label, step in steps:
        before = len(problems)
        print(f"{label}:")
        step()
        print(f"  {'ok' if len(problems) == before else 'FAILED'}")
    print("all assets ok" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
