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


# ---------------------------------------------------------------- figures
#
# People (and the hand on the whisk) are modelled in 3-D as smooth unions of
# round cones, ellipsoids and boxes (signed distance fields, lengths in metres,
# y up, z towards the viewer), sphere-traced with an orthographic camera that
# looks down -z, and shaded by the picture that uses them.

def v3(x, y, z):
    return np.array((x, y, z), np.float64)


def unit(v):
    v = np.asarray(v, np.float64)
    return v / np.linalg.norm(v)


def length(q):
    """Lengths of the rows of q."""
    return np.sqrt(np.einsum("ij,ij->i", q, q))


def rows_unit(v):
    return v / np.maximum(np.linalg.norm(v, axis=1, keepdims=True), 1e-12)


def frame(forward, up):
    """Rotation whose columns are right, up and forward, from rough forward and up."""
    f = unit(forward)
    r = unit(np.cross(up, f))
    u = np.cross(f, r)
    return np.stack([r, u, f], axis=1)


def rot_x(deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return np.array(((1, 0, 0), (0, c, -s), (0, s, c)))


def rot_y(deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return np.array(((c, 0, s), (0, 1, 0), (-s, 0, c)))


def sd_cone(p, a, b, r1, r2):
    """Distance to a round cone: spheres of radius r1 at a and r2 at b, joined."""
    ba = b - a
    l2 = float(ba @ ba)
    rr = r1 - r2
    a2 = l2 - rr * rr
    il2 = 1.0 / l2
    pa = p - a
    y = pa @ ba
    z = y - l2
    q = pa * l2 - y[:, None] * ba
    x2 = (q * q).sum(axis=1)
    y2 = y * y * l2
    z2 = z * z * l2
    k = math.copysign(1.0, rr) * rr * rr * x2 if rr else np.zeros_like(x2)
    d_b = np.sqrt(x2 + z2) * il2 - r2
    d_a = np.sqrt(x2 + y2) * il2 - r1
    d_m = (np.sqrt(np.maximum(x2 * a2 * il2, 0)) + y * rr) * il2 - r1
    return np.where(np.sign(z) * a2 * z2 > k, d_b,
                    np.where(np.sign(y) * a2 * y2 < k, d_a, d_m))


def sd_ellipsoid(p, c, radii, rot=None):
    """Approximate distance to an ellipsoid whose axes are rot's columns."""
    q = p - c
    if rot is not None:
        q = q @ rot
    radii = np.asarray(radii, np.float64)
    k0 = length(q / radii)
    k1 = length(q / (radii * radii))
    return k0 * (k0 - 1) / np.maximum(k1, 1e-9)


def sd_box(p, c, half, rot=None, r=0.0):
    """Distance to a box of half-sizes half along rot's columns, its edges rounded by r."""
    q = p - c if rot is None else (p - c) @ rot
    q = np.abs(q) - (np.asarray(half, np.float64) - r)
    return length(np.maximum(q, 0)) + np.minimum(q.max(axis=1), 0) - r


def smin(a, b, k):
    h = np.maximum(k - np.abs(a - b), 0) / k
    return np.minimum(a, b) - h * h * k * 0.25


def smax(a, b, k):
    return -smin(-a, -b, k)


class Shape:
    """A field built from parts, each (material, blend radius k, distance function,
    bound): a material's parts are smooth-unioned in order, carves are smoothly
    subtracted from their material, and the materials meet in a hard union."""

    # Beyond this from a part's bounding sphere its exact distance is skipped. Twice the
    # largest blend radius, so that the switch cannot reach the surface through a blend.
    NEAR = 0.2

    def __init__(self):
        self.parts = []
        self.carves = []

    def add(self, material, fn, k=0.0, bound=None):
        """bound: (centre, radius) of a sphere holding the part; points well away from
        it take the sphere's distance, a lower bound, so tracing stays safe."""
        self.parts.append((material, k, fn, bound))

    def carve(self, material, fn, k=0.0, bound=None):
        self.carves.append((material, k, fn, bound))

    def _eval(self, fn, bound, p):
        if bound is None:
            return fn(p)
        c, r = bound
        d = length(p - c) - r
        near = np.nonzero(d < self.NEAR)[0]
        if near.size:
            d[near] = fn(p[near])
        return d

    def fields(self, p):
        out = {}
        for m, k, fn, bound in self.parts:
            d = self._eval(fn, bound, p)
            if m not in out:
                out[m] = d
            else:
                out[m] = smin(out[m], d, k) if k > 0 else np.minimum(out[m], d)
        for m, k, fn, bound in self.carves:
            c = self._eval(fn, bound, p)
            out[m] = smax(out[m], -c, k) if k > 0 else np.maximum(out[m], -c)
        return out

    def __call__(self, p):
        return np.minimum.reduce(list(self.fields(p).values()))


class Noise3:
    """Smooth 3-D value noise from a fixed random lattice."""

    def __init__(self, rng, size=32):
        self.size = size
        self.grid = rng.random((size, size, size))

    def __call__(self, p, freq):
        q = p * freq
        i = np.floor(q).astype(int)
        f = q - i
        f = f * f * (3 - 2 * f)
        n = self.size
        out = 0.0
        for dx in (0, 1):
            for dy in (0, 1):
                for dz in (0, 1):
                    w = ((f[:, 0] if dx else 1 - f[:, 0]) * (f[:, 1] if dy else 1 - f[:, 1])
                         * (f[:, 2] if dz else 1 - f[:, 2]))
                    out = out + w * self.grid[(i[:, 0] + dx) % n, (i[:, 1] + dy) % n,
                                              (i[:, 2] + dz) % n]
        return out


def trace(shape, ox, oy, z0, z1, steps=120, eps=2e-4):
    """Sphere-traces rays from (ox, oy, z0) along -z; returns hit flags and z."""
    t = np.zeros(ox.size)
    hit = np.zeros(ox.size, bool)
    alive = np.arange(ox.size)
    for _ in range(steps):
        p = np.stack([ox[alive], oy[alive], z0 - t[alive]], axis=1)
        d = shape(p)
        t[alive] += d * 0.9
        near = d < eps
        hit[alive[near]] = True
        alive = alive[~near & (z0 - t[alive] > z1)]
        if alive.size == 0:
            break
    # rays still creeping along a surface when the steps run out have all but met it
    hit[alive] = True
    return hit, z0 - t


def normals(shape, p, h=1e-4):
    k = np.array(((1, -1, -1), (-1, -1, 1), (-1, 1, -1), (1, 1, 1)), np.float64)
    n = sum(kk[None, :] * shape(p + kk * h)[:, None] for kk in k)
    return rows_unit(n)


def soft_shadow(shape, p, light_dir, t0=0.01, t1=1.2, k=10.0, steps=40):
    """How much of a light in direction light_dir (one, or one a point) reaches p."""
    light_dir = np.broadcast_to(light_dir, p.shape)
    res = np.ones(len(p))
    t = np.full(len(p), t0)
    alive = np.arange(len(p))
    for _ in range(steps):
        q = p[alive] + light_dir[alive] * t[alive, None]
        d = shape(q)
        res[alive] = np.minimum(res[alive], k * d / t[alive])
        t[alive] += np.clip(d, 0.005, 0.1)
        alive = alive[(res[alive] > 0.001) & (t[alive] < t1)]
        if alive.size == 0:
            break
    return np.clip(res, 0, 1)


def occlusion(shape, p, n):
    ao = np.zeros(len(p))
    for i, hh in enumerate((0.01, 0.025, 0.05, 0.09)):
        ao += (hh - shape(p + n * hh)) * (0.75 ** i) / hh
    return np.clip(1 - 0.35 * ao, 0, 1)


def wrap_light(n, l, w):
    """Diffuse light wrapped w past the terminator, as skin lets it."""
    return np.clip(((n * l).sum(axis=1) + w) / (1 + w), 0, 1)


def body_shape(j, tex=None):
    """A bather in swimming trunks from joint positions j (metres); tex, a
    Noise3, roughens the hair. The bather's left is +x when facing +z."""
    s = Shape()
    up = unit(j["neck"] - j["pelvis"])
    R = frame(j["fwd"], up)
    fwd, right = R[:, 2], R[:, 0]

    def ell(c, radii, k, rot=R, m="skin"):
        s.add(m, lambda p: sd_ellipsoid(p, c, radii, rot), k, (c, max(radii)))

    def cone(a, b, r1, r2, k, m="skin"):
        s.add(m, lambda p: sd_cone(p, a, b, r1, r2), k,
              ((a + b) / 2, np.linalg.norm(b - a) / 2 + max(r1, r2)))

    # trunk: pelvis, a soft belly, ribcage, pectorals, the slope of the shoulders
    ell(j["pelvis"], (0.165, 0.11, 0.115), 0)
    ell(j["waist"] + fwd * 0.012, (0.145, 0.13, 0.118), 0.08)
    ell(j["chest"], (0.165, 0.15, 0.105), 0.08)
    for side, sd in ((1, "r"), (-1, "l")):
        ell(j["chest"] + fwd * 0.045 - right * side * 0.075 + up * 0.03, (0.07, 0.055, 0.05), 0.04)
        cone(j["neck"] - fwd * 0.01 - up * 0.02, j["shoulder_" + sd], 0.05, 0.036, 0.07)
    cone(j["neck"] - up * 0.04, j["head"] - unit(j["head_up"]) * 0.05, 0.052, 0.05, 0.04)
    for sd in ("l", "r"):
        sh, el, wr, ha = j["shoulder_" + sd], j["elbow_" + sd], j["wrist_" + sd], j["hand_" + sd]
        ell(sh - up * 0.02 + (sh - j["neck"]) * 0.06, (0.052, 0.064, 0.05), 0.07, rot=None)
        cone(sh, el, 0.046, 0.037, 0.03)
        cone(el, wr, 0.04, 0.027, 0.02)
        # the hand: a palm, the fingers held together, and a thumb
        palm_n = unit(j["palm_" + sd])
        along = unit(ha - wr)
        hr = frame(palm_n, along)
        ell(wr + (ha - wr) * 0.5, (0.042, 0.052, 0.018), 0.02, rot=hr)
        cone(ha, ha + along * 0.05 + palm_n * 0.02, 0.021, 0.015, 0.015)
        out = -1 if sd == "r" else 1
        thumb0 = wr + along * 0.02 + hr[:, 0] * out * 0.03
        thumb1 = thumb0 + along * 0.05 + hr[:, 0] * out * 0.012 + palm_n * 0.025
        cone(thumb0, thumb1, 0.014, 0.011, 0.012)

        hp, kn, an, to = j["hip_" + sd], j["knee_" + sd], j["ankle_" + sd], j["toe_" + sd]
        cone(hp, kn, 0.088, 0.056, 0.06)
        ell(kn, (0.052, 0.05, 0.05), 0.03, rot=None)
        cone(kn, an, 0.054, 0.033, 0.03)
        shin = unit(an - kn)
        shin_front = unit(np.cross(np.cross(shin, fwd), shin))
        ell(kn + (an - kn) * 0.3 - shin_front * 0.022, (0.056, 0.11, 0.052), 0.04,
            rot=frame(shin_front, -shin))  # the calf
        foot = unit(to - an)
        cone(an - foot * 0.035, to, 0.034, 0.024, 0.03)

    # the head: skull, jaw, brow, nose, ears; eye sockets carved
    hu, hf = unit(j["head_up"]), unit(j["head_fwd"])
    H = frame(hf, hu)
    hrt = H[:, 0]
    hc = j["head"]
    hs = HEAD_SCALE

    def at(r, u, f):  # a point of the head, from its centre across, up and forwards
        return hc + (hrt * r + hu * u + hf * f) * hs

    def head_ell(c, radii, k, m="skin"):
        ell(c, tuple(v * hs for v in radii), k * hs, rot=H, m=m)

    head_ell(at(0, 0.02, 0), (0.078, 0.1, 0.096), 0.04)
    head_ell(at(0, -0.045, 0.025), (0.062, 0.058, 0.072), 0.04)         # jaw
    head_ell(at(0, 0.03, 0.07), (0.062, 0.018, 0.028), 0.02)            # brow
    cone(at(0, 0.012, 0.085), at(0, -0.028, 0.11), 0.009 * hs, 0.014 * hs, 0.012 * hs)  # nose
    for side in (-1, 1):
        head_ell(at(side * 0.075, 0, -0.005), (0.013, 0.031, 0.021), 0.01)  # ears
        eye = at(side * 0.031, 0.01, 0.094)
        s.carve("skin", lambda p, c=eye: length(p - c) - 0.016 * hs, 0.012 * hs, (eye, 0.016 * hs))
    # hair: a cap over the skull, cut back from the brow and lower at the temples
    hn = unit(hu - hf * 0.5)

    def hair(p):
        d = sd_ellipsoid(p, at(0, 0.03, -0.014), (0.083 * hs, 0.106 * hs, 0.106 * hs), H)
        if tex is not None:
            d = d - 0.004 * tex(p, 45.0)
        across = (p - hc) @ hrt / hs
        return smax(d, -((p - hc) @ hn / hs - 0.03 + 5.0 * across * across), 0.012)
    s.add("hair", hair, 0, (hc, 0.13 * hs))
    for side in (-1, 1):  # sideburns
        head_ell(at(side * 0.07, 0.01, 0.02), (0.012, 0.035, 0.018), 0, m="hair")

    # swimming trunks, low on the hips and half way down the thighs
    legs = [(j["hip_" + sd], j["knee_" + sd]) for sd in ("l", "r")]

    def trunks(p):
        d = sd_ellipsoid(p, j["pelvis"], (0.176, 0.121, 0.126), R)
        for hp, kn in legs:
            leg = sd_cone(p, hp, kn, 0.1, 0.07)
            hem = (p - hp) @ unit(kn - hp) - 0.5 * np.linalg.norm(kn - hp)
            d = smin(d, smax(leg, hem, 0.006), 0.07)
        return smax(d, (p - j["pelvis"]) @ up - 0.055, 0.006)
    s.add("trunks", trunks, 0, (j["pelvis"], 0.4))
    return s


def render_figure(shape, box, origin, scale, shade, ss=3, z0=1.2, z1=-1.0):
    """Traces shape over the image box (x0, y0, x1, y1), with the shape's (0, 0, 0)
    at image point origin and scale pixels a metre; shade(points, normals, material
    names, shape) gives their colours. One ray a pixel, and ss x ss on the outline
    and where materials meet. Returns colour (h, w, 3) and coverage (h, w)."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0

    def cast(xi, yi):
        ox = (xi - origin[0]) / scale
        oy = (origin[1] - yi) / scale
        hit, z = trace(shape, ox, oy, z0, z1, eps=0.2 / scale)
        rgb = np.zeros((ox.size, 3))
        mat = np.full(ox.size, -1)
        idx = np.nonzero(hit)[0]
        if idx.size:
            p = np.stack([ox[idx], oy[idx], z[idx]], axis=1)
            n = normals(shape, p)
            fields = shape.fields(p)
            names = sorted(fields)
            m = np.argmin(np.stack([fields[k] for k in names]), axis=0)
            mat[idx] = m
            rgb[idx] = shade(p, n, np.array(names)[m], shape)
        return rgb, mat

    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    rgb, mat = cast((x0 + xs + 0.5).ravel(), (y0 + ys + 0.5).ravel())
    rgb, mat = rgb.reshape(h, w, 3), mat.reshape(h, w)
    cover = (mat >= 0).astype(np.float64)
    # pixels beside a change of material, or of nothing to something, are refined
    edge = np.zeros((h, w), bool)
    for dy, dx in ((0, 1), (1, 0), (1, 1), (1, -1)):
        a = (slice(dy, h), slice(max(dx, 0), w + min(dx, 0)))
        b = (slice(0, h - dy), slice(max(-dx, 0), w - max(dx, 0)))
        diff = mat[a] != mat[b]
        edge[a] |= diff
        edge[b] |= diff
    ey, ex = np.nonzero(edge)
    if ey.size:
        sub = (np.arange(ss) + 0.5) / ss
        sy, sx = np.meshgrid(sub, sub, indexing="ij")
        xi = (x0 + ex[:, None] + sx.ravel()[None, :]).ravel()
        yi = (y0 + ey[:, None] + sy.ravel()[None, :]).ravel()
        srgb, smat = cast(xi, yi)
        srgb = srgb.reshape(-1, ss * ss, 3)
        hitm = (smat.reshape(-1, ss * ss) >= 0).astype(np.float64)
        cover[ey, ex] = hitm.mean(axis=1)
        rgb[ey, ex] = (srgb * hitm[..., None]).sum(axis=1) / np.maximum(hitm.sum(axis=1), 1)[:, None]
    return rgb.astype(np.float32), cover.astype(np.float32)


# The figures are traced once and shared: both sauna pictures show the same bather.
_FIGURES = {}
HEAD_SCALE = 1.1  # a little larger than life, so that the head reads at the picture's size
# The bather's colours, in the sauna and in the lake, and the whisking hand's.
SKIN = (234, 186, 170)
HAIR = (128, 86, 48)
TRUNKS = (40, 58, 112)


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

# Seen from a little above, so that even a low puddle shows over the near rim.
BUCKET = dict(cx=48.0, y_top=36.0, a_top=34.0, b_top=18.5,
              y_bot=78.0, a_bot=29.0, rim=3.0)
# Where the water surface sits, as a fraction of the bucket's depth.
WATER_LEVELS = {"taynna": 0.05, "puolityhja": 0.25, "melkeintyhja": 0.48,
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


def bucket_canvases(size=96, ss=SS, levels=WATER_LEVELS, seed=96):
    """The bucket drawn size pixels square, ss times over, once for each water
    level: {name: RGBA canvas}, and the parts it is made of (masks and shading),
    all laid out in the sprite's 96-pixel units."""
    n = size * ss
    X, Y = grid(n, n, ss * size / 96.0)
    cells = size * ss / (96.0 * SS)  # noise feature sizes follow the drawing
    g = BUCKET
    cx = g["cx"]
    geo = bucket_geometry(X, Y)
    front, s, u = geo["front"], geo["s"], geo["u"]
    a_of, b_of, yc_of = geo["a_of"], geo["b_of"], geo["yc_of"]
    rng = np.random.default_rng(seed)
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
    grain = noise(rng, n, n, 40 * cells, 2 * cells)  # long vertical streaks
    fine = noise(rng, n, n, 10 * cells, 1 * cells)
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
    rim = (e_top <= 1) & (e_in > 1)
    paint(base, rim_col, rim.astype(np.float32))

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
    parts = dict(handle=handle, grip=grip, hshade=shade, front=front, hoop=hoop, glint=glint, s=s, u=u,
                 light=light, groove=groove, rim=rim, rim_light=0.5 - 0.5 * np.sin(rim_ang),
                 opening=opening, depth=depth, X=X, Y=Y)
    for name, level in levels.items():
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
            parts["water_" + name] = (water, sheen, ew)
        out[name] = canvas
    return out, parts


def draw_buckets():
    canvases, _ = bucket_canvases()
    out = {}
    for name, canvas in canvases.items():
        out[name], out["sankom"] = sprite_from(canvas)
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


# The whisk is held in the player's right hand and swung to the left: the fist
# at WHISK_FIST (sprite pixels), the handle pointing WHISK_AIM (degrees, y down),
# the leaves trailing as they sweep. Only the rows above 116 are ever on screen.
WHISK_FIST = (116.0, 97.0)
WHISK_AIM = -145.0
WHISK_SCALE = 410.0         # sprite pixels a metre for the hand
WHISK_ROLL = -60.0          # degrees the fist is rolled about the handle, fingers towards us
FLOOR_RGB = (26, 14, 7)     # the floor under the sprite, for its motion blur


def whisk_leaves(rng, tie):
    """Twigs fanned from the tie, and the leaves along them."""
    fx, fy = WHISK_FIST
    twigs, leaves = [], []
    for i in range(30):
        spread = (i / 29 - 0.5) * 2 + rng.normal(0, 0.05)
        ang = math.radians(WHISK_AIM + spread * 56)
        length = rng.uniform(52, 63) * (1 - 0.2 * spread * spread)
        tip = (tie[0] + math.cos(ang) * length, tie[1] + math.sin(ang) * length)
        # the air drags each twig back against the swing, more towards its tip
        drag = ang + math.pi / 2
        bow = length * rng.uniform(0.12, 0.2)
        mid = (tie[0] + math.cos(ang) * length * 0.55 + math.cos(drag) * bow,
               tie[1] + math.sin(ang) * length * 0.55 + math.sin(drag) * bow)
        start = (tie[0] + rng.uniform(-2, 2), tie[1] + rng.uniform(-2, 2))
        twigs.append((start, mid, tip))

    def bez(tw, t):
        (x0, y0), (x1, y1), (x2, y2) = tw
        a, b, c = (1 - t) ** 2, 2 * (1 - t) * t, t * t
        return a * x0 + b * x1 + c * x2, a * y0 + b * y1 + c * y2

    for tw in twigs:
        for k in range(13):
            t = min(1.0, 0.2 + 0.8 * k / 12 + rng.uniform(-0.02, 0.02))
            x, y = bez(tw, t)
            x2, y2 = bez(tw, min(t + 0.02, 1.0))
            along = math.atan2(y2 - y, x2 - x)
            side = 1 if k % 2 else -1
            # leaves splay out from the twig and lean back with the drag
            ang = along + side * rng.uniform(0.6, 1.2) + 0.35
            if k == 12:
                ang = along + 0.3
            length = rng.uniform(8.5, 12.5) * (0.8 + 0.3 * t)
            leaves.append(dict(x=x, y=y, ang=ang, length=length,
                               width=length * rng.uniform(0.55, 0.68), depth=rng.uniform(0, 1),
                               flipped=bool(rng.random() < 0.28),  # the pale underside
                               tone=int(rng.integers(5))))
    # a few torn loose, flying off behind the sweep
    for _ in range(5):
        a = math.radians(WHISK_AIM + rng.uniform(30, 70))
        r = rng.uniform(76, 88)
        length = rng.uniform(7, 9.5)
        leaves.append(dict(x=fx + math.cos(a) * r, y=fy + math.sin(a) * r, ang=rng.uniform(0, 6.3),
                           length=length, width=length * 0.6, depth=1.0,
                           flipped=bool(rng.random() < 0.5), tone=int(rng.integers(5)), loose=True))
    return twigs, leaves, bez


def rotate_about(x, y, cx, cy, deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c


def whisk_hand():
    """The fist round the handle, the forearm and the handle itself, traced in 3-D:
    colour and coverage over the sprite at SS times its size, and where the
    twigs are tied on (metres from the fist, y up)."""
    a = unit(v3(math.cos(math.radians(WHISK_AIM)), -math.sin(math.radians(WHISK_AIM)), 0.2))
    arm = unit(v3(0.62, -0.72, 0.28))          # from the fist back to the elbow, towards us
    w = unit(arm - (arm @ a) * a)               # across the fist, towards the wrist
    b = np.cross(a, w)                          # out of the back of the hand
    if b[2] < 0:
        b = -b
    roll = math.radians(WHISK_ROLL)
    w, b = w * math.cos(roll) + b * math.sin(roll), b * math.cos(roll) - w * math.sin(roll)
    s = Shape()

    def cone(p0, p1, r0, r1, k, m="skin"):
        s.add(m, lambda p: sd_cone(p, p0, p1, r0, r1), k,
              ((p0 + p1) / 2, np.linalg.norm(p1 - p0) / 2 + max(r0, r1)))

    # the back of the hand, the palm behind the handle, four fingers curled round it
    back = np.stack([a, w, b], axis=1)
    s.add("skin", lambda p: sd_box(p, w * 0.03 + b * 0.011, (0.04, 0.034, 0.012), back, 0.011),
          0, (w * 0.03, 0.07))
    s.add("skin", lambda p: sd_ellipsoid(p, w * 0.026 - b * 0.012, (0.042, 0.03, 0.02), back),
          0.02, (w * 0.026, 0.05))
    for k in (-0.027, -0.009, 0.009, 0.027):
        knuckle = a * k - w * 0.002 + b * 0.016
        bend = a * k - w * 0.026 + b * 0.004
        tip = a * k - w * 0.024 - b * 0.02
        cone(knuckle, bend, 0.0112, 0.0102, 0.006)
        cone(bend, tip, 0.0102, 0.0092, 0.004)
    # the thumb over the index finger's side
    t0, t1, t2 = a * 0.034 + w * 0.036, a * 0.05 + w * 0.006 + b * 0.012, a * 0.042 - w * 0.016 + b * 0.016
    cone(t0, t1, 0.015, 0.012, 0.01)
    cone(t1, t2, 0.012, 0.0105, 0.004)
    elbow = w * 0.05 + arm * 0.36
    cone(w * 0.05 + b * 0.006, elbow, 0.027, 0.04, 0.02)
    cut, tie = -a * 0.075, a * 0.08
    cone(cut, tie, 0.0155, 0.0175, 0, m="wood")
    tex = Noise3(np.random.default_rng(1986))

    def shade(p, n, names, shape):
        skin, wood = names == "skin", names == "wood"
        alb = np.tile(col(*SKIN), (len(p), 1)) * (0.95 + 0.1 * tex(p, 60.0))[:, None]
        along = p @ a
        # the handle: peeled birch stems, twine tied round them above the fist, a cut end
        around = np.arctan2(p @ b, p @ w)
        bark = col(190, 150, 104) * (0.8 + 0.2 * np.sin(around * 9 + tex(p, 40.0) * 2))[:, None]
        twine = (along > 0.058) & (along < 0.08)
        bark = np.where(twine[:, None], col(214, 186, 128) * (0.8 + 0.2 * np.sin(along * 1400 + around))[:, None], bark)
        bark = np.where((along < -0.071)[:, None], col(222, 196, 150), bark)
        alb[wood] = bark[wood]
        key = unit(v3(-0.4, 0.6, 0.7))       # the lamp, up and to the left of the player
        sh = soft_shadow(shape, p + n * 0.002, key, t1=0.3, steps=24)
        diff = wrap_light(n, key[None, :], 0.3) * sh
        ao = occlusion(shape, p, n * 0.3)
        out = alb * (col(255, 214, 170) * (0.9 * diff)[:, None] + col(200, 140, 100) * (0.3 * ao)[:, None])
        hv = unit(key + v3(0, 0, 1))
        specular = np.clip(n @ hv, 0, 1) ** 30 * sh * skin * 0.35
        return out + col(255, 236, 200) * specular[:, None]

    n = 150 * SS
    origin = (WHISK_FIST[0] * SS, WHISK_FIST[1] * SS)
    colour, cover = render_figure(s, (0, 0, n, n), origin, WHISK_SCALE * SS, shade, ss=2)
    return colour, cover, tie


def draw_whisk():
    size = 150
    n = size * SS
    rng = np.random.default_rng(1985)
    canvas = np.zeros((n, n, 4), np.float32)
    fx, fy = WHISK_FIST
    hand, hand_cover, tie3 = whisk_hand()
    tie = (fx + tie3[0] * WHISK_SCALE, fy - tie3[1] * WHISK_SCALE)
    twigs, leaves, bez = whisk_leaves(rng, tie)
    greens = [(70, 120, 34), (92, 142, 44), (112, 160, 52), (58, 104, 30), (130, 172, 66)]
    floor = np.array(FLOOR_RGB, np.float32)

    def P(x, y):
        return (x * SS, y * SS)

    def leaf_colours(lf, dim, fade):
        g = np.array(greens[lf["tone"]], np.float32)
        if lf["flipped"]:
            g = g * 0.55 + np.array((170, 190, 150), np.float32) * 0.45
        f = dim * (0.85 + 0.3 * lf["depth"])
        cols = [g * f * 1.12, g * f * 0.8, g * f * 1.35]
        return [tuple(int(min(255, v)) for v in c * (1 - fade) + floor * fade) + (255,) for c in cols]

    def draw_leaf(d, lf, dim, fade, turn):
        x, y = rotate_about(lf["x"], lf["y"], fx, fy, turn)
        ang = lf["ang"] + math.radians(turn)
        light, dark, rib = leaf_colours(lf, dim, fade)
        d.polygon([P(*q) for q in leaf_polygon(x, y, ang, lf["length"], lf["width"], 1)], fill=light)
        d.polygon([P(*q) for q in leaf_polygon(x, y, ang, lf["length"], lf["width"], -1)], fill=dark)
        ex, ey = x + math.cos(ang) * lf["length"] * 0.8, y + math.sin(ang) * lf["length"] * 0.8
        d.line([P(x, y), P(ex, ey)], fill=rib, width=max(1, SS // 3))

    # the blur of the sweep: the fan where it just was, fading into the floor
    layer = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    outer = [lf for lf in leaves if math.hypot(lf["x"] - fx, lf["y"] - fy) > 50 and "loose" not in lf]
    for g, turn in enumerate((20, 16, 12, 8, 4)):
        for lf in outer[::2]:
            draw_leaf(d, lf, 0.9, 0.8 - g * 0.1, turn)
    merge_layer(canvas, layer)

    layer = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    leaves.sort(key=lambda lf: lf["depth"])
    half = len(leaves) // 2
    for lf in leaves[:half]:
        draw_leaf(d, lf, 0.72, 0.0, 0)
    for tw in twigs:
        d.line([P(*bez(tw, j / 16)) for j in range(17)], fill=(104, 58, 40, 255),
               width=round(1.1 * SS), joint="curve")
    for lf in leaves[half:]:
        draw_leaf(d, lf, 1.0, 0.0, 0)
    merge_layer(canvas, layer)

    # the hand and the handle over the twigs' roots
    paint(canvas, hand, hand_cover)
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


# The bather on the upper bench: the body's (0, 0, 0) is the back of the seat,
# at image point BATHER_AT, drawn at BATHER_SCALE pixels a metre (the benches'
# own scale), traced within BATHER_BOX. Clear of the floor band, where the
# gauge, bucket, whisk and readouts go.
BATHER_AT = (590, 262)
BATHER_SCALE = 240.0
BATHER_BOX = (470, 40, 715, 404)
LAMP_AT = v3(0.42, 0.56, 0.3)    # the wall lamp, in the bather's coordinates (a little in
                                 # front of the wall: the boards round it light him too)


def seated_joints():
    """Sitting upright, hands on the knees and feet on the lower bench, turned a
    little towards the stove and looking at it."""
    j = {"pelvis": v3(0, 0.11, 0.12), "waist": v3(0, 0.27, 0.10), "chest": v3(0, 0.43, 0.08),
         "neck": v3(0, 0.58, 0.09), "head": v3(-0.01, 0.70, 0.13),
         "head_up": v3(-0.1, 1, -0.02), "head_fwd": v3(-0.5, 0.02, 1), "fwd": v3(0, 0, 1)}
    for sd, s in (("l", 1), ("r", -1)):  # the bather's left is the picture's right
        j["shoulder_" + sd] = v3(0.195 * s, 0.515, 0.07)
        j["elbow_" + sd] = v3(0.225 * s, 0.32, 0.17)
        j["wrist_" + sd] = v3(0.175 * s, 0.16, 0.41)
        j["hand_" + sd] = v3(0.155 * s, 0.115, 0.48)
        j["palm_" + sd] = v3(0.2 * s, -1, -0.1)
        j["hip_" + sd] = v3(0.095 * s, 0.09, 0.12)
        j["knee_" + sd] = v3(0.135 * s, 0.07, 0.52)
        j["ankle_" + sd] = v3(0.16 * s, -0.395, 0.46)
        j["toe_" + sd] = v3(0.18 * s, -0.43, 0.64)
    j["ankle_r"], j["toe_r"] = v3(-0.17, -0.395, 0.52), v3(-0.2, -0.43, 0.70)
    turn = rot_x(11) @ rot_y(-18)  # the camera looks down a little on the benches
    return {k: turn @ v for k, v in j.items()}


def sauna_bather():
    """The seated bather's colour (before the room's light) and coverage over BATHER_BOX."""
    if "sauna" in _FIGURES:
        return _FIGURES["sauna"]
    j = seated_joints()
    tex = Noise3(np.random.default_rng(1931))
    shape = body_shape(j, tex)
    head = frame(j["head_fwd"], j["head_up"])

    def shade(p, n, names, shape):
        skin, hair, trunks = names == "skin", names == "hair", names == "trunks"
        alb = np.tile(col(*SKIN), (len(p), 1)) * (0.95 + 0.1 * tex(p, 9.0))[:, None]
        # the face: brows, closed lids and the line of the mouth
        a, b, c = ((p - j["head"]) @ head).T / HEAD_SCALE
        face = skin & (c > 0.04) & (a * a + b * b + c * c < 0.13 ** 2)
        ax = np.abs(a)
        brow = face & (np.abs(b - 0.033 + 10 * (ax - 0.03) ** 2) < 0.003) & (ax > 0.014) & (ax < 0.052)
        lid = face & (np.abs(b - 0.004 - 6 * (ax - 0.031) ** 2) < 0.0028) & (np.abs(ax - 0.031) < 0.017)
        lips = face & (np.abs(b + 0.062 - 6 * ax * ax) < 0.0028) & (ax < 0.022)
        alb[brow] = col(150, 100, 70)
        alb[lid] = col(120, 70, 60)
        alb[lips] = col(170, 90, 80)
        # hair combed back: streaks running from the brow to the crown
        streak = tex(np.stack([a * 160.0, b * 25.0, c * 25.0], axis=1), 1.0)
        alb[hair] = col(*HAIR) * (0.72 + 0.45 * streak[hair])[:, None]
        # navy trunks with a white stripe down each side
        side = np.abs((p - j["pelvis"]) @ unit(j["hip_l"] - j["hip_r"]))
        stripe = np.abs(side - 0.16) < 0.012
        alb[trunks] = np.where(stripe[:, None], col(236, 236, 240), col(*TRUNKS))[trunks]

        L = rows_unit(LAMP_AT - p)
        sh = soft_shadow(shape, p + n * 0.004, L, t1=0.9)
        lamp = wrap_light(n, L, 0.25) * sh
        fill = wrap_light(n, unit(v3(-0.3, 0.45, 0.85))[None, :], 0.3)
        ao = occlusion(shape, p, n)
        bounce = 0.7 + 0.3 * n[:, 1]
        light = (col(255, 222, 180) * (1.05 * lamp)[:, None]
                 + col(255, 206, 170) * (0.34 * fill * ao)[:, None]
                 + col(230, 170, 130) * (0.22 * bounce * ao)[:, None])
        # light that has passed through the skin reddens the edge of its shadows
        light = light + col(255, 90, 60) * (0.12 * lamp * (1 - lamp) * 4)[:, None] * skin[:, None]
        out = alb * light
        # sweat shines where the lamp catches the skin
        hv = rows_unit(L + v3(0, 0, 1)[None, :])
        specular = np.clip((n * hv).sum(axis=1), 0, 1) ** 30 * sh
        out += col(255, 236, 200) * (specular * np.where(skin, 0.5, np.where(hair, 0.2, 0.08)))[:, None]
        return out

    _FIGURES["sauna"] = render_figure(shape, BATHER_BOX, BATHER_AT, BATHER_SCALE, shade)
    return _FIGURES["sauna"]


def paint_seat_towel(img, X, Y, rng):
    """A striped towel spread on the upper bench under the bather, its end hanging over the edge."""
    x0, x1 = 514.0, 636.0
    wave = 2.5 * np.sin((X - x0) / 9.0) + 1.5 * np.sin((X - x0) / 4.1 + 1.0)
    bottom = 336 + wave + 0.04 * (X - x0)
    spread = 4 * smoothstep(300, 336, Y)  # the hanging end falls a little wider
    inside = (X >= x0 - spread) & (X < x1 + spread) & (Y >= 264) & (Y < bottom)
    terry = 0.9 + 0.1 * noise(rng, H, W, 1.5)
    cloth = col(238, 232, 220) * terry[..., None]
    folds = 0.88 + 0.12 * np.sin((X - x0) / 7.0 + 0.6 * np.sin(Y / 13.0)) * smoothstep(288, 310, Y)
    cloth = cloth * folds[..., None]
    up_from_hem = bottom - Y
    stripes = (np.abs(up_from_hem - 9) < 3) | (np.abs(up_from_hem - 16) < 1.3)
    cloth = np.where(stripes[..., None], col(52, 88, 160) * terry[..., None], cloth)
    # lit on the seat, in the bench's shade where it hangs, the fold catching the light
    cloth = cloth * np.where(Y < 287, 1.0, 0.78 - 0.1 * smoothstep(300, 336, Y))[..., None]
    edge = (Y >= 285) & (Y < 289)
    cloth = np.where(edge[..., None], cloth * 1.12, cloth)
    img = np.where(inside[..., None], cloth, img)
    shade = (X >= x0 - 6) & (X < x1 + 8) & (Y >= bottom) & (Y < bottom + 8)
    return np.where(shade[..., None], img * (0.6 + 0.4 * smoothstep(bottom, bottom + 8, Y))[..., None], img)


def paint_bather(img):
    """The bather onto the room, with a soft shadow on the benches and the wall behind."""
    colour, cover = sauna_bather()
    x0, y0, x1, y1 = BATHER_BOX
    pad = 40
    big = np.zeros((y1 - y0 + 2 * pad, x1 - x0 + 2 * pad), np.float32)
    big[pad:-pad, pad:-pad] = cover
    m = Image.fromarray(to_u8(big))
    near = np.asarray(m.filter(ImageFilter.GaussianBlur(5)), np.float32) / 255.0
    # the lamp is up to the right: the shadow falls to the left and a little down
    cast = np.asarray(m.transform(m.size, Image.AFFINE, (1, 0, 16, 0, 1, -6), Image.BILINEAR)
                      .filter(ImageFilter.GaussianBlur(12)), np.float32) / 255.0
    dark = np.clip(0.35 * near + 0.45 * cast, 0, 0.6)
    img[y0 - pad:y1 + pad, x0 - pad:x1 + pad] *= (1 - dark)[..., None]
    img[y0:y1, x0:x1] = mix(img[y0:y1, x0:x1], colour, cover)
    return img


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

    img = paint_seat_towel(img, X, Y, np.random.default_rng(1958))
    img = paint_bather(img)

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

    img, jetty = draw_jetty(img, rng, wob)
    img = draw_swimmer(img, X, Y, wob, 1 - jetty)

    grain = rng.normal(0, 0.01, (H, W, 1)).astype(np.float32)
    return np.clip(img + grain, 0, 1)


# The lake is seen through a pinhole camera CAM_H metres above the water with
# LAKE_F pixels of focal length, looking level at the horizon row. Positions on
# the lake are (x, depth) in metres, x to the right.
LAKE_F, CAM_H, HORIZON = 800.0, 3.0, 262
DECK_H = 0.5                       # the deck's height above the water
JETTY_END = (0.1, 12.0)            # the middle of the jetty's far end
JETTY_DIR = (0.3, 0.954)           # the jetty runs this way, away and to the right
JETTY_HALF = 1.2                   # half its width


def ground_point(X, Y, height):
    """Where the ray through image pixel (X, Y) meets the level plane at height."""
    z = LAKE_F * (CAM_H - height) / np.maximum(Y - HORIZON, 1e-3)
    return (X - W / 2) * z / LAKE_F, z


def project(x, height, z):
    return W / 2 + LAKE_F * x / z, HORIZON + LAKE_F * (CAM_H - height) / z


def draw_jetty(img, rng, wob, top=360, ss=3):
    """A plank jetty on posts running out into the lake, with its reflection,
    drawn ss x ss times over below row top and averaged. Returns the picture
    and the jetty's coverage."""
    h = H - top
    full = img
    img = np.repeat(np.repeat(img[top:], ss, 0), ss, 1)
    wob = np.repeat(np.repeat(wob[top:], ss, 0), ss, 1)
    X, Y = grid(h * ss, W * ss, ss)
    Y = Y + top

    def noise_ss(cy, cx):
        return noise(rng, h * ss, W * ss, cy * ss, cx * ss)
    ux, uz = JETTY_DIR
    ex, ez = JETTY_END
    below = Y > HORIZON + 1

    def local(x, z):
        # along the jetty from its far end (negative towards us), and across it (right positive)
        dx, dz = x - ex, z - ez
        return dx * ux + dz * uz, dx * uz - dz * ux

    # the deck: planks across the jetty with a gap between each
    gx, gz = ground_point(X, Y, DECK_H)
    along, across = local(gx, gz)
    deck = below & (along <= 0) & (np.abs(across) <= JETTY_HALF)
    plank = 0.16
    k = np.floor(along / plank)
    f = along / plank - k
    tone = 0.86 + 0.22 * np.mod(np.sin(k * 12.9898) * 43758.5453, 1.0)
    grain = 0.86 + 0.2 * noise_ss(1.5, 30)
    wood = col(176, 124, 84) * (tone * grain)[..., None]
    gap = f < 0.09 + 0.02 * smoothstep(430, 600, Y)
    wood = np.where(gap[..., None], col(52, 36, 30), wood)
    # the low sun warms the planks, more towards the far end and the right
    warm = smoothstep(-14, 0, along) * 0.5 + smoothstep(-1, 1.2, across) * 0.3
    wood = wood * (0.72 + 0.28 * smoothstep(-14, -2, along))[..., None]
    wood = wood + col(255, 150, 90) * (0.14 * warm)[..., None]
    # wet footprints of the run out to the end
    for step in range(7):
        fa = -0.5 - step * 0.72
        fc = 0.25 * (1 if step % 2 else -1) + 0.05 * step
        footprint = ((along - fa) / 0.13) ** 2 + ((across - fc) / 0.055) ** 2 < 1
        wood = np.where((deck & footprint)[..., None], wood * 0.62, wood)
    # a towel left on the boards, striped like the one on the sauna bench
    ta, tc = along + 5.6, across + 0.55
    towel = deck & (np.abs(ta) < 0.32) & (np.abs(tc) < 0.42 + 0.03 * np.sin(ta * 9))
    folds = 0.95 + 0.05 * np.sin(tc * 9 + np.sin(ta * 7) * 1.5)
    cloth = col(206, 196, 188) * (0.8 + 0.14 * smoothstep(-0.42, 0.3, tc))[..., None] * folds[..., None]
    stripe = (np.abs(np.abs(ta) - 0.24) < 0.035) | (np.abs(np.abs(ta) - 0.16) < 0.015)
    cloth = np.where(stripe[..., None], col(52, 88, 160), cloth)
    cloth = cloth + col(255, 150, 90) * (0.12 * warm)[..., None]
    wood = np.where(towel[..., None], cloth, wood)
    out = np.where(deck[..., None], wood, img)

    # the right-hand side, facing us: a beam under the deck, then posts down into the water
    ox, oz = ex + uz * JETTY_HALF, ez - ux * JETTY_HALF  # far right corner
    dxr = (X - W / 2) / LAKE_F
    nx, nz = uz, -ux  # the side's outward normal
    t = (nx * ox + nz * oz) / (nx * dxr + nz)  # depth where the ray meets the side's plane
    height = CAM_H - (Y - HORIZON) / LAKE_F * t
    s_along, _ = local(dxr * t, t)
    on_side = (s_along <= 0) & (height <= DECK_H) & ~deck & (t > 0)
    beam = on_side & (height >= DECK_H - 0.2)
    post = on_side & (height >= -0.2) & ((np.mod(s_along, 2.2) < 0.16) | (s_along > -0.16))
    side_col = col(96, 62, 42) * (0.8 + 0.2 * noise_ss(2, 30))[..., None]
    side_col = side_col + col(255, 150, 90) * (0.08 * smoothstep(-10, 0, s_along))[..., None]
    out = np.where(beam[..., None], side_col, out)
    out = np.where((post & ~beam)[..., None], side_col * 0.7, out)
    # under the deck, between the posts, the water lies in shadow
    under = on_side & ~beam & ~post & (height >= 0)
    out = np.where(under[..., None], out * 0.35 + col(10, 10, 20) * 0.3, out)
    # the edge of the deck catches the light
    lip = on_side & (height > DECK_H - 0.045)
    out = np.where(lip[..., None], side_col * 1.5, out)

    # a ladder down the side by the far end, its rails curving over onto the boards
    layer = Image.new("RGBA", (W * ss, h * ss), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    ladder = []
    for s_at in (-1.3, -0.75):
        # up out of the water, over in a half circle, down onto the boards
        path = [(0.0, 0.0), (0.0, DECK_H + 0.72)]
        path += [(0.17 * (1 - math.cos(a)), DECK_H + 0.72 + 0.17 * math.sin(a))
                 for a in np.linspace(0, math.pi, 9)[1:]]
        path.append((0.34, DECK_H))
        rail = []
        for inward, height in path:
            off = 0.06 - inward  # out from the side, negative over the boards
            rail.append((ox + ux * s_at + uz * off, oz + uz * s_at - ux * off, height))
        ladder.append(rail)
    for rail in ladder:
        seg = [project(x, y, z) for x, z, y in rail]
        d.line([(px * ss, (py - top) * ss) for px, py in seg], fill=(62, 62, 72, 255),
               width=round(2.2 * ss), joint="curve")
    for k in range(3):  # the rungs
        y_r = 0.08 + k * 0.2
        ends = [project(rail[0][0], y_r, rail[0][1]) for rail in ladder]
        d.line([(px * ss, (py - top) * ss) for px, py in ends], fill=(54, 54, 62, 255), width=ss * 2)
    rails = np.asarray(layer, np.float32) / 255.0
    out = mix(out, rails[..., :3] + col(255, 160, 100) * 0.12, rails[..., 3])

    # the reflection: each column of the side mirrored about where it meets the water
    waterline = HORIZON + LAKE_F * CAM_H / np.maximum(t, 1e-3)
    ry = np.clip(((2 * waterline - Y + wob * 0.15) - top) * ss, 0, h * ss - 1).astype(int)
    rx = np.clip((X + wob * 0.5) * ss, 0, W * ss - 1).astype(int)
    mirror = (beam | post | (rails[..., 3] > 0.5))[ry, rx] & (Y > waterline) & ~deck & ~on_side
    dark = out * 0.55 + col(20, 18, 26) * 0.45
    out = np.where(mirror[..., None], mix(out, dark, 0.8), out)

    result = full.copy()
    result[top:] = out.reshape(h, ss, W, ss, 3).mean(axis=(1, 3))
    solid = np.zeros((H, W), np.float32)
    solid[top:] = (deck | on_side).reshape(h, ss, W, ss).mean(axis=(1, 3))
    return result, solid


# The bather in mid-jump off the end of the jetty: the point of water under
# them, their heading, how high their toes are, and the way to the sun.
SWIM_AT = (2.0, 12.4)
SWIM_HEADING = (0.62, 0.78)   # off the end's right-hand corner, towards the sun
SWIM_TOES = 0.32              # metres above the water
SUN_DIR = (0.2, 0.08, -1.0)   # behind the jumper


def jump_joints():
    """Arms thrown up, one knee driven forward, the other leg trailing: the moment
    after leaving the boards, in the body's own frame (metres, pelvis at 0)."""
    j = {"pelvis": v3(0, 0, 0), "waist": v3(0, 0.16, 0.015), "chest": v3(0, 0.32, 0.03),
         "neck": v3(0, 0.47, 0.04), "head": v3(0, 0.6, 0.06),
         "head_up": v3(0, 1, -0.25), "head_fwd": v3(0, 0.25, 1), "fwd": v3(0, 0, 1)}
    for sd, s in (("l", 1), ("r", -1)):
        j["shoulder_" + sd] = v3(0.19 * s, 0.43, 0.03)
        j["elbow_" + sd] = v3(0.32 * s, 0.64, 0.08)
        j["wrist_" + sd] = v3(0.41 * s, 0.86, 0.1)
        j["hand_" + sd] = v3(0.44 * s, 0.95, 0.1)
        j["palm_" + sd] = v3(0.3 * s, 0, 1)
        j["hip_" + sd] = v3(0.095 * s, -0.03, 0)
    j["knee_r"], j["ankle_r"], j["toe_r"] = v3(-0.12, 0.1, 0.38), v3(-0.13, -0.3, 0.46), v3(-0.13, -0.4, 0.56)
    j["knee_l"], j["ankle_l"], j["toe_l"] = v3(0.12, -0.43, -0.06), v3(0.13, -0.76, -0.3), v3(0.13, -0.88, -0.36)
    return j


def swimmer_world(mirror):
    """The jumper's joints about the water point under them in the camera's frame
    (x right, y up, z towards us, tilted with the view), or those of their
    reflection: the body mirrored in the water, as the camera sees it."""
    j = jump_joints()
    lean = rot_x(10)
    face = rot_y(math.degrees(math.atan2(SWIM_HEADING[0], -SWIM_HEADING[1])))
    lift = SWIM_TOES - min((lean @ v)[1] for k, v in j.items() if k.startswith(("toe", "ankle")))
    pitch = rot_x(math.degrees(math.atan2(CAM_H, SWIM_AT[1])))
    flip = v3(1, -1, 1) if mirror else v3(1, 1, 1)
    out = {}
    for k, v in j.items():
        w = face @ (lean @ v)
        if not (k in ("head_up", "head_fwd", "fwd") or k.startswith("palm")):
            w = w + v3(0, lift, 0)
        out[k] = pitch @ (w * flip)
    return out


def swimmer_layers():
    """The jumper and their reflection: (box, colour, coverage) for each."""
    if "swim" in _FIGURES:
        return _FIGURES["swim"]
    tex = Noise3(np.random.default_rng(1931))
    sun = unit(v3(*SUN_DIR))
    sx, sy = project(SWIM_AT[0], 0.0, SWIM_AT[1])
    scale = LAKE_F / SWIM_AT[1]

    def shade(p, n, names, shape):
        alb = np.tile(col(*SKIN), (len(p), 1))
        alb[names == "hair"] = col(*HAIR)
        alb[names == "trunks"] = col(*TRUNKS)
        # backlit: the evening sky from above, the lake from below, the sun round the edges
        sky = col(130, 120, 170) * (0.42 * (0.55 + 0.45 * n[:, 1]))[:, None]
        lake = col(210, 150, 150) * (0.14 * (0.5 - 0.5 * n[:, 1]))[:, None]
        facing = (n * sun).sum(axis=1)
        rim = smoothstep(-0.12, 0.3, facing) * (0.35 + 0.65 * smoothstep(0.2, 0.75, 1 - np.abs(n[:, 2])))
        glow = col(255, 180, 116) * (2.4 * rim)[:, None]
        return alb * (sky + lake + glow)

    out = []
    for mirror in (False, True):
        shape = body_shape(swimmer_world(mirror), tex)
        y0, y1 = (sy - 150, sy + 2) if not mirror else (sy - 2, sy + 150)
        box = (int(sx - 70), max(0, int(y0)), int(sx + 70), min(H, int(y1)))
        colour, cover = render_figure(shape, box, (sx, sy), scale, shade)
        out.append((box, colour, cover))
    _FIGURES["swim"] = out
    return out


def draw_swimmer(img, X, Y, wob, open_water):
    """The jumper over the water, their rippled reflection, and rings where they will land."""
    (box, colour, cover), (rbox, rcolour, rcover) = swimmer_layers()
    sx, sy = project(SWIM_AT[0], 0.0, SWIM_AT[1])
    # rings on the water round the spot they will land on
    gx, gz = ground_point(X, Y, 0.0)
    r = np.hypot(gx - SWIM_AT[0], gz - SWIM_AT[1])
    water = (Y > sy - 30) * open_water
    ang = np.arctan2(gz - SWIM_AT[1], gx - SWIM_AT[0])
    uneven = 0.6 + 0.4 * np.sin(ang * 3 + 1.3) * np.sin(ang * 7 + 0.4)
    for radius, strength in ((0.5, 0.22), (1.05, 0.15), (1.6, 0.08)):
        crest = np.exp(-((r - radius) / 0.045) ** 2) * uneven
        trough = np.exp(-((r - radius + 0.09) / 0.05) ** 2) * uneven
        img = img + (col(255, 214, 170) * (strength * crest * water)[..., None]
                     - col(90, 80, 110) * (0.7 * strength * trough * water)[..., None])
    # the reflection, broken by the ripples: each row shifted a little sideways
    x0, y0, x1, y1 = rbox
    refl = np.zeros((H, W, 3), np.float32)
    rcov = np.zeros((H, W), np.float32)
    refl[y0:y1, x0:x1] = rcolour
    rcov[y0:y1, x0:x1] = rcover
    rows, cols = np.mgrid[0:H, 0:W]
    dist = np.clip((Y - sy) / 120, 0, 1)
    shift = np.clip(cols + np.round(wob * (0.1 + 0.3 * dist)).astype(int), 0, W - 1)
    refl, rcov = refl[rows, shift], rcov[rows, shift]
    img = mix(img, refl * 0.8 + img * 0.2, rcov * 0.72 * open_water)
    # the jumper, the low sun glowing round their edges
    x0, y0, x1, y1 = box
    halo = np.asarray(Image.fromarray(to_u8(cover)).filter(ImageFilter.GaussianBlur(2.5)),
                      np.float32) / 255.0
    img[y0:y1, x0:x1] += col(255, 196, 140) * (0.22 * np.clip(halo - cover, 0, 1))[..., None]
    img[y0:y1, x0:x1] = mix(img[y0:y1, x0:x1], colour, cover)
    # drops shed on the way, catching the sun
    drops = np.random.default_rng(77)
    for _ in range(18):
        t = drops.uniform(0, 1)
        dx = -10 - 34 * t + drops.normal(0, 5)
        dy = -70 + 40 * t + drops.normal(0, 9)
        size = drops.uniform(0.7, 1.5)
        px, py = sx + dx, sy - SWIM_TOES * LAKE_F / SWIM_AT[1] + dy
        dot = np.exp(-(((X - px) ** 2 + (Y - py) ** 2) / (size * size)))
        img = img + col(255, 226, 180) * (0.75 * dot)[..., None]
    return img


# ---------------------------------------------------------------- icon
#
# The icon is the game's full bucket. The large ones are the sprite drawn
# again at their size with a dark edge, so that it stands out on light and dark
# panels alike; the 32-pixel one is laid out pixel by pixel from the same parts
# in the 16 colours of the old icon format.

ICON_OUTLINE = (44, 26, 16)


def icon_rgba(size):
    """The bucket as a size x size RGBA image with a soft dark edge."""
    ss = SS if size > 64 else 8
    canvases, _ = bucket_canvases(size, ss, {"taynna": WATER_LEVELS["taynna"]})
    canvas = canvases["taynna"]
    alpha = canvas[..., 3]
    # the edge: the drawing's own outline grown by about a 40th of the icon
    grow = max(1.0, size / 40.0) * ss
    spread = np.asarray(Image.fromarray(to_u8(alpha)).filter(ImageFilter.GaussianBlur(grow * 0.6)),
                        np.float32) / 255.0
    edge = smoothstep(0.02, 0.12, spread)
    under = np.zeros_like(canvas)
    paint(under, col(*ICON_OUTLINE), edge)
    paint(under, canvas[..., :3], alpha)
    rgb, a = downsample(under, ss)
    return Image.fromarray(np.dstack([to_u8(rgb), to_u8(a)]), "RGBA")


def icon_16_colours():
    """The bucket in 32 x 32 pixels of the 16-colour palette, magenta around it."""
    size, ss = 32, 8
    canvases, parts = bucket_canvases(size, ss, {"taynna": WATER_LEVELS["taynna"]})
    water, sheen, ew = parts["water_taynna"]
    black, blue, brown, lgrey = VGA16[0], VGA16[1], VGA16[6], VGA16[7]
    dgrey, cyan, lcyan, yellow = VGA16[8], VGA16[3], VGA16[11], VGA16[14]
    # the colour each sub-sample would take, then the most common one in each pixel
    choices = [ICON_KEY, black, blue, brown, lgrey, dgrey, cyan, lcyan, yellow]
    label = np.zeros(parts["X"].shape, int)

    def put(mask, colour):
        label[mask] = choices.index(colour)

    handle, grip, front, s, u = parts["handle"], parts["grip"], parts["front"], parts["s"], parts["u"]
    put(handle & ~grip, lgrey)
    put(handle & grip, brown)
    put(front, brown)
    put(front & (np.abs(u + 0.62) < 0.17), yellow)      # where the staves catch the light
    put(front & (u > 1.05), black)                       # and where they turn away
    hoops = front & (((s > 0.1) & (s < 0.24)) | ((s > 0.77) & (s < 0.91)))
    put(hoops, dgrey)
    put(hoops & (np.abs(u + 0.62) < 0.3), lgrey)
    put(parts["rim"], brown)
    put(parts["rim"] & (parts["rim_light"] > 0.7), yellow)
    put(parts["opening"], brown)
    put(water, cyan)
    put(water & (sheen > 0.3), lcyan)
    # thin parts win their pixel with less than half of it: the handle and the hoops
    weight = np.ones(len(choices))
    weight[choices.index(lgrey)] = 3.0
    weight[choices.index(dgrey)] = 2.0
    counts = np.stack([(label == i).reshape(size, ss, size, ss).sum(axis=(1, 3)) * weight[i]
                       for i in range(len(choices))])
    pick = np.argmax(counts, axis=0)
    rgb = np.array(choices, np.uint8)[pick]
    # a black line round the whole bucket keeps it crisp at this size
    inside = pick != 0
    ring = np.zeros_like(inside)
    for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        ring |= np.roll(np.roll(inside, dy, 0), dx, 1)
    rgb[ring & ~inside] = black
    return rgb


def icon_files(out_dir):
    save_bmp(os.path.join(out_dir, "kiuvola2004-32.bmp"), icon_16_colours())
    icon_rgba(256).save(os.path.join(out_dir, "kiuvola2004.png"), "PNG", optimize=False)
    icon_rgba(48).save(os.path.join(out_dir, "kiuvola2004-48.png"), "PNG", optimize=False)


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
