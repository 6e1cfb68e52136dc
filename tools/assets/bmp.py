"""Windows bitmap files, written the way the game's loader reads them. The one BMP writer of the
project's Python: the asset generator, the test fixtures and the fuzzer's seeds all use it."""

import struct

INFO_HEADER_SIZE = 40


def file_bytes(info, palette=b"", pixels=b""):
    """A whole file: the 14-byte file header, then info (any info header), palette and pixels."""
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def info_header(width, height, bits, *, compression=0, image_size=0, colours=0):
    """A 40-byte BITMAPINFOHEADER at 72 DPI; a negative height means rows top-down."""
    return struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, bits, compression,
                       image_size, 2835, 2835, colours, 0)


def padded_rows(rows):
    """Rows of packed pixel bytes, each padded to four bytes, joined in the order given."""
    return b"".join(bytes(row) + b"\0" * (-len(row) % 4) for row in rows)


def rgb24(width, height, rgb):
    """An uncompressed bottom-up 24-bit file from width * height RGB triples, rows top to bottom
    (for example a numpy uint8 array of shape (height, width, 3), or its bytes)."""
    data = rgb.tobytes() if hasattr(rgb, "tobytes") else bytes(rgb)
    stride = width * 3
    if len(data) != stride * height:
        raise ValueError("expected %d bytes of RGB, got %d" % (stride * height, len(data)))
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(data[y * stride:(y + 1) * stride])
        row[0::3], row[2::3] = row[2::3], row[0::3]  # RGB -> the file's BGR
        rows.append(row)
    pixels = padded_rows(rows)
    return file_bytes(info_header(width, height, 24, image_size=len(pixels)), pixels=pixels)


def write_rgb24(path, width, height, pixel):
    """Writes a 24-bit file whose colour at (x, y), y from the top, is pixel(x, y) = (r, g, b)."""
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data += bytes(pixel(x, y))
    with open(path, "wb") as f:
        f.write(rgb24(width, height, bytes(data)))
