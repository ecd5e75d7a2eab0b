#!/usr/bin/env python3
"""Writes the example crate beside this file: crate.obj (a cube of side 2 centred on the
origin, one normal per face), crate.mtl (its one material) and checker.bmp (an 8 x 8 two-tone
checker, 24-bit BMP)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
LIGHT, DARK = (230, 200, 150), (150, 90, 50)  # red, green, blue


def write_checker(path, size=8):
    stride = (size * 3 + 3) & ~3
    rows = b""
    for y in range(size):
        row = b"".join(bytes(reversed(LIGHT if (x + y) % 2 == 0 else DARK)) for x in range(size))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def write_crate(obj_path, mtl_path):
    corners = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1),
               (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
    normals = [(0, 0, -1), (0, 0, 1), (-1, 0, 0), (1, 0, 0), (0, 1, 0), (0, -1, 0)]
    faces = [(1, 4, 3, 2), (5, 6, 7, 8), (1, 5, 8, 4), (2, 3, 7, 6), (4, 8, 7, 3), (1, 2, 6, 5)]
    lines = ["# A crate of side 2 centred on the origin: one textured material, one normal per face.",
             "# Written by make_crate.py.", "mtllib crate.mtl"]
    lines += ["v %d %d %d" % c for c in corners]
    lines += ["vt 0 0", "vt 0 1", "vt 1 1", "vt 1 0"]
    lines += ["vn %d %d %d" % n for n in normals]
    lines.append("usemtl crate")
    for normal, face in enumerate(faces, 1):
        lines.append("f " + " ".join("%d/%d/%d" % (v, t, normal) for t, v in enumerate(face, 1)))
    with open(obj_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(mtl_path, "w") as f:
        f.write("# The crate's one material: the checker texture. Written by make_crate.py.\n"
                "newmtl crate\nKa 1 1 1\nKd 1 1 1\nmap_Kd checker.bmp\n")


if __name__ == "__main__":
    write_checker(os.path.join(HERE, "checker.bmp"))
    write_crate(os.path.join(HERE, "crate.obj"), os.path.join(HERE, "crate.mtl"))
