#!/usr/bin/python3
"""Draws every picture, sound and icon of Kiuvola 2004 from code.

Run from anywhere: writes into <repo>/assets unless --out says otherwise.
All randomness comes from fixed seeds, so two runs give byte-identical files.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402  the project's one BMP writer

FONTS = "/usr/share/fonts/truetype/liberation"
SS = 4  # supersampling factor for sprites and icons

# The game's needle: pivot inside the gauge sprite and the pixels per unit
# along x and y. Ticks must use the very same mapping to line up.
PIVOT = (50.75, 49.18)
NEEDLE_SCALE = (1.075, 1.0273)
COLD_LIMIT, HOT_LIMIT = 60, 110

VGA16 = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
ICON_KEY = (255, 0, 255)


# ---------------------------------------------------------------- helpers

def needle_dir(temp):
    """Unit-less needle direction (x right, y down) for a temperature."""
    t = math.radians(-(2 * temp + 45))
    return math.sin(t) * NEEDLE_SCALE[0], math.cos(t) * NEEDLE_SCALE[1]


def needle_angle(temp):
    dx, dy = needle_dir(temp)
    return math.atan2(dy, dx)


def font(name, px):
    return ImageFont.truetype(os.path.join(FONTS, name), px)


def noise(rng, h, w, cell_y, cell_x=None):
    """Smooth value noise in 0..1 with the given feature size in pixels."""
    cell_x = cell_y if cell_x is None else cell_x
    gh, gw = int(h // cell_y) + 3, int(w // cell_x) + 3
    grid = rng.random((gh, gw)).astype(np.float32)
    big = Image.fromarray(grid, "F").resize(
        (int(gw * cell_x), int(gh * cell_y)), Image.BICUBIC)
    return np.asarray(big, dtype=np.float32)[:h, :w]


def fbm(rng, h, w, cells, cell_aspect=1.0, gain=0.55):
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for c in cells:
        total += amp * noise(rng, h, w, c, c * cell_aspect)
        norm += amp
        amp *= gain
    return total / norm


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    t = np.asarray(t, np.float32)
    if t.ndim == 2:
        t = t[..., None]
    return a * (1 - t) + b * t


def col(*rgb):
    return np.array(rgb, np.float32) / 255.0


def to_u8(img):
    return (np.clip(img, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8)


def grid(h, w, scale=1.0):
    """Pixel-centre coordinates, in output pixels when drawing at scale."""
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    return (xs + 0.5) / scale, (ys + 0.5) / scale


def paint(dst, rgb, alpha):
    """Over-composite a colour field onto an RGBA float canvas."""
    a = np.clip(alpha, 0, 1)[..., None]
    rgb = np.broadcast_to(rgb, dst[..., :3].shape)
    dst[..., :3] = dst[..., :3] * (1 - a) + rgb * a
    dst[..., 3:] = dst[..., 3:] * (1 - a) + a


def pil_layer(canvas):
    """PIL drawing surface matching an RGBA float canvas; see merge_layer."""
    h, w = canvas.shape[:2]
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def merge_layer(canvas, layer):
    arr = np.asarray(layer, np.float32) / 255.0
    paint(canvas, arr[..., :3], arr[..., 3])


def downsample(canvas, factor):
    """Box-filter an RGBA canvas; colours are averaged by coverage."""
    h, w = canvas.shape[0] // factor, canvas.shape[1] // factor
    c = canvas.reshape(h, factor, w, factor, 4)
    a = c[..., 3].mean(axis=(1, 3))
    rgb = (c[..., :3] * c[..., 3:]).mean(axis=(1, 3))
    rgb = rgb / np.maximum(a, 1e-6)[..., None]
    return rgb, a


def sprite_from(canvas, factor=SS, darkest=10):
    """Hard-edged picture and mask for AND/XOR blitting."""
    rgb, a = downsample(canvas, factor)
    inside = a >= 0.5
    pic = to_u8(rgb)
    pic = np.maximum(pic, darkest)  # keep real black for the transparent part
    pic[~inside] = 0
    mask = np.where(inside, 0, 255).astype(np.uint8)
    return pic, np.repeat(mask[..., None], 3, axis=2)


def save_bmp(path, rgb):
    """An (h, w, 3) uint8 array as the 24-bit file the game's loader takes."""
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(bmp.rgb24(w, h, np.ascontiguousarray(rgb, np.uint8)))


def save_jpeg(path, rgb):
    # The game decodes these on every tick of steam or swim: 4:2:0 colour
    # decodes about a fifth faster than 4:4:4 and looks the same in a photo.
    Image.fromarray(to_u8(rgb), "RGB").save(
        path, "JPEG", quality=90, optimize=False, progressive=False,
        subsampling=2)


# ---------------------------------------------------------------- gauge

def draw_gauge():
    size = 150
    n = size * SS
    X, Y = grid(n, n, SS)
    px, py = PIVOT
    dx, dy = X - px, Y - py
    r = np.hypot(dx, dy)
    phi = np.arctan2(dy, dx)
    rng = np.random.default_rng(2004)
    canvas = np.zeros((n, n, 4), np.float32)

    r_out, r_wood_in, r_face = 48.5, 45.8, 44.6
    # wooden bezel, lit from the top left
    light = 0.5 + 0.5 * np.cos(phi - math.radians(-135))
    ring = fbm(rng, n, n, (24, 8, 3))
    grain = 0.5 + 0.5 * np.sin(phi * 9 + r * 0.9 + ring * 8)
    wood = mix(col(120, 66, 30), col(196, 128, 66), 0.35 + 0.45 * light)
    wood = wood * (0.88 + 0.12 * grain[..., None])
    bevel = smoothstep(r_out, r_out - 1.5, r) * smoothstep(r_wood_in, r_wood_in + 1.2, r)
    wood = wood * (0.7 + 0.3 * bevel[..., None])
    paint(canvas, wood, (r <= r_out).astype(np.float32))

    # brass ring, lit opposite the bezel so it reads as sunk
    brass = mix(col(110, 80, 30), col(236, 200, 120), 1 - light)
    paint(canvas, brass, (r <= r_wood_in).astype(np.float32))

    # enamel face, warm cream and slightly darker towards the rim
    paper = fbm(rng, n, n, (40, 12, 4))
    face = mix(col(250, 244, 226), col(222, 208, 178), smoothstep(18, r_face, r))
    face = face * (0.97 + 0.05 * paper[..., None])
    paint(canvas, face, (r <= r_face).astype(np.float32))

    # coloured bands: red beyond the limits, green between them
    def band(t0, t1, r0, r1, rgb):
        a0, a1 = needle_angle(t0), needle_angle(t1)
        sel = (phi >= a0) & (phi <= a1) & (r >= r0) & (r <= r1)
        shade = 0.85 + 0.15 * smoothstep(r1, r0, r)
        paint(canvas, rgb * shade[..., None], sel.astype(np.float32))

    band(50, COLD_LIMIT, 25.0, 28.0, col(200, 40, 32))
    band(COLD_LIMIT, HOT_LIMIT, 25.0, 28.0, col(70, 150, 72))
    band(HOT_LIMIT, 120, 25.0, 28.0, col(200, 40, 32))

    layer = pil_layer(canvas)
    d = ImageDraw.Draw(layer)
    ink = (40, 32, 28, 255)

    def ray(temp, r0, r1, width):
        ux, uy = needle_dir(temp)
        k = math.hypot(ux, uy)
        ux, uy = ux / k, uy / k
        d.line([((px + ux * r0) * SS, (py + uy * r0) * SS),
                ((px + ux * r1) * SS, (py + uy * r1) * SS)],
               fill=ink, width=round(width * SS))

    for temp in range(50, 121, 2):
        if temp % 10 == 0 and COLD_LIMIT <= temp <= HOT_LIMIT:
            ray(temp, 20.5, 28.2, 1.6)
        elif temp % 10 == 0 or temp % 10 == 5:
            ray(temp, 23.0, 28.2, 1.0)
        else:
            ray(temp, 25.5, 28.2, 0.6)

    numfont = font("LiberationSansNarrow-Bold.ttf", 10 * SS)
    for temp in range(COLD_LIMIT, HOT_LIMIT + 1, 10):
        ux, uy = needle_dir(temp)
        k = math.hypot(ux, uy)
        text = str(temp)
        x0, y0, x1, y1 = numfont.getbbox(text, anchor="mm")
        # push each label out just far enough that its box clears the ticks
        reach = abs(ux / k) * (x1 - x0) / SS / 2 + abs(uy / k) * (y1 - y0) / SS / 2
        rr = 29.6 + reach
        cx, cy = px + ux / k * rr, py + uy / k * rr
        d.text((cx * SS, cy * SS), text, font=numfont, fill=ink, anchor="mm")

    small = font("LiberationSans-Bold.ttf", 8 * SS)
    d.text((px * SS, (py + 17) * SS), "°C", font=small,
           fill=(90, 70, 60, 255), anchor="mm")
    merge_layer(canvas, layer)

    # brass hub under the needle
    hub = mix(col(120, 86, 34), col(250, 220, 150),
              smoothstep(2.6, 0.0, np.hypot(dx + 0.7, dy + 0.7)))
    paint(canvas, hub, (r <= 2.6).astype(np.float32))
    return sprite_from(canvas)


# ---------------------------------------------------------------- bucket

BUCKET = dict(cx=48.0, y_top=34.0, a_top=34.0, b_top=15.0,
              y_bot=80.0, a_bot=29.0, rim=3.0)
# Where the water surface sits, as a fraction of the bucket's depth.
WATER_LEVELS = {"taynna": 0.05, "puolityhja": 0.27, "melkeintyhja": 0.50,
                "tyhja": None}


def bucket_geometry(X, Y):
    g = BUCKET
    cx = g["cx"]

    def a_of(s):
        return g["a_top"] + (g["a_bot"] - g["a_top"]) * s

    def b_of(s):
        return g["b_top"] * a_of(s) / g["a_top"]

    def yc_of(s):
        return g["y_top"] + (g["y_bot"] - g["y_top"]) * s

    # Solve for the front-surface level s of each pixel by bisection.
    lo = np.zeros_like(X)
    hi = np.ones_like(X)
    xr = X - cx
    for _ in range(28):
        mid = (lo + hi) * 0.5
        q = np.clip(xr / a_of(mid), -1, 1)
        yf = yc_of(mid) + b_of(mid) * np.sqrt(1 - q * q)
        below = yf < Y
        lo = np.where(below, mid, lo)
        hi = np.where(below, hi, mid)
    s = (lo + hi) * 0.5
    q = xr / a_of(s)
    yf = yc_of(s) + b_of(s) * np.sqrt(np.clip(1 - q * q, 0, 1))
    front = (np.abs(q) <= 1) & (np.abs(yf - Y) < 0.3) & (s > 1e-3) & (s < 1 - 1e-3)
    # the lower half of the bottom ellipse closes the body
    eb = (xr / a_of(1.0)) ** 2 + ((Y - yc_of(1.0)) / b_of(1.0)) ** 2
    front |= (eb <= 1) & (Y >= yc_of(1.0))
    s = np.where(front, np.clip(s, 0, 1), 0)
    u = np.arcsin(np.clip(q, -1, 1))
    return dict(front=front, s=s, u=u, a_of=a_of, b_of=b_of, yc_of=yc_of)


def draw_buckets():
    size = 96
    n = size * SS
    X, Y = grid(n, n, SS)
    g = BUCKET
    cx = g["cx"]
    geo = bucket_geometry(X, Y)
    front, s, u = geo["front"], geo["s"], geo["u"]
    a_of, b_of, yc_of = geo["a_of"], geo["b_of"], geo["yc_of"]
    rng = np.random.default_rng(96)
    base = np.zeros((n, n, 4), np.float32)

    # handle first: its far side hides behind the body
    hx, hy, hrx, hry = cx, g["y_top"] + 3.0, g["a_top"] + 1.5, 33.0
    hr = np.hypot((X - hx) / hrx, (Y - hy) / hry)
    across = np.abs(hr - 1) * hry  # rough thickness in pixels near the top
    along = np.arctan2(Y - hy, X - hx)  # -pi/2 at the top
    grip = np.abs(along + math.pi / 2) < 0.36
    thick = np.where(grip, 3.2, 1.7)
    handle = (across <= thick) & (Y <= hy)
    shade = 1 - across / thick
    steel = mix(col(70, 72, 78), col(210, 214, 220), shade * 0.9)
    wood_grip = mix(col(110, 60, 28), col(214, 150, 86), 0.3 + 0.7 * shade)
    htone = np.where(grip[..., None], wood_grip, steel)
    paint(base, htone, handle.astype(np.float32))

    # staves: cylinder shading, per-stave tone, grooves and grain
    staves = 16
    phase = (u / (2 * math.pi) * staves + 0.5)
    idx = np.floor(phase).astype(int) % staves
    tones = rng.uniform(0.86, 1.1, staves).astype(np.float32)
    groove = np.abs(phase - np.round(phase))
    light = np.clip(0.35 + 0.75 * np.cos(u + 0.55), 0.25, 1.0)
    grain = noise(rng, n, n, 40, 2)  # long vertical streaks
    fine = noise(rng, n, n, 10, 1)
    wood = mix(col(150, 84, 38), col(226, 160, 92), light * 0.85)
    wood = wood * (tones[idx] * (0.85 + 0.15 * grain + 0.06 * fine))[..., None]
    wood = wood * (1 - 0.45 * smoothstep(0.06, 0.0, groove))[..., None]

    # two hoops of dark steel with a soft highlight
    hoop = ((s > 0.13) & (s < 0.21)) | ((s > 0.8) & (s < 0.88))
    glint = np.clip(np.cos(u + 0.6), 0, 1) ** 12
    metal = mix(col(58, 60, 66), col(150, 156, 166), 0.35 * light + 0.65 * glint)
    body = np.where(hoop[..., None], metal, wood)
    paint(base, body, front.astype(np.float32))

    # rim: the end grain of the staves seen from above
    xr = X - cx
    e_top = (xr / g["a_top"]) ** 2 + ((Y - g["y_top"]) / g["b_top"]) ** 2
    a_in = g["a_top"] - g["rim"]
    b_in = g["b_top"] * a_in / g["a_top"]
    e_in = (xr / a_in) ** 2 + ((Y - g["y_top"]) / b_in) ** 2
    rim_ang = np.arctan2((Y - g["y_top"]) / g["b_top"], xr / g["a_top"])
    rim_groove = np.abs(np.mod(rim_ang / (2 * math.pi) * staves, 1.0) - 0.5) > 0.46
    rim_col = mix(col(186, 126, 70), col(238, 196, 140), 0.5 - 0.5 * np.sin(rim_ang))
    rim_col = rim_col * (1 - 0.3 * rim_groove)[..., None]
    paint(base, rim_col, ((e_top <= 1) & (e_in > 1)).astype(np.float32))

    # inside: the far wall, darker the deeper you look
    opening = e_in <= 1
    q_in = np.clip(xr / a_in, -1, 1)
    y_back = g["y_top"] - b_in * np.sqrt(1 - q_in * q_in)
    depth = np.clip(Y - y_back, 0, None)
    u_in = np.arcsin(q_in)
    in_phase = u_in / (2 * math.pi) * staves
    in_groove = np.abs(in_phase - np.round(in_phase)) < 0.05
    inner = mix(col(170, 104, 52), col(70, 38, 20), smoothstep(0, 26, depth))
    inner = inner * (0.9 + 0.1 * grain[..., None]) * (1 - 0.3 * in_groove)[..., None]
    paint(base, inner, opening.astype(np.float32))

    out = {}
    for name, level in WATER_LEVELS.items():
        canvas = base.copy()
        if level is not None:
            aw = a_of(level) - g["rim"]
            bw = b_of(level) * aw / a_of(level)
            yw = yc_of(level)
            ew = (xr / aw) ** 2 + ((Y - yw) / bw) ** 2
            water = opening & (ew <= 1)
            # darker where deep and at the far side, bright sheen near us
            w_col = mix(col(40, 120, 190), col(120, 210, 240),
                        smoothstep(yw - bw, yw + bw * 0.9, Y))
            sheen = np.exp(-(((X - cx + aw * 0.3) / (aw * 0.25)) ** 2
                             + ((Y - yw - bw * 0.2) / (bw * 0.22)) ** 2))
            w_col = mix(w_col, col(235, 250, 255), 0.8 * sheen)
            edge = smoothstep(0.78, 1.0, ew)
            w_col = mix(w_col, col(30, 70, 110), 0.5 * edge)
            paint(canvas, w_col, water.astype(np.float32))
            # wet, darker band on the far wall just above the water
            wet = opening & ~water & (ew <= 1.25) & (Y < yw)
            paint(canvas, col(60, 32, 18), 0.45 * wet.astype(np.float32))
        pic, mask = sprite_from(canvas)
        out[name] = pic
        out["sankom"] = mask
    return out


# ---------------------------------------------------------------- whisk

def leaf_polygon(x, y, ang, length, width, side):
    """One half of an ovate birch leaf, base at (x, y), pointing at ang."""
    pts = []
    ca, sa = math.cos(ang), math.sin(ang)
    nx, ny = -sa * side, ca * side
    for i in range(9):
        t = i / 8
        hw = width * 0.5 * math.sin(math.pi * t ** 0.75) * (1 - 0.25 * t)
        pts.append((x + ca * length * t + nx * hw, y + sa * length * t + ny * hw))
    return pts


def draw_whisk():
    size = 150
    n = size * SS
    rng = np.random.default_rng(1985)
    canvas = np.zeros((n, n, 4), np.float32)
    layer = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)

    def P(x, y):
        return (x * SS, y * SS)

    base_x, base_y = 75.0, 86.0
    twigs = []
    for i in range(32):
        spread = (i / 31 - 0.5) * 2 + rng.normal(0, 0.05)
        length = rng.uniform(66, 80) * (1 - 0.3 * spread * spread)
        ang = -math.pi / 2 + spread * 0.95
        tip = (base_x + math.cos(ang) * length,
               base_y + math.sin(ang) * length)
        # twigs leave the tie steeply and bend outwards higher up
        ctrl = (base_x + (tip[0] - base_x) * 0.2 + rng.normal(0, 2),
                base_y + (tip[1] - base_y) * 0.6)
        start = (base_x + rng.uniform(-3, 3), base_y + rng.uniform(-1, 2))
        twigs.append((start, ctrl, tip, rng.uniform(0, 1)))

    def bez(tw, t):
        (x0, y0), (x1, y1), (x2, y2), _ = tw
        a, b, c = (1 - t) ** 2, 2 * (1 - t) * t, t * t
        return a * x0 + b * x1 + c * x2, a * y0 + b * y1 + c * y2

    leaves = []
    for tw in twigs:
        for k in range(16):
            t = 0.1 + 0.9 * (k / 15) + rng.uniform(-0.02, 0.02)
            t = min(t, 1.0)
            x, y = bez(tw, t)
            x2, y2 = bez(tw, min(t + 0.02, 1.0))
            along = math.atan2(y2 - y, x2 - x)
            side = 1 if k % 2 else -1
            ang = along + side * rng.uniform(0.5, 1.1)
            if k == 15:
                ang = along
            length = rng.uniform(8.5, 13.0) * (0.75 + 0.3 * t)
            leaves.append((rng.uniform(0, 1), x, y, ang, length,
                           length * rng.uniform(0.55, 0.7)))

    def twig_line(tw, width, colour):
        pts = [P(*bez(tw, j / 20)) for j in range(21)]
        d.line(pts, fill=colour, width=round(width * SS), joint="curve")

    # far leaves, twigs, then near leaves, so the bundle has depth
    leaves.sort(key=lambda lf: lf[0])
    half = len(leaves) // 2
    greens = [(70, 120, 34), (92, 142, 44), (112, 160, 52), (58, 104, 30),
              (130, 172, 66)]

    def draw_leaves(batch, dim):
        for depth, x, y, ang, length, width in batch:
            g = greens[int(rng.integers(len(greens)))]
            f = dim * (0.85 + 0.3 * depth)
            light = tuple(min(255, int(c * f * 1.12)) for c in g) + (255,)
            dark = tuple(int(c * f * 0.8) for c in g) + (255,)
            d.polygon([P(*p) for p in leaf_polygon(x, y, ang, length, width, 1)], fill=light)
            d.polygon([P(*p) for p in leaf_polygon(x, y, ang, length, width, -1)], fill=dark)
            ex, ey = x + math.cos(ang) * length * 0.8, y + math.sin(ang) * length * 0.8
            rib = tuple(min(255, int(c * f * 1.35)) for c in g) + (255,)
            d.line([P(x, y), P(ex, ey)], fill=rib, width=max(1, SS // 3))

    draw_leaves(leaves[:half], 0.72)
    for tw in twigs:
        twig_line(tw, 1.1, (104, 58, 40, 255))
    draw_leaves(leaves[half:], 1.0)

    # handle: the stems packed tight, cut square at the end
    for i in range(14):
        x0 = base_x - 6 + i * 12 / 13
        x1 = base_x - 4.5 + i * 9 / 13
        shade = 0.8 + 0.35 * math.sin(i / 13 * math.pi)
        c = tuple(int(v * shade) for v in (120, 74, 48)) + (255,)
        d.line([P(x0, base_y - 2), P(x1, 114.5)], fill=c, width=round(1.3 * SS))
    d.ellipse([P(base_x - 5, 112.5), P(base_x + 5, 115.5)], fill=(196, 160, 110, 255))

    # twine wraps that tie the bundle together
    for y0, y1 in ((84.0, 92.0), (104.0, 108.0)):
        half_w = 7.2 if y0 < 100 else 6.0
        d.rectangle([P(base_x - half_w, y0), P(base_x + half_w, y1)], fill=(206, 178, 120, 255))
        y = y0 + 1.0
        while y < y1:
            d.line([P(base_x - half_w, y + 0.6), P(base_x + half_w, y - 0.6)],
                   fill=(150, 118, 70, 255), width=max(1, SS // 2))
            y += 1.6
    merge_layer(canvas, layer)

    # soft light from the upper left over the whole bundle
    X, Y = grid(n, n, SS)
    light = 0.88 + 0.22 * smoothstep(120, 0, np.hypot(X - 40, Y - 10))
    canvas[..., :3] *= light[..., None]
    return sprite_from(canvas)


# ---------------------------------------------------------------- sauna

W, H = 800, 600
FLOOR_Y = 480


def wood_boards(rng, h, w, board, base, vary=0.12, vertical=False):
    """Planks with grain and seams; returns colour and seam mask."""
    if vertical:
        c, seam = wood_boards(rng, w, h, board, base, vary)
        return c.transpose(1, 0, 2), seam.T
    ys = np.arange(h, dtype=np.float32)[:, None] + np.zeros((1, w), np.float32)
    idx = (ys // board).astype(int)
    nboards = int(h // board) + 2
    tones = rng.uniform(1 - vary, 1 + vary, nboards).astype(np.float32)
    warp = fbm(rng, h, w, (120, 40), cell_aspect=3.0)
    rings = 0.5 + 0.5 * np.sin((ys + warp * 60) * 0.9 + idx * 7)
    streaks = noise(rng, h, w, 2, 60)
    knots = noise(rng, h, w, 7, 18)
    knot = smoothstep(0.93, 0.99, knots) * 0.22
    shade = tones[idx] * (0.86 + 0.08 * rings + 0.1 * streaks) * (1 - knot)
    colour = base[None, None, :] * shade[..., None]
    yin = np.mod(ys, board)
    seam = (yin < 1.5).astype(np.float32)
    bevel = ((yin >= 1.5) & (yin < 3.0)).astype(np.float32)
    colour = colour * (1 - 0.55 * seam[..., None]) * (1 + 0.12 * bevel[..., None])
    return colour, seam


def blob_light(X, Y, x, y, rx, ry, power=1.0):
    return power * np.exp(-(((X - x) / rx) ** 2 + ((Y - y) / ry) ** 2))


def draw_sauna(steam):
    rng = np.random.default_rng(1952)
    X, Y = grid(H, W)
    img = np.zeros((H, W, 3), np.float32)

    # back wall: horizontal tongue-and-groove boards
    wall, _ = wood_boards(rng, H, W, 27, col(206, 150, 92))
    img[:] = wall

    # small window up on the wall, an evening sky behind it
    wx0, wy0, wx1, wy1 = 402, 72, 512, 168
    win = (X >= wx0) & (X < wx1) & (Y >= wy0) & (Y < wy1)
    sky = mix(col(64, 84, 140), col(250, 170, 110), smoothstep(wy0, wy1, Y))
    trees = wy1 - 12 - 14 * fbm(rng, H, W, (6, 3), cell_aspect=0.4)
    sky = np.where((Y > trees)[..., None], col(28, 34, 40), sky)
    img = np.where(win[..., None], sky, img)
    frame = ((X >= wx0 - 7) & (X < wx1 + 7) & (Y >= wy0 - 7) & (Y < wy1 + 7)) & ~win
    cross = win & ((np.abs(X - (wx0 + wx1) / 2) < 2.5) | (np.abs(Y - (wy0 + wy1) / 2) < 2.5))
    img = np.where((frame | cross)[..., None], col(132, 82, 44) * (0.9 + 0.1 * noise(rng, H, W, 3))[..., None], img)
    img = np.where(((X >= wx0 - 9) & (X < wx1 + 9) & (Y >= wy1 + 7) & (Y < wy1 + 12))[..., None],
                   col(150, 96, 52), img)

    # benches in two tiers along the right, a backrest rail above
    bx0 = 292
    right = X >= bx0
    under_top = right & (Y >= 300) & (Y < 372)
    vert, _ = wood_boards(rng, H, W, 22, col(160, 104, 58), vertical=True)
    img = np.where(under_top[..., None], vert * 0.62, img)
    under_low = right & (Y >= 414) & (Y < FLOOR_Y)
    img = np.where(under_low[..., None], vert * 0.42, img)

    def bench(y_seat, y_front, y_end, x0):
        region = X >= x0
        seat = region & (Y >= y_seat) & (Y < y_front)
        slats = np.mod(Y - y_seat, (y_front - y_seat) / 4.0)
        seat_col = col(232, 178, 112) * (0.9 + 0.1 * noise(rng, H, W, 2, 50))[..., None]
        seat_col = seat_col * np.where(slats < 1.2, 0.55, 1.0)[..., None]
        front = region & (Y >= y_front) & (Y < y_end)
        edge = col(214, 150, 86) * (1 - 0.35 * smoothstep(y_front, y_end, Y))[..., None]
        edge = edge * (0.9 + 0.12 * noise(rng, H, W, 2, 70))[..., None]
        out = np.where(seat[..., None], seat_col, img)
        out = np.where(front[..., None], edge, out)
        # shadow cast just under the front board
        sh = region & (Y >= y_end) & (Y < y_end + 14)
        out = np.where(sh[..., None], out * (0.55 + 0.45 * smoothstep(y_end, y_end + 14, Y))[..., None], out)
        return out

    # backrest: two boards on brackets, each casting a soft shadow
    for x in (bx0 + 30, 560, 770):
        bracket = (X >= x - 5) & (X < x + 5) & (Y >= 190) & (Y < 262)
        img = np.where(bracket[..., None], col(120, 76, 40), img)
    for y0 in (196, 226):
        rail = right & (Y >= y0) & (Y < y0 + 18)
        board = col(236, 184, 120) * (0.9 + 0.12 * noise(rng, H, W, 2, 60))[..., None]
        board = board * (1 - 0.3 * smoothstep(y0 + 6, y0 + 18, Y))[..., None]
        board = np.where((Y < y0 + 2)[..., None], col(250, 214, 160), board)
        img = np.where(rail[..., None], board, img)
        below = right & (Y >= y0 + 18) & (Y < y0 + 28)
        img = np.where(below[..., None], img * (0.45 + 0.55 * smoothstep(y0 + 18, y0 + 28, Y))[..., None], img)
    img = bench(262, 286, 300, bx0)
    img = bench(372, 398, 414, bx0 - 14)
    # posts between the tiers
    for x in (bx0 + 6, 560, 790):
        post = (X >= x - 6) & (X < x + 6) & (Y >= 300) & (Y < 372)
        img = np.where(post[..., None], col(150, 94, 50) * (0.9 + 0.2 * smoothstep(x + 6, x - 6, X))[..., None], img)

    # a small bucket with a ladle resting on the lower bench
    kx, ky = 330, 380
    kb = (np.abs(X - kx) < 18 - (ky - Y) * 0.05) & (Y > ky - 34) & (Y <= ky)
    kcol = mix(col(120, 70, 34), col(220, 160, 96), np.clip(0.5 + 0.5 * np.cos((X - kx) / 18 * 1.5 + 0.5), 0, 1))
    kcol = kcol * np.where(np.mod(X - kx + 18, 6) < 0.8, 0.7, 1.0)[..., None]
    kcol = np.where(((np.abs(Y - (ky - 8)) < 1.6) | (np.abs(Y - (ky - 26)) < 1.6))[..., None], col(70, 72, 78), kcol)
    img = np.where(kb[..., None], kcol, img)
    handle = (np.abs(np.hypot((X - kx) / 20, (Y - ky + 34) / 16) - 1) < 0.09) & (Y < ky - 34)
    img = np.where(handle[..., None], col(80, 80, 86), img)
    ladle = (np.abs((X - kx - 6) - (Y - (ky - 70)) * 0.35) < 1.8) & (Y > ky - 66) & (Y < ky - 30)
    img = np.where(ladle[..., None], col(150, 98, 52), img)

    # floor: dark, calm boards where the game draws its gauges and texts
    floor, _ = wood_boards(rng, H, W, 30, col(96, 62, 38), vary=0.06)
    f = Y >= FLOOR_Y
    img = np.where(f[..., None], floor * (0.62 - 0.12 * smoothstep(FLOOR_Y, H, Y))[..., None], img)
    img = np.where((f & (Y < FLOOR_Y + 4))[..., None], img * 0.6, img)

    # the stove: a steel body, a glowing door, a heap of stones on top
    sx0, sx1, sy0, sy1 = 48, 248, 300, 474
    body = (X >= sx0) & (X < sx1) & (Y >= sy0) & (Y < sy1)
    cyl = np.clip(np.cos((X - (sx0 + sx1) / 2) / (sx1 - sx0) * 2.6 + 0.35), 0, 1)
    steel = mix(col(34, 34, 38), col(112, 110, 114), cyl * 0.8)
    steel = steel * (0.92 + 0.12 * noise(rng, H, W, 4))[..., None]
    ribs = np.mod(Y - sy0, 58) < 3
    steel = np.where(ribs[..., None], steel * 0.65, steel)
    img = np.where(body[..., None], steel, img)
    door = (X >= 100) & (X < 196) & (Y >= 400) & (Y < 452)
    img = np.where(door[..., None], col(28, 26, 28), img)
    for i in range(5):
        slit = (X >= 108 + i * 17) & (X < 118 + i * 17) & (Y >= 410) & (Y < 442)
        flame = mix(col(255, 220, 120), col(220, 70, 20), smoothstep(410, 442, Y))
        flame = flame * (0.85 + 0.3 * noise(rng, H, W, 5))[..., None]
        img = np.where(slit[..., None], flame, img)
    for lx in (58, 226):
        leg = (X >= lx) & (X < lx + 14) & (Y >= sy1) & (Y < FLOOR_Y + 6)
        img = np.where(leg[..., None], col(30, 30, 34), img)

    # stones, back to front so the near ones overlap, on a shadowed heap
    heap = (((X - 148) / 104) ** 2 + ((Y - 304) / 78) ** 2 <= 1) & (Y < 304)
    img = np.where(heap[..., None], col(44, 42, 42) * (0.8 + 0.4 * noise(rng, H, W, 6))[..., None], img)
    top = (X >= sx0 - 4) & (X < sx1 + 4) & (Y >= sy0 - 4) & (Y < sy0 + 6)
    img = np.where(top[..., None], col(60, 60, 64), img)
    stones = []
    for row, y in enumerate(range(300, 224, -9)):
        half = 104 * math.sqrt(max(0.0, 1 - ((y - 304) / 78) ** 2)) - 4
        step = 19 - row * 0.6
        count = max(1, int(2 * half / step))
        for i in range(count + 1):
            x = 148 - half + 2 * half * (i + rng.uniform(-0.25, 0.25) + (row % 2) * 0.4) / (count + 0.4)
            r = rng.uniform(10, 14) * (1 - row * 0.03)
            stones.append((y + rng.uniform(-2.5, 2.5), x, r))
    stones.sort()
    for y, x, r in stones:
        ry = r * 0.8
        e = ((X - x) / r) ** 2 + ((Y - y) / ry) ** 2
        m = e <= 1
        tone = rng.uniform(0.8, 1.15)
        hl = np.clip(1 - np.hypot((X - x + r * 0.35) / r, (Y - y + ry * 0.4) / ry), 0, 1)
        grey = mix(col(70, 68, 66), col(188, 182, 176), 0.25 + 0.75 * hl) * tone
        grey = grey * (1 - 0.35 * smoothstep(0.6, 1.0, e))[..., None]
        grey = mix(grey, col(120, 96, 80), 0.15)
        img = np.where(m[..., None], grey, img)

    # warm lamp on the wall behind a shade of wooden slats
    lx, ly = 690, 128
    half_w = 22 + (Y - (ly - 24)) * 0.22
    shade_m = (np.abs(X - lx) < half_w) & (Y > ly - 24) & (Y < ly + 24)
    across = (X - lx) / np.maximum(half_w, 1)
    slat_phase = np.mod(across * 4.5 + 0.5, 1.0)
    gap = np.abs(slat_phase - 0.5) > 0.38
    slat_col = mix(col(170, 104, 50), col(236, 170, 96), np.clip(1 - np.abs(across), 0, 1))
    bulb = mix(col(255, 250, 225), col(255, 200, 110), np.abs(across))
    lamp = np.where(gap[..., None], bulb, slat_col)
    rims = (np.abs(Y - (ly - 24)) < 2.5) | (np.abs(Y - (ly + 23)) < 2.5)
    lamp = np.where(rims[..., None], col(120, 72, 36), lamp)
    img = np.where(shade_m[..., None], lamp, img)

    # light: lamp, stove glow, window, with shadowed corners
    light = 0.5 + blob_light(X, Y, lx, ly, 330, 260, 0.75)
    light += blob_light(X, Y, 150, 430, 220, 150, 0.35)
    light += blob_light(X, Y, 457, 120, 140, 120, 0.18)
    light -= 0.25 * smoothstep(250, 600, np.hypot(X - 430, Y - 260))
    light = np.clip(light, 0.2, 1.6)
    tint = mix(col(255, 210, 160), col(255, 240, 220), 0.3)
    glow = blob_light(X, Y, lx, ly, 70, 60, 0.45)[..., None] * col(255, 190, 110)
    doorglow = blob_light(X, Y, 148, 470, 120, 50, 0.35)[..., None] * col(255, 120, 40)
    img = img * light[..., None] * tint + glow + doorglow
    protect = img.copy()

    if steam:
        # clouds rising from the stones, drifting right as they climb
        dens = fbm(rng, H, W, (90, 45, 22, 11), gain=0.6)
        rise = np.clip((300 - Y) / 300, 0, 1)
        centre = 150 + 120 * rise ** 1.5
        width = 60 + 240 * rise
        plume = np.exp(-((X - centre) / width) ** 2) * smoothstep(320, 250, Y)
        plume *= smoothstep(0.0, 0.25, 1 - rise * 0.9)
        cloud = np.clip(plume * (0.4 + 1.2 * (dens - 0.35)), 0, 1)
        wisps = smoothstep(0.5, 0.75, fbm(rng, H, W, (60, 30, 15)))
        cloud = np.clip(cloud + 0.35 * wisps * smoothstep(480, 120, Y), 0, 0.95)
        haze = 0.12 + 0.36 * smoothstep(FLOOR_Y, 0, Y)
        soft = np.asarray(Image.fromarray(to_u8(img)).filter(
            ImageFilter.GaussianBlur(3)), np.float32) / 255.0
        img = mix(img, soft, 0.6 * smoothstep(FLOOR_Y, 200, Y))
        white = col(255, 244, 230)
        img = mix(img, white * 0.95, haze)
        img = mix(img, white, cloud * 0.9)
        # the floor band stays dark enough for the white texts
        calm = mix(protect, white * 0.7, 0.12)
        img = mix(img, calm, smoothstep(FLOOR_Y - 30, FLOOR_Y + 4, Y))

    grain = rng.normal(0, 0.012, (H, W, 1)).astype(np.float32)
    return np.clip(img + grain, 0, 1)


# ---------------------------------------------------------------- lake

def draw_lake():
    rng = np.random.default_rng(1999)
    X, Y = grid(H, W)
    horizon = 262

    # evening sky and a low sun behind the far shore
    sky_t = smoothstep(0, horizon, Y)
    sky = mix(col(92, 104, 160), col(226, 150, 168), smoothstep(0.0, 0.7, sky_t))
    sky = mix(sky, col(252, 196, 140), smoothstep(0.55, 1.0, sky_t))
    sunx, suny = 560, horizon - 18
    sun_d = np.hypot(X - sunx, (Y - suny) * 1.2)
    sky = sky + col(255, 200, 130) * (0.55 * np.exp(-(sun_d / 140) ** 2))[..., None]
    sky = np.where((sun_d < 20)[..., None], col(255, 240, 200), sky)
    streak = fbm(rng, H, W, (40, 20, 10), cell_aspect=8.0)
    clouds = smoothstep(0.55, 0.8, streak) * smoothstep(30, 120, Y) * smoothstep(horizon, 160, Y)
    sky = mix(sky, col(240, 150, 150), clouds * 0.55)

    # forest: a far hazy ridge, then spruce tops on the near shore
    xs = np.arange(W, dtype=np.float32)
    ridge = horizon - 30 - 22 * fbm(rng, 1, W, (200, 80, 30))[0]
    tops = np.full(W, horizon - 8.0, np.float32)
    x = 0.0
    while x < W:
        hgt = rng.uniform(18, 44)
        half = hgt * rng.uniform(0.18, 0.26)
        spike = horizon - 10 - hgt + np.abs(xs - x) / half * hgt * 0.9
        tops = np.minimum(tops, spike)
        x += rng.uniform(5, 12)
    tops += 2 * noise(rng, 1, W, 2)[0]
    img = sky.copy()
    far = Y > ridge[None, :]
    img = np.where(far[..., None], mix(col(120, 96, 120), sky, 0.35), img)
    near = Y > tops[None, :]
    img = np.where(near[..., None], col(26, 32, 40), img)

    # the lake mirrors everything above the waterline, with ripples
    depth = np.clip((Y - horizon) / (H - horizon), 0, 1)
    wob = (noise(rng, H, W, 3, 40) - 0.5) * (2 + 22 * depth)
    src_y = np.clip(2 * horizon - Y + (noise(rng, H, W, 2, 30) - 0.5) * 6 * depth, 0, horizon - 1)
    src_x = np.clip(X + wob, 0, W - 1)
    refl = img[src_y.astype(int), src_x.astype(int)]
    water = mix(refl * 0.82, col(30, 40, 70), smoothstep(0.1, 1.0, depth) * 0.6)
    glitter = smoothstep(0.8, 0.95, noise(rng, H, W, 1.5, 18)) * np.exp(-((X - sunx) / (60 + 120 * depth)) ** 2)
    water = water + col(255, 210, 150) * (0.5 * glitter)[..., None]
    lake = Y >= horizon
    img = np.where(lake[..., None], water, img)

    # the jetty running out from the lower left towards the horizon
    jy_end = 432
    t = np.clip((H - Y) / (H - jy_end), 0, 1)
    jl, jr = -20 + 220 * t, 470 - 150 * t
    deck = (Y >= jy_end) & (X >= jl) & (X <= jr)
    # boards across the deck, closer together further away
    board = np.mod(5600.0 / np.maximum(Y - horizon, 1.0), 1.0)
    deck_col = col(156, 108, 72) * (0.7 + 0.3 * smoothstep(jy_end, H, Y))[..., None]
    deck_col = deck_col * (0.88 + 0.16 * noise(rng, H, W, 2, 60))[..., None]
    deck_col = deck_col * np.where(board < 0.1, 0.5, 1.0)[..., None]
    # the low sun warms the right hand side of the boards
    deck_col = deck_col + col(255, 160, 100) * (0.16 * smoothstep(150, 450, X))[..., None]
    img = np.where(deck[..., None], deck_col, img)
    front = (Y >= jy_end) & (Y < jy_end + 8) & (np.abs(X - (jl + jr) / 2) <= (jr - jl) / 2)
    img = np.where(front[..., None], col(70, 46, 32), img)
    side = (X > jr) & (X < jr + 7) & (Y >= jy_end)
    img = np.where(side[..., None], col(58, 38, 28), img)
    # posts under the far end, with wobbly reflections
    for px_ in (206, 262, 318):
        post = (np.abs(X - px_) < 4) & (Y >= jy_end + 8) & (Y < jy_end + 26)
        img = np.where(post[..., None], col(46, 32, 26), img)
        rpost = (np.abs(X - px_ - wob * 0.3) < 4) & (Y >= jy_end + 26) & (Y < jy_end + 50) & ~deck
        img = np.where(rpost[..., None], img * 0.55, img)

    # the swimmer in mid-jump off the end, knees up and arms thrown high
    fig = Image.new("L", (W * SS, H * SS), 0)
    d = ImageDraw.Draw(fig)

    def P(*pts):
        return [(x * SS, y * SS) for x, y in pts]

    def limb(pts, widths):
        for (x0, y0), (x1, y1), w in zip(pts, pts[1:], widths):
            d.line(P((x0, y0), (x1, y1)), fill=255, width=round(w * SS))
        for (x, y), w in zip(pts, list(widths) + [widths[-1]]):
            d.ellipse(P((x - w / 2, y - w / 2), (x + w / 2, y + w / 2)), fill=255)

    fx, fy = 410, 366
    d.ellipse(P((fx - 8, fy - 44), (fx + 9, fy - 25)), fill=255)                  # head
    limb([(fx, fy - 28), (fx, fy - 20)], [7])                                     # neck
    d.polygon(P((fx - 13, fy - 21), (fx + 13, fy - 21), (fx + 8, fy + 2),
                (fx + 10, fy + 13), (fx - 10, fy + 13), (fx - 8, fy + 2)), fill=255)
    limb([(fx - 11, fy - 18), (fx - 25, fy - 38), (fx - 29, fy - 62)], [6.5, 5])  # arms up
    limb([(fx + 11, fy - 18), (fx + 26, fy - 36), (fx + 32, fy - 60)], [6.5, 5])
    limb([(fx - 5, fy + 9), (fx - 22, fy + 22), (fx - 13, fy + 44)], [10, 7.5])   # knee tucked
    limb([(fx + 5, fy + 9), (fx + 12, fy + 32), (fx + 9, fy + 56)], [10, 7.5])    # leg reaching
    d.polygon(P((fx - 16, fy + 42), (fx - 7, fy + 45), (fx - 14, fy + 48)), fill=255)
    d.polygon(P((fx + 5, fy + 54), (fx + 14, fy + 57), (fx + 7, fy + 60)), fill=255)
    fmask = np.asarray(fig.resize((W, H), Image.BOX), np.float32) / 255.0
    rim = smoothstep(fx - 10, fx + 30, X) * 0.22
    figure = col(44, 30, 32) + col(255, 170, 110) * rim[..., None]
    img = mix(img, figure, fmask)
    # its reflection, rippled, on the water it is about to land on
    land = 446
    ry_ = np.clip(2 * land - Y, 0, H - 1).astype(int)
    rx_ = np.clip(X + wob * 0.6, 0, W - 1).astype(int)
    rmask = fmask[ry_, rx_] * (Y > land) * (~deck)
    img = mix(img, col(36, 28, 40), rmask * 0.45)

    # rings spreading on the water from an earlier jump
    for cx_, cy_, rr in ((610, 392, 18), (610, 392, 34), (610, 392, 52)):
        e = np.hypot((X - cx_) / rr, (Y - cy_) / (rr * 0.22))
        ring = np.exp(-((e - 1) * rr / 1.6) ** 2) * (Y > horizon)
        img = img + col(255, 220, 180) * (0.18 * ring)[..., None]

    grain = rng.normal(0, 0.01, (H, W, 1)).astype(np.float32)
    return np.clip(img + grain, 0, 1)


# ---------------------------------------------------------------- icon

def draw_icon(size, flat):
    """The bucket icon on a size x size grid of 32 design units.

    flat: draw straight at the final size with no blending, so only the
    palette colours given appear (for the 16-colour icon).
    """
    k = size / 32 if flat else size * SS / 32
    dim = size if flat else size * SS
    im = Image.new("RGBA", (dim, dim), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    black, brown, yellow = VGA16[0], VGA16[6], VGA16[14]
    lgrey, dgrey, cyan, lcyan, white = VGA16[7], VGA16[8], VGA16[3], VGA16[11], VGA16[15]

    def P(*pts):
        return [(x * k, y * k) for x, y in pts]

    def c(rgb):
        return rgb + (255,)

    # wisps of steam rising from the water
    for x0, y0 in ((11.5, 2.0), (19.5, 0.5)):
        pts = [(x0 + 1.6 * math.sin(j * 0.8), y0 + j) for j in range(11)]
        d.line(P(*pts), fill=c(white), width=max(1, round(1.3 * k)), joint="curve")
    # handle
    d.arc(P((3, 7), (28, 26)), 180, 360, fill=c(dgrey), width=max(1, round(2 * k)))
    # body: tapered, outlined
    body = P((3.5, 16), (27.5, 16), (25, 30), (6, 30))
    d.polygon(body, fill=c(black))
    d.polygon(P((4.8, 17), (26.2, 17), (24, 29), (7, 29)), fill=c(brown))
    for f in (0.25, 0.5, 0.75):
        d.line(P((4.8 + 21.4 * f, 18), (7 + 17 * f, 29)), fill=c(black), width=max(1, round(0.8 * k)))
    d.line(P((6.5, 18.5), (8, 28)), fill=c(yellow), width=max(1, round(1 * k)))
    for y in (20, 26):
        d.line(P((4.5 + (y - 16) * 0.16, y), (26.5 - (y - 16) * 0.16, y)), fill=c(lgrey), width=max(1, round(1.4 * k)))
    # rim and water
    d.ellipse(P((3, 12), (28, 20)), fill=c(black))
    d.ellipse(P((4, 13), (27, 19)), fill=c(brown))
    d.ellipse(P((6, 14), (25, 18)), fill=c(cyan))
    d.ellipse(P((9, 14.5), (17, 16.5)), fill=c(lcyan))
    return im


def icon_files(out_dir):
    small = draw_icon(32, flat=True)
    arr = np.asarray(small)
    rgb = arr[..., :3].copy()
    rgb[arr[..., 3] < 128] = ICON_KEY
    save_bmp(os.path.join(out_dir, "kiuvola2004-32.bmp"), rgb)
    for size in (256, 48):
        big = draw_icon(size, flat=False).resize((size, size), Image.BOX)
        big.save(os.path.join(out_dir, f"kiuvola2004.png" if size == 256 else f"kiuvola2004-{size}.png"),
                 "PNG", optimize=False)


# ---------------------------------------------------------------- sounds

RATE = 22050
MAX_SECONDS = 1.95


def speak(text, tmp, speed=160, pitch=50, sox_effects=()):
    raw = os.path.join(tmp, "raw.wav")
    subprocess.run(["espeak-ng", "-v", "fi", "-s", str(speed), "-p", str(pitch),
                    "-w", raw, text], check=True)
    src = raw
    if sox_effects:
        src = os.path.join(tmp, "fx.wav")
        subprocess.run(["sox", "-D", "-V1", raw, "-r", str(RATE), "-b", "16", "-c", "1",
                        src, *sox_effects], check=True)
    with wave.open(src, "rb") as w:
        assert w.getframerate() == RATE and w.getsampwidth() == 2
        data = np.frombuffer(w.readframes(w.getnframes()), "<i2")
    return trim_silence(data.astype(np.float32) / 32768.0)


def trim_silence(x, floor=0.004):
    loud = np.nonzero(np.abs(x) > floor)[0]
    if loud.size == 0:
        return x
    return x[max(0, loud[0] - 200):loud[-1] + 400]


def lowpass(x, cutoff):
    """One-pole low pass; plenty for shaping noise."""
    a = math.exp(-2 * math.pi * cutoff / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc = (1 - a) * v + a * acc
        y[i] = acc
    return y


def splash(rng, seconds=0.8):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    burst = rng.normal(0, 1, n).astype(np.float32)
    env = (1 - np.exp(-t / 0.006)) * np.exp(-t / 0.16)
    body = lowpass(burst, 2400) * env * 2.2 + burst * env * 0.25
    # droplets: short rising blips falling back into the water
    for _ in range(18):
        start = rng.uniform(0.05, seconds - 0.12)
        dur = rng.uniform(0.015, 0.04)
        f0 = rng.uniform(700, 1600)
        i0, m = int(start * RATE), int(dur * RATE)
        tt = np.arange(m) / RATE
        blip = np.sin(2 * math.pi * (f0 * tt + f0 * 3 * tt * tt / dur)) * np.exp(-tt / (dur / 3))
        body[i0:i0 + m] += 0.25 * blip * math.exp(-start / 0.3)
    return body


def hiss(rng, seconds):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    white = rng.normal(0, 1, n).astype(np.float32)
    high = white - lowpass(white, 3000)
    env = smoothstep(0, 0.08, t) * np.exp(-np.maximum(t - 0.15, 0) / 0.35)
    return high * env


def tremolo(x, rate_hz, depth):
    t = np.arange(len(x)) / RATE
    return x * (1 - depth * (0.5 + 0.5 * np.sin(2 * math.pi * rate_hz * t)))


def finish_sound(x):
    limit = int(MAX_SECONDS * RATE)
    x = x[:limit].copy()
    fade = min(len(x), int(0.03 * RATE))
    x[-fade:] *= np.linspace(1, 0, fade)
    x[:64] *= np.linspace(0, 1, 64)
    x = x / max(1e-6, np.abs(x).max()) * 0.89
    return (x * 32767).round().astype("<i2")


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def sound_files(out_dir):
    rng = np.random.default_rng(1904)
    room = ("pad", "0", "0.35", "reverb", "40", "50", "40")  # a small wooden room
    with tempfile.TemporaryDirectory() as tmp:
        out = {}
        out["loppu_vesi"] = speak("Vesi loppui!", tmp, 150, 42, room)
        shiver = speak("Tännehän jäätyy!", tmp, 165, 58, room)
        out["tannehan_jaatuu"] = tremolo(shiver, 11.0, 0.55)
        shout = speak("Uimaan!", tmp, 165, 70, room)
        gap = np.zeros(int(0.08 * RATE), np.float32)
        sp = splash(rng)
        out["uimaan"] = np.concatenate([shout * 0.9, gap, sp / np.abs(sp).max() * 0.8])
        hot = speak("Liian kuuma!", tmp, 170, 55, room)
        h = hiss(rng, 0.9)
        # the stones hiss as the words die away
        start = max(0, len(hot) - int(0.45 * RATE))
        mixed = np.zeros(max(len(hot), start + len(h)), np.float32)
        mixed[:len(hot)] += hot
        mixed[start:start + len(h)] += 0.3 * h / np.abs(h).max()
        out["liian_kuuma"] = mixed
        for name, x in out.items():
            write_wav(os.path.join(out_dir, name + ".WAV"), finish_sound(x))


# ---------------------------------------------------------------- main

def picture_files(out_dir):
    pic, mask = draw_gauge()
    save_bmp(os.path.join(out_dir, "mittarik.bmp"), pic)
    save_bmp(os.path.join(out_dir, "mittarim.bmp"), mask)
    for name, arr in draw_buckets().items():
        save_bmp(os.path.join(out_dir, name + ".bmp"), arr)
    pic, mask = draw_whisk()
    save_bmp(os.path.join(out_dir, "vihta.bmp"), pic)
    save_bmp(os.path.join(out_dir, "vihtam.bmp"), mask)
    save_jpeg(os.path.join(out_dir, "sauna.jpg"), draw_sauna(steam=False))
    save_jpeg(os.path.join(out_dir, "saunah.jpg"), draw_sauna(steam=True))
    save_jpeg(os.path.join(out_dir, "pulahdus.jpg"), draw_lake())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.normpath(os.path.join(here, "..", "..", "assets"))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", default=default, help="assets folder to write")
    args = ap.parse_args()
    dirs = {k: os.path.join(args.out, k) for k in ("pics", "sounds", "icon")}
    for p in dirs.values():
        os.makedirs(p, exist_ok=True)
    picture_files(dirs["pics"])
    sound_files(dirs["sounds"])
    icon_files(dirs["icon"])


if __name__ == "__main__":
    main()
