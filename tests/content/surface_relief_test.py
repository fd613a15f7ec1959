#!/usr/bin/env python3
"""The surface textures the content generator writes: each normal map holds unit normals
leaning down its height field's slope, the colour beside it follows the same field, and its
alpha is the surface's roughness."""

import math
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "content"))

import surfaces  # noqa: E402


def read_png(path):
    """The RGBA texels, [y][x], of an 8-bit RGBA PNG written without row filters (as the
    generator writes them)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert (depth, colour_type) == (8, 6), path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    rows = []
    for y in range(height):
        assert raw[y * stride] == 0, "row filter in " + path
        row = raw[y * stride + 1:(y + 1) * stride]
        rows.append([tuple(row[x * 4:x * 4 + 4]) for x in range(width)])
    return rows


def decode(texel):
    return tuple(c / 255 * 2 - 1 for c in texel[:3])


def luminance(texel):
    return 0.2126 * texel[0] + 0.7152 * texel[1] + 0.0722 * texel[2]


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    return cov / math.sqrt(va * vb)


# Whether each surface's colour is lighter where it stands higher (+1) or lower (-1): the
# mortar in brick's grooves is pale, the seams and pits of concrete, the gaps between boards
# and steel's seams are dark, sand's crests catch light.
LIGHTER_WHERE = {"brick": -1, "concrete": +1, "sand": +1, "asphalt": +1, "crate": +1,
                 "steel": +1}


class SurfaceReliefTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        surfaces.write_all(cls.dir.name)
        cls.made = {}
        for make in surfaces.SURFACES:
            s = make()
            folder = os.path.join(cls.dir.name, "textures")
            cls.made[s.name] = (s, read_png(os.path.join(folder, s.name + ".png")),
                                read_png(os.path.join(folder, s.name + "_normal.png")))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_every_surface_with_relief_is_drawn(self):
        self.assertEqual(set(self.made), set(LIGHTER_WHERE))

    def test_normals_are_unit_length_and_lean_down_the_slope(self):
        for name, (surface, colour, normal) in self.made.items():
            with self.subTest(surface=name):
                h = surface.height
                size = len(h)
                self.assertLessEqual(size, 256)
                self.assertEqual((len(normal), len(normal[0])), (size, size))
                self.assertEqual((len(colour), len(colour[0])), (size, size))
                steep = 0
                for y in range(size):
                    for x in range(size):
                        n = decode(normal[y][x])
                        # Eight bits per component: a unit normal decodes within 0.01.
                        self.assertAlmostEqual(math.hypot(*n), 1, delta=0.02, msg=(x, y))
                        self.assertGreater(n[2], 0.3, (x, y))
                        # Uphill along u (columns) and v (rows), the tile wrapping round.
                        gu = (h[y][(x + 1) % size] - h[y][(x - 1) % size]) / 2
                        gv = (h[(y + 1) % size][x] - h[(y - 1) % size][x]) / 2
                        g = math.hypot(gu, gv)
                        lean = (n[0] / n[2], n[1] / n[2])  # the slope the normal stands for
                        if g > 0.15:
                            steep += 1
                            cos = -(lean[0] * gu + lean[1] * gv) / (math.hypot(*lean) * g)
                            self.assertGreater(cos, 0.97, (x, y))
                            self.assertAlmostEqual(math.hypot(*lean), g, delta=0.03 + 0.1 * g,
                                                   msg=(x, y))
                        elif g < 0.005:
                            self.assertLess(math.hypot(*lean), 0.02, (x, y))
                # Relief, not a flat map that passes the checks above trivially.
                self.assertGreater(steep, size * size // 20)

    def test_colour_follows_the_same_height_field(self):
        for name, (surface, colour, _) in self.made.items():
            with self.subTest(surface=name):
                heights = [v for row in surface.height for v in row]
                light = [luminance(t) for row in colour for t in row]
                r = correlation(heights, light)
                self.assertGreater(r * LIGHTER_WHERE[name], 0.3, r)
                # The same field shifted by a few texels matches far worse: the colour is not
                # merely alike in kind but lines up with the relief texel for texel.
                size = len(surface.height)
                shifted = [surface.height[(y + 5) % size][(x + 7) % size]
                           for y in range(size) for x in range(size)]
                self.assertLess(correlation(shifted, light) * LIGHTER_WHERE[name], abs(r) / 2)

    def test_alpha_is_the_roughness_metal_shines_sand_and_concrete_hardly(self):
        mean = {}
        for name, (surface, _, normal) in self.made.items():
            with self.subTest(surface=name):
                size = len(normal)
                for y in range(size):
                    for x in range(size):
                        self.assertEqual(normal[y][x][3], round(255 * surface.roughness(x, y)))
                mean[name] = sum(t[3] for row in normal for t in row) / (size * size * 255)
        for matte in ("sand", "concrete"):
            self.assertGreaterEqual(mean[matte], 0.85, matte)
        self.assertLess(mean["steel"], 0.6)
        self.assertLess(mean["steel"], min(v for k, v in mean.items() if k != "steel"))


if __name__ == "__main__":
    unittest.main()
