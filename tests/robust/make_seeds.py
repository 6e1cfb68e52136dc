#!/usr/bin/env python3
"""Writes the fuzzer's crafted seed pictures into tests/robust/seeds/.

Tiny files, one per layout the picture loader has to tell apart, so that the fuzzer starts from
every branch of the bitmap header check and from each kind of JPEG stream. The JPEGs need
ImageMagick's convert. The output is committed; run this again only to change the set.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "assets"))
import bmp as bitmap  # noqa: E402

W, H = 5, 3  # odd width: every depth needs row padding


def colour(x, y):
    return ((x * 50 + 10) & 0xFF, (y * 80 + 20) & 0xFF, (x * 30 + y * 40) & 0xFF)  # r, g, b


def bmp(bits, *, top_down=False, compression=0, palette=None, pixels=b"", masks=None, core=False):
    if core:
        info = struct.pack("<IHHHH", 12, W, H, 1, bits)
        pal = b"".join(bytes((b, g, r)) for r, g, b in palette or [])
    else:
        info = bitmap.info_header(W, -H if top_down else H, bits, compression=compression,
                                  image_size=len(pixels), colours=len(palette or []))
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette or [])
        if masks:
            pal = struct.pack("<III", *masks) + pal
    return bitmap.file_bytes(info, pal, pixels)


def rows(pack_row, top_down=False):
    order = range(H) if top_down else range(H - 1, -1, -1)
    return bitmap.padded_rows(pack_row(y) for y in order)


def pack_bits(indices, bits):
    value, count, out = 0, 0, bytearray()
    for i in indices:
        value = (value << bits) | i
        count += bits
        if count == 8:
            out.append(value)
            value, count = 0, 0
    if count:
        out.append(value << (8 - count))
    return bytes(out)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    two = [(0, 0, 0), (255, 255, 255)]
    sixteen = [(i * 16, 255 - i * 16, (i * 40) & 0xFF) for i in range(16)]
    full = [(i, 255 - i, (i * 7) & 0xFF) for i in range(256)]  # an OS/2 palette is always whole
    index = lambda x, y, n: (x + y * W) % n

    write("bmp1.bmp", bmp(1, palette=two,
                          pixels=rows(lambda y: pack_bits([index(x, y, 2) for x in range(W)], 1))))
    write("bmp4.bmp", bmp(4, palette=sixteen,
                          pixels=rows(lambda y: pack_bits([index(x, y, 16) for x in range(W)], 4))))
    write("bmp8.bmp", bmp(8, palette=sixteen, pixels=rows(lambda y: bytes(index(x, y, 16) for x in range(W)))))
    write("bmp24.bmp", bmp(24, pixels=rows(lambda y: b"".join(bytes(colour(x, y)[::-1]) for x in range(W)))))
    write("bmp24-topdown.bmp", bmp(24, top_down=True, pixels=rows(
        lambda y: b"".join(bytes(colour(x, y)[::-1]) for x in range(W)), top_down=True)))
    write("bmp32.bmp", bmp(32, pixels=rows(
        lambda y: b"".join(bytes(colour(x, y)[::-1]) + b"\x7f" for x in range(W)))))
    rgb565 = lambda r, g, b: struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    write("bmp16-bitfields.bmp", bmp(16, compression=3, masks=(0xF800, 0x07E0, 0x001F), pixels=rows(
        lambda y: b"".join(rgb565(*colour(x, y)) for x in range(W)))))
    write("bmp8-os2.bmp", bmp(8, core=True, palette=full,
                              pixels=rows(lambda y: bytes(index(x, y, 16) for x in range(W)))))
    # Run-length: a run, an absolute stretch, a delta, end of line, end of bitmap.
    rle8 = bytes([2, 1, 0, 3, 4, 5, 6, 0, 0, 0]) + bytes([5, 2, 0, 0]) + \
        bytes([0, 2, 1, 0, 4, 3, 0, 1])
    write("bmp8-rle.bmp", bmp(8, compression=1, palette=sixteen, pixels=rle8))
    rle4 = bytes([5, 0x12, 0, 0]) + bytes([0, 5, 0x34, 0x56, 0x70, 0]) + bytes([0, 0]) + bytes([0, 1])
    write("bmp4-rle.bmp", bmp(4, compression=2, palette=sixteen, pixels=rle4))

    # JPEGs from an 11 x 7 gradient: odd sizes leave partial blocks at both edges.
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "g.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 11 7 255\n" + b"".join(bytes(((x * 23) & 0xFF, (y * 36) & 0xFF, (x * y * 3) & 0xFF))
                                                 for y in range(7) for x in range(11)))
        jpegs = {
            "jpeg-444.jpg": ["-sampling-factor", "1x1", "-quality", "90"],
            "jpeg-420.jpg": ["-sampling-factor", "2x2", "-quality", "75"],
            "jpeg-grey.jpg": ["-colorspace", "Gray", "-quality", "80"],
            "jpeg-progressive.jpg": ["-interlace", "JPEG", "-quality", "85"],
            "jpeg-restart.jpg": ["-define", "jpeg:restart-interval=1", "-quality", "85"],
            "jpeg-cmyk-refused.jpg": ["-colorspace", "CMYK", "-quality", "85"],
        }
        for name, options in jpegs.items():
            subprocess.run(["convert", ppm, "-strip", *options, os.path.join(OUT, name)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
