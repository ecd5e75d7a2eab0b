#!/usr/bin/env python3
"""Writes GvDefaultParticle.png: the sprite particles get when no image is named.

A 64 x 64 white disc whose alpha falls off smoothly from the centre to the edge (a smoothstep
of the distance), so that overlapping sprites blend without hard rims. Run it from this folder.
"""
import struct
import zlib

SIZE = 64


def alpha_at(x, y):
    centre = (SIZE - 1) / 2.0
    r = (((x - centre) ** 2 + (y - centre) ** 2) ** 0.5) / (SIZE / 2.0)
    t = max(0.0, min(1.0, 1.0 - r))
    return int(round(255 * t * t * (3 - 2 * t)))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b"".join(
        b"\0" + b"".join(bytes((255, 255, 255, alpha_at(x, y))) for x in range(SIZE)) for y in range(SIZE)
    )
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open("GvDefaultParticle.png", "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
