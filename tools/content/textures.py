"""Small procedural textures, written as PNG files with the standard library only."""

import math
import os
import random
import struct
import zlib


def write_png(path, width, height, pixel):
    """`pixel(x, y)` gives (r, g, b, a) in 0-255 for every texel."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(c))) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + \
        chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def noise_tile(seed, base, spread, size=64, speckle=0.0):
    """A seamless-enough grainy tile around colour `base`."""
    rng = random.Random(seed)
    grain = [[rng.uniform(-spread, spread) for _ in range(size)] for _ in range(size)]

    def pixel(x, y):
        g = grain[y][x] * 0.6 + grain[(y + 1) % size][x] * 0.2 + grain[y][(x + 1) % size] * 0.2
        if speckle and rng.random() < speckle:
            g -= spread * 2
        return (base[0] + g, base[1] + g, base[2] + g, 255)
    return pixel


def planks(x, y):
    board = (y // 16) % 2
    edge = y % 16 in (0, 15) or x in (0, 63)
    shade = -45 if edge else (12 if board else 0) + ((x * 7 + y * 3) % 11)
    return (150 + shade, 105 + shade, 60 + shade, 255)


def bricks(x, y):
    row = y // 8
    mortar = y % 8 == 0 or (x + (row % 2) * 8) % 16 == 0
    if mortar:
        return (190, 185, 175, 255)
    tint = ((x // 16) * 13 + row * 29) % 25
    return (150 + tint, 70 + tint // 2, 50, 255)


def lock_marker(x, y):
    """Red corner brackets of the missile lock, clear inside."""
    s = 63
    near_edge = min(x, y, s - x, s - y) < 5
    near_corner = (min(x, s - x) < 20) and (min(y, s - y) < 20)
    if near_edge and near_corner:
        return (255, 40, 30, 255)
    return (0, 0, 0, 0)


def bullet_hole(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d < 5:
        return (10, 10, 10, 255)
    if d < 11:
        return (40, 35, 30, int(200 * (11 - d) / 6))
    return (0, 0, 0, 0)


FLASH_SIZE = 64
FLASH_SPIKES = 6


def muzzle_flash(x, y):
    """A white star of light for an additive flash: a soft round core with six thin spikes
    that thin out toward the tips, its shape all in the alpha so the quad's corners add
    nothing."""
    c = (FLASH_SIZE - 1) / 2
    dx, dy = (x - c) / c, (y - c) / c
    r = math.hypot(dx, dy)
    core = math.exp(-(r / 0.22) ** 2)
    # Angle to the nearest spike, and the spike's width narrowing toward its tip.
    step = 2 * math.pi / FLASH_SPIKES
    a = math.atan2(dy, dx) % step
    off = min(a, step - a) * r  # distance across the spike, in half-sizes
    spike = max(0.0, 1 - r) ** 1.5 * math.exp(-(off / (0.06 * (1.2 - r))) ** 2)
    return (255, 255, 255, int(255 * min(1.0, core + spike)))


def soft_dot(x, y):
    """A white disc fading smoothly from its centre to nothing at the rim: a spark, a puff of
    dust or a drop of mist, tinted by the particle's colour."""
    c = 15.5
    r = min(1.0, math.hypot(x - c, y - c) / 16)
    return (255, 255, 255, int(255 * (1 - r * r) ** 2))


def lumps(seed, cells):
    """Smooth value noise in 0-1 over a tile, `cells` lattice cells across, wrapping round."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(u, v):  # u, v in 0-1
        fx, fy = u * cells, v * cells
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = lattice[y0][x0] * (1 - tx) + lattice[y0][x1] * tx
        bottom = lattice[y1][x0] * (1 - tx) + lattice[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


PUFF_SIZE = 64
_puff_lumps = (lumps(11, 4), lumps(12, 8))


def smoke_puff(x, y):
    """A white cloud for a puff of smoke: soft at the rim and lumpy inside, so puffs that
    overlap read as billowing smoke rather than discs. Tinted by the particle's colour."""
    c = (PUFF_SIZE - 1) / 2
    u, v = x / PUFF_SIZE, y / PUFF_SIZE
    r = math.hypot(x - c, y - c) / c
    lump = 0.65 * _puff_lumps[0](u, v) + 0.35 * _puff_lumps[1](u, v)
    lump = min(1.0, max(0.0, (lump - 0.5) * 1.8 + 0.5))
    # The rim wanders with the lumps, so the outline is not a circle.
    edge = max(0.0, 1 - r / (0.65 + 0.35 * lump))
    return (255, 255, 255, int(255 * min(1.0, edge ** 0.9 * (0.45 + 0.75 * lump))))


SCORCH_SIZE = 64
_scorch_lumps = lumps(21, 6)


def scorch(x, y):
    """The black mark a blast leaves on the ground: dark at its centre, its rim ragged with
    streaks thrown outward."""
    c = (SCORCH_SIZE - 1) / 2
    dx, dy = (x - c) / c, (y - c) / c
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    streaks = 0.5 + 0.5 * math.cos(13 * a + 3 * math.sin(5 * a))
    reach = 0.55 + 0.12 * streaks + 0.3 * _scorch_lumps(x / SCORCH_SIZE, y / SCORCH_SIZE)
    dark = max(0.0, 1 - r / reach) ** 0.7
    return (20, 16, 12, int(235 * dark))


def edge_glow(x, y):
    """White that thickens toward the screen's edges and clears in the middle; the HUD tints
    it red for a hit taken and dark for low health."""
    s = 127
    u, v = abs(x - s / 2) / (s / 2), abs(y - s / 2) / (s / 2)
    d = max(0.0, (u ** 4 + v ** 4) ** 0.25 - 0.7) / 0.3
    return (255, 255, 255, int(255 * min(1.0, d) ** 1.5))


def damage_arrow(x, y):
    """A long, narrow arrowhead pointing up, toward whoever fired; the HUD turns it. Narrow, so
    it cannot be read as pointing anywhere else once turned."""
    s = 63
    u = abs(x - s / 2) / (s / 2)  # 0 on the axis, 1 at the sides
    v = y / s                     # 0 at the tip, 1 at the base
    inside = v < 0.95 and u < v * 0.6 and not (v > 0.7 and u < (v - 0.7) * 1.2)
    return (255, 255, 255, 255) if inside else (0, 0, 0, 0)


def hit_marker(x, y):
    """Four short diagonal strokes round a clear centre: the X around the crosshair."""
    s = 63
    u, v = x - s / 2, y - s / 2
    on_diagonal = min(abs(u - v), abs(u + v)) < 4.5
    r = max(abs(u), abs(v))
    return (255, 255, 255, 255) if on_diagonal and 14 < r < 30 else (0, 0, 0, 0)


def ally_marker(x, y):
    """A green chevron pointing down at the ally below it, with a dark rim that keeps it
    readable against the sky and bright ground."""
    s = 63
    u = abs(x - s / 2) / (s / 2)  # 0 on the axis, 1 at the sides
    v = y / s                     # 0 at the top, 1 at the bottom (the point)
    # The band between two downward V lines: points whose height below the arms' top edge
    # lies within the chevron's thickness.
    d = v - (0.15 + 0.7 * (1 - u))
    # Clear margins all round: the edge texels would show at the opposite edge.
    inside = u < 0.88 and 0.08 < v < 0.92 and -0.34 < d < 0.0
    rim = u < 0.94 and 0.04 < v < 0.96 and -0.42 < d < 0.08
    if inside:
        return (70, 230, 90, 255)
    if rim:
        return (10, 40, 15, 220)
    return (0, 0, 0, 0)


STAR_SIZE = 128
# A regular five-pointed star, point up, as its ten corners (outer, inner, outer, ...).
STAR_CORNERS = [(STAR_SIZE / 2 + r * math.sin(a), STAR_SIZE / 2 + 2 - r * math.cos(a))
                for k in range(10)
                for a, r in [(k * math.pi / 5, 60 if k % 2 == 0 else 60 * 0.382)]]


def star_distance(x, y):
    """Signed distance in texels from the texel centre to the star's edge, negative inside."""
    px, py = x + .5, y + .5
    nearest, inside = float("inf"), False
    for (ax, ay), (bx, by) in zip(STAR_CORNERS, STAR_CORNERS[1:] + STAR_CORNERS[:1]):
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)))
        nearest = min(nearest, math.hypot(px - ax - t * ex, py - ay - t * ey))
        if (ay > py) != (by > py) and px < ax + (py - ay) * ex / ey:
            inside = not inside
    return -nearest if inside else nearest


def coverage(d):
    """How much of a texel a shape covers whose edge lies `d` texels away (inside negative):
    a one-texel ramp, so the edge stays smooth at any size."""
    return max(0.0, min(1.0, 0.5 - d))


def star(x, y):
    """A filled white star, tinted by the image that shows it (an earned star)."""
    return (255, 255, 255, int(255 * coverage(star_distance(x, y))))


def star_outline(x, y):
    """A white star outline over a faint fill: the place of a star not earned."""
    d = star_distance(x, y)
    rim = coverage(d) * coverage(-d - 7)
    return (255, 255, 255, int(255 * max(rim, 0.25 * coverage(d))))


def write_all(asset_dir):
    out = os.path.join(asset_dir, "textures")
    tiles = {
        "asphalt": (1, (70, 70, 74), 14, 0.02),
        "concrete": (2, (150, 150, 145), 12, 0.01),
        "grass": (3, (70, 120, 50), 22, 0.0),
        "sand": (4, (200, 175, 120), 14, 0.01),
        "steel": (5, (95, 105, 115), 8, 0.0),
        "camo": (6, (85, 100, 60), 30, 0.0),
    }
    for name, (seed, base, spread, speckle) in tiles.items():
        write_png(os.path.join(out, name + ".png"), 64, 64,
                  noise_tile(seed, base, spread, 64, speckle))
    write_png(os.path.join(out, "crate.png"), 64, 64, planks)
    write_png(os.path.join(out, "brick.png"), 64, 64, bricks)
    write_png(os.path.join(out, "lock.png"), 64, 64, lock_marker)
    write_png(os.path.join(out, "bullet_hole.png"), 32, 32, bullet_hole)
    write_png(os.path.join(out, "muzzle_flash.png"), FLASH_SIZE, FLASH_SIZE, muzzle_flash)
    write_png(os.path.join(out, "soft_dot.png"), 32, 32, soft_dot)
    write_png(os.path.join(out, "smoke_puff.png"), PUFF_SIZE, PUFF_SIZE, smoke_puff)
    write_png(os.path.join(out, "scorch.png"), SCORCH_SIZE, SCORCH_SIZE, scorch)
    write_png(os.path.join(out, "edge_glow.png"), 128, 128, edge_glow)
    write_png(os.path.join(out, "damage_arrow.png"), 64, 64, damage_arrow)
    write_png(os.path.join(out, "hit_marker.png"), 64, 64, hit_marker)
    write_png(os.path.join(out, "ally_marker.png"), 64, 64, ally_marker)
    write_png(os.path.join(out, "star.png"), STAR_SIZE, STAR_SIZE, star)
    write_png(os.path.join(out, "star_outline.png"), STAR_SIZE, STAR_SIZE, star_outline)
