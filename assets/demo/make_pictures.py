#!/usr/bin/env python3
"""Writes the demo screen's pictures (plain shapes) as PNG files next to this script."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def sky(x, y):
    t = y / 383.0
    if y > 300:  # grass
        return (70, 170, 60, 255)
    return (int(90 + 100 * t), int(160 + 60 * t), 235, 255)


def disc(colour, r):
    def f(x, y):
        d = math.hypot(x - r + 0.5, y - r + 0.5)
        a = max(0.0, min(1.0, r - d))
        return (*colour, int(255 * a))
    return f


def house(x, y):
    # A roof triangle over a wall with a door.
    if y < 160:
        half = (y / 160.0) * 200
        return (200, 60, 50, 255) if abs(x - 200) <= half else (0, 0, 0, 0)
    if 170 <= x <= 230 and y >= 280:
        return (110, 70, 40, 255)
    return (240, 220, 170, 255) if 30 <= x <= 370 else (0, 0, 0, 0)


def tree(x, y):
    if y >= 300:
        return (120, 80, 40, 255) if 120 <= x <= 180 else (0, 0, 0, 0)
    d = math.hypot(x - 150, y - 150)
    return (40, 140, 50, 255) if d <= 148 else (0, 0, 0, 0)


def basket(x, y):
    edge = x < 12 or x > 287 or y > 137
    return (150, 100, 50, 255) if edge else (230, 200, 140, 200)


write_png("sky.png", 512, 384, sky)
write_png("sun.png", 256, 256, disc((255, 210, 40), 128))
write_png("house.png", 400, 400, house)
write_png("tree.png", 300, 400, tree)
write_png("ball.png", 200, 200, disc((220, 40, 60), 100))
write_png("basket.png", 300, 150, basket)
