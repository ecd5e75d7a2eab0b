#!/usr/bin/env python3
"""Writes the two lookup textures of the morphological anti-aliasing passes.

    scripts/smaa_textures.py OUTPUT_DIR

AreaTexDX9.png (165 x 165, RGB): for a horizontal edge line and one pixel on it, the part of
the pixel's area that lies on the other side of the re-vectorised silhouette. Cells of 33 x 33
texels are laid out 5 x 5 by the crossing-edge codes at the two ends of the line (column: the
left end's code, row: the right end's code); inside a cell the texel (i, j) holds the pixel
that has i line pixels on its left and j on its right (0 to 32). Red: the area below the edge
that belongs to the upper pixel's side; green: the area above the edge that belongs to the
lower pixel's side. Blue is 0.

Crossing-edge codes: an end's vertical crossing edge is read with one filtered fetch that
weighs the upper row 1/4 and the lower row 3/4; times 4 that gives 0 (no crossing), 1 (upper
row only), 3 (lower row only) or 4 (both). Code 2 cannot occur and its cells stay 0.

The silhouette (re-vectorisation of practical morphological anti-aliasing): a crossing in
the upper row means the silhouette leaves the edge upwards at that end, so it passes half a
pixel above the edge there; the lower row, half a pixel below; none or both, on the edge.
From each end the silhouette runs straight to the middle of the line, where it meets the
edge: two joined halves give the L, Z and U shapes.

SearchTex.png (66 x 33, RGB): ends a search along an edge line. The search reads two pixels
of the line and their neighbours in one filtered fetch at a quarter pixel along the line
and an eighth of a pixel across it, which weighs the four pixels 21/32 (nearer pixel, line
row), 7/32 (farther pixel, line row), 3/32 and 1/32 (the same in the row across the edge).
Such a fetch of the line channel and of the crossing channel gives two codes from 0 to 32
that name every combination of the four edges. The texel (33 * direction + crossing code,
line code) holds in red 127 times the number of the fetched pixels (0, 1 or 2) that still
belong to the line, and in green 63 times the crossing code of the line's end (as in the
area texture: 3 for the line row plus 1 for the row across; 0 when the end lies outside the
fetch, where the search found no crossing). A pixel's crossing edge is the one on its
lower-coordinate side, so direction 0 (searching towards lower coordinates) ends the line
after a pixel with a crossing edge, whose crossing it is, and direction 1 (towards higher
coordinates) ends it before such a pixel, whose crossing edge is the end's.

Only orthogonal lines are covered: there are no diagonal patterns.
"""

import struct
import sys
import zlib
from pathlib import Path

MAX_DISTANCE = 32           # line pixels searched on each side
CELL = MAX_DISTANCE + 1     # texels per cell side
CODES = 5                   # crossing codes 0..4
SEARCH_CODES = 33           # fetch codes 0..32
PIXEL_BITS = (21, 7, 3, 1)  # nearer/farther pixel in the line row, then in the row across
PIXEL_UNIT = 127            # search texel red for one pixel
CROSSING_UNIT = 63          # search texel green for crossing code 1


def png(width, height, colour_type, rows):
    """A PNG of 8-bit samples (colour type 0 grey or 2 RGB) from rows of bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def end_height(code):
    """Where the silhouette passes an end of the line, in pixels above the edge."""
    return {1: 0.5, 3: -0.5}.get(code, 0.0)


def half_integral(height, a, b, half, length):
    """Integral over [a, b] of one half of the silhouette: `height` at its end of the line,
    0 at the middle. half 0 is [0, length / 2] from the left end, half 1 the rest."""
    lo, hi = (0.0, length / 2) if half == 0 else (length / 2, float(length))
    a, b = max(a, lo), min(b, hi)
    if b <= a:
        return 0.0
    span, squares = b - a, (b * b - a * a) / length
    return height * (span - squares) if half == 0 else height * (squares - span)


def pixel_areas(left, right, code_left, code_right):
    """(below, above): the areas of the pixel with `left` and `right` line pixels beside it
    that the silhouette cuts off below and above the edge."""
    length = left + right + 1
    below = above = 0.0
    for half, code in ((0, code_left), (1, code_right)):
        area = half_integral(end_height(code), float(left), float(left + 1), half, length)
        if area > 0:
            above += area
        else:
            below -= area
    return below, above


def byte(value):
    return max(0, min(255, int(round(value * 255))))


def area_texture():
    size = CODES * CELL
    rows = []
    for y in range(size):
        code_right, right = divmod(y, CELL)
        row = []
        for x in range(size):
            code_left, left = divmod(x, CELL)
            below, above = 0.0, 0.0
            if code_left != 2 and code_right != 2:
                below, above = pixel_areas(left, right, code_left, code_right)
            row += [byte(below), byte(above), 0]
        rows.append(row)
    return png(size, size, 2, rows)


def fetched_bits(code):
    """The four edges (nearer, farther in the line row; nearer, farther across) of a fetch
    code, or None for a code no fetch gives."""
    for mask in range(16):
        bits = [(mask >> i) & 1 for i in range(4)]
        if sum(b * w for b, w in zip(bits, PIXEL_BITS)) == code:
            return bits
    return None


def line_end(direction, line_code, crossing_code):
    """(pixels of the fetch on the line, crossing code of the line's end)."""
    line, crossing = fetched_bits(line_code), fetched_bits(crossing_code)
    if line is None or crossing is None:
        return 0, 0
    near = 3 * crossing[0] + crossing[2]
    far = 3 * crossing[1] + crossing[3]
    if direction == 0:
        if not line[0]:
            return 0, 0
        if near or not line[1]:
            return 1, near
        return 2, far
    if near or not line[0]:
        return 0, near
    if far or not line[1]:
        return 1, far
    return 2, 0


def search_texture():
    rows = []
    for line_code in range(SEARCH_CODES):
        row = []
        for direction in (0, 1):
            for crossing_code in range(SEARCH_CODES):
                pixels, crossing = line_end(direction, line_code, crossing_code)
                row += [PIXEL_UNIT * pixels, CROSSING_UNIT * crossing, 0]
        rows.append(row)
    return png(2 * SEARCH_CODES, SEARCH_CODES, 2, rows)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: smaa_textures.py OUTPUT_DIR\n")
        return 2
    out = Path(argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "AreaTexDX9.png").write_bytes(area_texture())
    (out / "SearchTex.png").write_bytes(search_texture())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
