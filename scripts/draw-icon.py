#!/usr/bin/env python3
"""Draws the Quintrel icon, a servo with its horn, from one list of shapes:
a 32 x 32 PNG in 16 colours (the window icon) and the same shapes as SVG."""
import math
import struct
import sys
import zlib
from pathlib import Path

PALETTE = [  # index 0 is transparent
    (0, 0, 0), (20, 28, 48), (31, 59, 115), (52, 92, 160), (96, 136, 200),
    (235, 238, 242), (190, 196, 204), (130, 138, 150), (250, 160, 30),
    (200, 40, 40), (110, 70, 40), (60, 60, 60), (255, 210, 90),
    (160, 170, 180), (16, 16, 16), (255, 255, 255),
]
HEX = ["#%02x%02x%02x" % c for c in PALETTE]

# (kind, colour index, geometry); later shapes paint over earlier ones.
SHAPES = [
    ("rect", 1, (0.5, 15.5, 31, 5, 1)),      # mounting tabs, outline
    ("rect", 7, (1.5, 16.5, 29, 3, 0.5)),    # mounting tabs
    ("rect", 1, (3.5, 11.5, 25, 17, 2)),     # case outline
    ("rect", 2, (4.5, 12.5, 23, 15, 1.5)),   # case
    ("rect", 3, (4.5, 12.5, 23, 3, 1)),      # lit top edge
    ("line", 10, (20, 28.5, 20, 31.5, 1)),   # cable: brown, red, orange
    ("line", 9, (22, 28.5, 22, 31.5, 1)),
    ("line", 8, (24, 28.5, 24, 31.5, 1)),
    ("line", 14, (11, 12, 25, 3.5, 6.2)),    # horn arm outline
    ("circle", 14, (11, 12, 6.2)),           # horn hub outline
    ("line", 5, (11, 12, 25, 3.5, 4.2)),     # horn arm
    ("circle", 5, (11, 12, 5.2)),            # horn hub
    ("circle", 13, (11, 12, 2.2)),           # screw
    ("circle", 11, (11, 12, 0.9)),
    ("circle", 7, (17.8, 7.9, 0.9)),         # holes in the arm
    ("circle", 7, (22, 5.3, 0.9)),
    ("rect", 12, (6.5, 22.5, 4, 3, 0.5)),    # label
]


def inside(kind, geometry, x, y):
    if kind == "rect":
        left, top, width, height, radius = geometry
        cx = min(max(x, left + radius), left + width - radius)
        cy = min(max(y, top + radius), top + height - radius)
        return left <= x <= left + width and top <= y <= top + height and math.hypot(x - cx, y - cy) <= radius
    if kind == "circle":
        cx, cy, radius = geometry
        return math.hypot(x - cx, y - cy) <= radius
    x1, y1, x2, y2, width = geometry
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= width / 2


def raster(size=32):
    pixels = []
    for row in range(size):
        line = []
        for column in range(size):
            colour = 0
            for kind, index, geometry in SHAPES:
                if inside(kind, geometry, column + 0.5, row + 0.5):
                    colour = index
            line.append(colour)
        pixels.append(line)
    return pixels


def png(pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    size = len(pixels)
    raw = b"".join(b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) + chunk(b"tRNS", b"\0")
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    for kind, index, geometry in SHAPES:
        if kind == "rect":
            left, top, width, height, radius = geometry
            parts.append(f'<rect x="{left}" y="{top}" width="{width}" height="{height}" rx="{radius}" fill="{HEX[index]}"/>')
        elif kind == "circle":
            cx, cy, radius = geometry
            parts.append(f'<circle cx="{cx}" cy="{cy}" r="{radius}" fill="{HEX[index]}"/>')
        else:
            x1, y1, x2, y2, width = geometry
            parts.append(f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{HEX[index]}" '
                         f'stroke-width="{width}" stroke-linecap="round"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "icons")
    (out / "quintrel.png").write_bytes(png(raster()))
    (out / "quintrel.svg").write_text(svg())
