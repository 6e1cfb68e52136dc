#!/usr/bin/python3
"""Renders a contact sheet and an in-game mock-up of the assets for eyeballing.

Writes /tmp/kiuvola_sheet.png and /tmp/kiuvola_mock_<T>.png (T = 60, 90, 110).
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate import PIVOT, needle_dir  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PICS = os.path.join(ROOT, "assets", "pics")
ICONS = os.path.join(ROOT, "assets", "icon")
BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"


def load(name):
    return np.asarray(Image.open(os.path.join(PICS, name)).convert("RGB"))


def blit(dest, pic, mask, x, y, rows=None):
    h, w = pic.shape[:2]
    rows = h if rows is None else rows
    region = dest[y:y + rows, x:x + w]
    region[:] = (region & mask[:rows, :region.shape[1]]) ^ pic[:rows, :region.shape[1]]


def mock(temp, bucket="taynna.bmp", background="sauna.jpg"):
    back = load(background).copy()
    blit(back, load("mittarik.bmp"), load("mittarim.bmp"), 3, 485, rows=111)
    blit(back, load(bucket), load("sankom.bmp"), 200, 500)
    blit(back, load("vihta.bmp"), load("vihtam.bmp"), 480, 480, rows=116)
    im = Image.fromarray(back)
    d = ImageDraw.Draw(im)
    dx, dy = needle_dir(temp)
    x0, y0 = 3 + PIVOT[0] - NEEDLE_START, 485 + PIVOT[1]
    d.line([(x0, y0), (3 + PIVOT[0] + 25 * dx, 485 + PIVOT[1] + 25 * dy)], fill=(0, 0, 0), width=3)
    f = ImageFont.truetype(BOLD, 13)
    d.text((108, 544), f"Lämpö {temp}", font=f, fill=(255, 255, 255))
    d.text((322, 544), "Pisteet 0", font=f, fill=(255, 255, 255))
    return im.crop((0, 0, 796, 596))


NEEDLE_START = 1.08  # the game starts the needle a hair left of the pivot


def sheet():
    names = ["mittarik.bmp", "mittarim.bmp", "taynna.bmp", "puolityhja.bmp",
             "melkeintyhja.bmp", "tyhja.bmp", "sankom.bmp", "vihta.bmp", "vihtam.bmp"]
    tiles = []
    for n in names:
        im = Image.open(os.path.join(PICS, n)).convert("RGB")
        tiles.append(im.resize((im.width * 2, im.height * 2), Image.NEAREST))
    icons = [Image.open(os.path.join(ICONS, n)).convert("RGBA") for n in
             ("kiuvola2004-32.bmp", "kiuvola2004-48.png", "kiuvola2004.png")]
    out = Image.new("RGB", (1700, 1400), (60, 60, 70))
    x, y = 10, 10
    for t in tiles:
        if x + t.width > out.width:
            x, y = 10, y + 310
        out.paste(t, (x, y))
        x += t.width + 10
    y += 310
    x = 10
    for ic in icons:
        big = ic.resize((ic.width * 4, ic.height * 4), Image.NEAREST) if ic.width < 100 else ic
        out.paste(big, (x, y), big)
        x += big.width + 20
    for i, n in enumerate(("sauna.jpg", "saunah.jpg", "pulahdus.jpg")):
        im = Image.open(os.path.join(PICS, n)).resize((400, 300))
        out.paste(im, (10 + i * 410, y + 280))
    return out


if __name__ == "__main__":
    sheet().save("/tmp/kiuvola_sheet.png")
    for t in (60, 90, 110):
        mock(t).save(f"/tmp/kiuvola_mock_{t}.png")
    mock(90, "puolityhja.bmp", "saunah.jpg").save("/tmp/kiuvola_mock_steam.png")
    big = mock(90).crop((0, 470, 320, 596)).resize((1280, 504), Image.NEAREST)
    big.save("/tmp/kiuvola_mock_zoom.png")
    print("wrote /tmp/kiuvola_sheet.png and /tmp/kiuvola_mock_*.png")
