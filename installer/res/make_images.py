#!/usr/bin/env python3
"""Writes the installer's pictures: HBTInstaller.ico (32x32 and 16x16, 32-bit) and
prompt.bmp (100x100, 24-bit), a small thermal printer with a receipt coming out.
Run it again after changing the drawing; the outputs are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def printer(size):
    """Rows of (r, g, b, a), top row first, of a printer drawn on a grid of `size`."""
    s = size / 32.0
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = x / s, y / s
            colour = None
            if 9 <= fx < 23 and 2 <= fy < 14:            # the receipt
                colour = (250, 250, 250, 255)
                if 11 <= fx < 21 and int(fy) in (5, 8, 11):
                    colour = (90, 90, 90, 255)           # printed lines
            if 3 <= fx < 29 and 12 <= fy < 27:           # the body
                colour = (52, 96, 164, 255)
                if 7 <= fx < 25 and 12 <= fy < 14:
                    colour = (20, 30, 50, 255)           # the paper slot
                if 22 <= fx < 26 and 20 <= fy < 23:
                    colour = (120, 220, 120, 255)        # the power light
            if 5 <= fx < 27 and 27 <= fy < 29:           # the feet
                colour = (40, 40, 40, 255)
            row.append(colour or (0, 0, 0, 0))
        pixels.append(row)
    return pixels


def icon_image(size):
    rows = printer(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    and_mask = b''
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        and_mask += bytes(line)
    return header + xor + and_mask


def write_icon(path):
    images = [(32, icon_image(32)), (16, icon_image(16))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


def write_bitmap(path, size=100):
    rows = printer(size)
    stride = (size * 3 + 3) & ~3
    pixels = b''
    for y, row in enumerate(reversed(rows)):
        line = bytearray()
        for x, (r, g, b, a) in enumerate(row):
            if a == 0:  # a soft blue background
                shade = 235 - (size - 1 - y) * 40 // size
                r, g, b = shade - 20, shade - 5, 255
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += bytes(line)
    info = struct.pack('<IiiHHIIiiII', 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


if __name__ == '__main__':
    write_icon(os.path.join(HERE, 'HBTInstaller.ico'))
    write_bitmap(os.path.join(HERE, 'prompt.bmp'))
