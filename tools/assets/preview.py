#!/usr/bin/python3
"""Renders the assets as PNGs for looking at: each sprite as the game draws it, the
three backgrounds, the icon at its three sizes, a contact sheet and in-game mock-ups.

    preview.py [--assets DIR] [--out DIR] [--before DIR]

writes into --out (default /tmp/kiuvola_preview):
  sheet.png              every sprite at 2x, the icons, the backgrounds
  sprite_<name>.png      each sprite blitted on the floor it lands on, 1x and 3x
  background_<name>.png  each background as the player sees it (796 x 596)
  icon_<size>.png        each icon on a light and a dark panel, 1x and enlarged
  mock_<T>.png           the sauna at T = 60, 90, 110; mock_steam.png, mock_whisk.png
  mock_buckets.png       the four bucket levels in the game's place, 1x and 3x
With --before DIR (another assets folder, say the last commit's), also
compare_<name>.png: the same picture before and after, side by side.
"""
import argparse
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate import ICON_KEY, PIVOT, needle_dir  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
NEEDLE_START = 1.08  # the game starts the needle a hair left of the pivot
VISIBLE = (796, 596)  # what the player sees of the 800 x 600 pictures
# sprite picture -> (mask, where the game draws it, rows of it on screen)
SPRITES = {
    "mittarik.bmp": ("mittarim.bmp", (3, 485), 111),
    "taynna.bmp": ("sankom.bmp", (200, 500), 96),
    "puolityhja.bmp": ("sankom.bmp", (200, 500), 96),
    "melkeintyhja.bmp": ("sankom.bmp", (200, 500), 96),
    "tyhja.bmp": ("sankom.bmp", (200, 500), 96),
    "vihta.bmp": ("vihtam.bmp", (480, 480), 116),
}
BACKGROUNDS = ["sauna.jpg", "saunah.jpg", "pulahdus.jpg"]
ICONS = [("kiuvola2004-32.bmp", 32), ("kiuvola2004-48.png", 48), ("kiuvola2004.png", 256)]


class Assets:
    def __init__(self, root):
        self.pics = os.path.join(root, "pics")
        self.icons = os.path.join(root, "icon")

    def load(self, name):
        return np.asarray(Image.open(os.path.join(self.pics, name)).convert("RGB"))

    def icon(self, name):
        im = Image.open(os.path.join(self.icons, name)).convert("RGBA")
        if name.endswith(".bmp"):  # the window icon's magenta is see-through
            a = np.asarray(im).copy()
            a[(a[..., :3] == ICON_KEY).all(axis=2), 3] = 0
            im = Image.fromarray(a, "RGBA")
        return im


def blit(dest, pic, mask, x, y, rows=None):
    """The game's sprite drawing: (dest AND mask) XOR picture."""
    h, w = pic.shape[:2]
    rows = h if rows is None else rows
    region = dest[y:y + rows, x:x + w]
    region[:] = (region & mask[:rows, :region.shape[1]]) ^ pic[:rows, :region.shape[1]]


def mock(assets, temp, bucket="taynna.bmp", background="sauna.jpg", whisk=True):
    back = assets.load(background).copy()
    for name in ("mittarik.bmp", bucket) + (("vihta.bmp",) if whisk else ()):
        mask, (x, y), rows = SPRITES[name]
        blit(back, assets.load(name), assets.load(mask), x, y, rows)
    im = Image.fromarray(back)
    d = ImageDraw.Draw(im)
    dx, dy = needle_dir(temp)
    x0, y0 = 3 + PIVOT[0] - NEEDLE_START, 485 + PIVOT[1]
    d.line([(x0, y0), (3 + PIVOT[0] + 25 * dx, 485 + PIVOT[1] + 25 * dy)], fill=(0, 0, 0), width=3)
    f = ImageFont.truetype(BOLD, 13)
    d.text((108, 544), f"Lämpö {temp}", font=f, fill=(255, 255, 255))
    d.text((322, 544), "Pisteet 0", font=f, fill=(255, 255, 255))
    return im.crop((0, 0) + VISIBLE)


def zoom(im, f):
    return im.resize((im.width * f, im.height * f), Image.NEAREST)


def side_by_side(*ims, gap=12, bg=(60, 60, 70)):
    w = sum(i.width for i in ims) + gap * (len(ims) - 1)
    h = max(i.height for i in ims)
    out = Image.new("RGB", (w, h), bg)
    x = 0
    for i in ims:
        out.paste(i.convert("RGB"), (x, 0))
        x += i.width + gap
    return out


def sprite_view(assets, name):
    """The sprite on the sauna floor where the game puts it, at 1x and 3x."""
    mask, (x, y), rows = SPRITES[name]
    pic = assets.load(name)
    back = assets.load("sauna.jpg").copy()
    blit(back, pic, assets.load(mask), x, y, rows)
    h, w = pic.shape[:2]
    crop = Image.fromarray(np.ascontiguousarray(
        back[y - 10:min(y + h, VISIBLE[1]), max(0, x - 10):min(x + w + 10, VISIBLE[0])]))
    return side_by_side(crop, zoom(crop, 3))


def icon_view(assets, name, size):
    im = assets.icon(name)
    f = max(1, 256 // size)
    panels = []
    for bg in ((236, 236, 236, 255), (40, 44, 52, 255)):
        p = Image.new("RGBA", (size * (f + 1) + 36, max(size * f, size) + 24), bg)
        p.alpha_composite(im, (12, 12))
        p.alpha_composite(zoom(im, f), (size + 24, 12))
        panels.append(p)
    return side_by_side(*panels)


def sheet(assets):
    names = ["mittarik.bmp", "mittarim.bmp", "taynna.bmp", "puolityhja.bmp",
             "melkeintyhja.bmp", "tyhja.bmp", "sankom.bmp", "vihta.bmp", "vihtam.bmp"]
    tiles = [zoom(Image.fromarray(assets.load(n)), 2) for n in names]
    out = Image.new("RGB", (1700, 1400), (60, 60, 70))
    x, y = 10, 10
    for t in tiles:
        if x + t.width > out.width:
            x, y = 10, y + 310
        out.paste(t, (x, y))
        x += t.width + 10
    y += 310
    x = 10
    for name, size in ICONS:
        ic = assets.icon(name)
        big = zoom(ic, 4) if size < 100 else ic
        out.paste(big, (x, y), big)
        x += big.width + 20
    for i, n in enumerate(BACKGROUNDS):
        im = Image.open(os.path.join(assets.pics, n)).resize((400, 300))
        out.paste(im, (10 + i * 410, y + 280))
    return out


def views(assets):
    """Every preview picture, by file name."""
    out = {"sheet.png": sheet(assets)}
    for name in SPRITES:
        out["sprite_" + name.replace(".bmp", ".png")] = sprite_view(assets, name)
    for name in BACKGROUNDS:
        out["background_" + name.replace(".jpg", ".png")] = \
            Image.open(os.path.join(assets.pics, name)).convert("RGB").crop((0, 0) + VISIBLE)
    for name, size in ICONS:
        out[f"icon_{size}.png"] = icon_view(assets, name, size)
    for t in (60, 90, 110):
        out[f"mock_{t}.png"] = mock(assets, t, whisk=False)
    out["mock_whisk.png"] = mock(assets, 90)
    out["mock_steam.png"] = mock(assets, 90, "puolityhja.bmp", "saunah.jpg", whisk=False)
    row = side_by_side(*[mock(assets, 90, b, whisk=False).crop((190, 490, 306, 596))
                         for b in ("taynna.bmp", "puolityhja.bmp", "melkeintyhja.bmp", "tyhja.bmp")])
    out["mock_buckets.png"] = side_by_side(row, zoom(row, 3))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"), help="assets folder to show")
    ap.add_argument("--out", default="/tmp/kiuvola_preview", help="folder for the PNGs")
    ap.add_argument("--before", help="an older assets folder to compare with")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    now = views(Assets(args.assets))
    for name, im in now.items():
        im.save(os.path.join(args.out, name))
    if args.before:
        then = views(Assets(args.before))
        for name, im in now.items():
            if name != "sheet.png":
                side_by_side(then[name], im).save(os.path.join(args.out, "compare_" + name))
    print(f"wrote {len(now)} previews to {args.out}" + (" with comparisons" if args.before else ""))


if __name__ == "__main__":
    main()
