#!/usr/bin/env python3
"""Writes a plain .ico: icone.py OUT.ico [--sizes 16,24,...] [--zero-alpha]

Every image is 32 bits per pixel, uncompressed (BMP data): a round badge on a transparent
background. With --zero-alpha every alpha byte is 0 and only the AND mask tells the shape, as in
icons made by tools that know nothing of alpha. Used for test fixtures."""
import argparse
import struct


def image(size, zero_alpha):
    centre = (size - 1) / 2
    radius = size * 0.45
    rows = []  # top to bottom: (bgra bytes, mask bits)
    for y in range(size):
        pixels = bytearray()
        mask = []
        for x in range(size):
            inside = (x - centre) ** 2 + (y - centre) ** 2 <= radius ** 2
            shade = (x * 255) // max(size - 1, 1)
            blue, green, red = (0x28, 0x3C + shade // 4, 0xC8) if inside else (0, 0, 0)
            alpha = 0 if zero_alpha or not inside else 255
            pixels += bytes((blue, green, red, alpha))
            mask.append(0 if inside else 1)
        rows.append((bytes(pixels), mask))
    xor = b"".join(p for p, _ in reversed(rows))  # DIB rows run bottom to top
    stride = ((size + 31) // 32) * 4
    and_rows = []
    for _, mask in reversed(rows):
        row = bytearray(stride)
        for x, bit in enumerate(mask):
            if bit:
                row[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(row))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + stride * size, 0, 0, 0, 0)
    return header + xor + b"".join(and_rows)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--sizes", default="16,24,32,48,64,256")
    p.add_argument("--zero-alpha", action="store_true")
    a = p.parse_args()
    sizes = [int(s) for s in a.sizes.split(",")]
    images = [image(s, a.zero_alpha) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        dim = 0 if s >= 256 else s
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(a.out, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
