"""The surfaces the maps are built of, each drawn from one height field: the colour texture
(NAME.png) reads the field (mortar lighter in its grooves, pits darker), and the normal map
(NAME_normal.png) is the field's slope, so colour and relief always line up.

A normal map holds the surface normal in the texture's own frame, each component mapped from
[-1, 1] to [0, 255]: red along +u (the image's columns, left to right), green along +v (its
rows, top to bottom: the renderer uploads the top row as v = 0) and blue out of the surface.
Its alpha is the roughness, 0 (polished) to 255 (matte): how wide and how faint the sun's
highlight is. A surface without relief has no normal map; the renderer takes it as flat.
"""

import math
import os
import random

from textures import noise_tile, write_png

SIZE = 128


def periodic_noise(seed, cells, size=SIZE):
    """Smooth value noise in [0, 1] on a `cells` x `cells` lattice that wraps at the tile's
    edges, so the tile repeats without a seam. Returns the size x size grid."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    step = size / cells
    grid = []
    for y in range(size):
        fy, ty = divmod(y / step, 1)
        iy = int(fy)
        sy = ty * ty * (3 - 2 * ty)
        row = []
        for x in range(size):
            fx, tx = divmod(x / step, 1)
            ix = int(fx)
            sx = tx * tx * (3 - 2 * tx)
            a, b = lattice[iy][ix], lattice[iy][(ix + 1) % cells]
            c, d = lattice[(iy + 1) % cells][ix], lattice[(iy + 1) % cells][(ix + 1) % cells]
            row.append((a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy)
        grid.append(row)
    return grid


def fractal_noise(seed, octaves, size=SIZE):
    """Octaves of periodic noise from 4 cells up, each half as strong; in about [0, 1]."""
    layers = [periodic_noise(seed * 31 + i, 4 << i, size) for i in range(octaves)]
    total = sum(0.5 ** i for i in range(octaves))
    return [[sum(layers[i][y][x] * 0.5 ** i for i in range(octaves)) / total
             for x in range(size)] for y in range(size)]


def ramp(d, width):
    """0 at a groove's middle rising smoothly to 1 at `width` texels from it."""
    t = max(0.0, min(1.0, d / width))
    return t * t * (3 - 2 * t)


def shade(base, amount):
    return tuple(c * amount for c in base)


class Surface:
    """One surface: its height field (SIZE x SIZE, in texels of depth), colour per texel from
    that field, and roughness per texel."""

    def __init__(self, name, height, colour, roughness):
        self.name = name
        self.height = height          # [y][x]
        self.colour = colour          # (x, y) -> (r, g, b)
        self.roughness = roughness    # (x, y) -> 0..1


def slope(height, x, y):
    """The height field's slope (dh/du, dh/dv) at a texel, by central differences across the
    tile's wrapped edges."""
    n = len(height)
    dx = (height[y][(x + 1) % n] - height[y][(x - 1) % n]) / 2
    dy = (height[(y + 1) % n][x] - height[(y - 1) % n][x]) / 2
    return dx, dy


def normal_at(height, x, y):
    """The unit normal of the field at a texel, in the texture's frame (u, v, out)."""
    dx, dy = slope(height, x, y)
    length = math.sqrt(dx * dx + dy * dy + 1)
    return -dx / length, -dy / length, 1 / length


def encode(c):
    return round((c * 0.5 + 0.5) * 255)


def write_surface(out, surface):
    h = surface.height
    write_png(os.path.join(out, surface.name + ".png"), SIZE, SIZE,
              lambda x, y: (*surface.colour(x, y), 255))

    def normal_pixel(x, y):
        n = normal_at(h, x, y)
        return (encode(n[0]), encode(n[1]), encode(n[2]), round(255 * surface.roughness(x, y)))
    write_png(os.path.join(out, surface.name + "_normal.png"), SIZE, SIZE, normal_pixel)


# ---- the surfaces ---------------------------------------------------------------------------

BRICK_ROW = 16      # 8 courses per tile
BRICK_LENGTH = 32   # 4 bricks per course, each course shifted half a brick
MORTAR = 1.5        # half the mortar joint's width, in texels


def brick():
    face = fractal_noise(11, 4)
    hollows = periodic_noise(12, 32)

    def joint_distance(x, y):
        row = y // BRICK_ROW
        shift = (row % 2) * BRICK_LENGTH // 2
        across = min(y % BRICK_ROW, BRICK_ROW - y % BRICK_ROW)
        along = min((x + shift) % BRICK_LENGTH, BRICK_LENGTH - (x + shift) % BRICK_LENGTH)
        return min(across, along)

    def brick_id(x, y):
        row = y // BRICK_ROW
        return row, (x + (row % 2) * BRICK_LENGTH // 2) // BRICK_LENGTH

    # Bricks stand 2.5 texels proud of the mortar, their edges rounded, their faces worn.
    height = [[2.5 * ramp(joint_distance(x, y) - MORTAR, 2.0) +
               0.6 * face[y][x] - 0.5 * max(0.0, hollows[y][x] - 0.7)
               for x in range(SIZE)] for y in range(SIZE)]

    def colour(x, y):
        if joint_distance(x, y) <= MORTAR:
            return shade((190, 185, 175), 0.9 + 0.1 * face[y][x])
        row, col = brick_id(x, y)
        tint = (col * 13 + row * 29) % 25
        return shade((150 + tint, 70 + tint // 2, 50), 0.8 + 0.3 * face[y][x])

    return Surface("brick", height, colour,
                   lambda x, y: 0.95 if joint_distance(x, y) <= MORTAR else 0.85)


SLABS = 4  # concrete slabs across the tile


def concrete():
    grain = fractal_noise(21, 5)
    rng = random.Random(22)
    pits = [(rng.uniform(0, SIZE), rng.uniform(0, SIZE), rng.uniform(0.8, 1.8))
            for _ in range(90)]
    slab = SIZE // SLABS

    def pit_depth(x, y):
        depth = 0.0
        for px, py, r in pits:
            # Wrapped distance, so pits near an edge carry over to the opposite one.
            dx = (x - px + SIZE / 2) % SIZE - SIZE / 2
            dy = (y - py + SIZE / 2) % SIZE - SIZE / 2
            d2 = (dx * dx + dy * dy) / (r * r)
            if d2 < 1:
                depth = max(depth, 1 - d2)
        return depth

    def seam(x, y):
        return min(x % slab, slab - x % slab, y % slab, slab - y % slab)

    pit = [[pit_depth(x, y) for x in range(SIZE)] for y in range(SIZE)]
    height = [[1.5 * ramp(seam(x, y) - 0.5, 1.5) + 0.8 * grain[y][x] - 1.2 * pit[y][x]
               for x in range(SIZE)] for y in range(SIZE)]

    def colour(x, y):
        dark = 0.25 * (1 - ramp(seam(x, y) - 0.5, 1.5)) + 0.3 * pit[y][x]
        return shade((150, 150, 145), 0.85 + 0.3 * grain[y][x] - dark)

    return Surface("concrete", height, colour, lambda x, y: 0.9 + 0.1 * pit[y][x])


RIPPLES = 8  # sand ripples across the tile


def sand():
    wander = fractal_noise(31, 3)
    grain = periodic_noise(32, 64)
    # Ripples run across v, bent by slow noise; a whole number of them spans the tile.
    height = [[0.8 * math.sin(2 * math.pi * (RIPPLES * y / SIZE + 1.5 * wander[y][x])) +
               0.4 * grain[y][x] for x in range(SIZE)] for y in range(SIZE)]

    # Faintly lighter on the crests: the ripples show mostly by the light they catch, so the
    # same texture on a wall reads as rough sandstone rather than as stripes.
    def colour(x, y):
        return shade((200, 175, 120), 0.93 + 0.025 * height[y][x] + 0.08 * grain[y][x])

    return Surface("sand", height, colour, lambda x, y: 1.0)


def asphalt():
    stones = periodic_noise(41, 64)
    tar = fractal_noise(42, 4)
    height = [[0.8 * stones[y][x] + 0.3 * tar[y][x] for x in range(SIZE)] for y in range(SIZE)]

    def colour(x, y):
        return shade((70, 70, 74), 0.75 + 0.45 * stones[y][x] + 0.1 * tar[y][x])

    return Surface("asphalt", height, colour, lambda x, y: 0.8 - 0.15 * stones[y][x])


BOARD = 32  # four boards across a crate's face


def crate():
    grain = [[0.0] * SIZE for _ in range(SIZE)]
    streaks = periodic_noise(51, 8)
    fibres = periodic_noise(52, 64)
    for y in range(SIZE):
        for x in range(SIZE):
            # The grain runs along the boards (u): fibres stretched eight times along x.
            grain[y][x] = fibres[(y + int(6 * streaks[y][x])) % SIZE][(x // 8) % SIZE]

    def gap(x, y):
        return min(y % BOARD, BOARD - y % BOARD, x, SIZE - x)

    height = [[2.0 * ramp(gap(x, y) - 1.0, 1.5) + 0.5 * grain[y][x] for x in range(SIZE)]
              for y in range(SIZE)]

    def colour(x, y):
        board = (y // BOARD) % 2
        groove = 1 - ramp(gap(x, y) - 1.0, 1.5)
        return shade((150, 105, 60),
                     0.85 + 0.08 * board + 0.2 * grain[y][x] - 0.45 * groove)

    return Surface("crate", height, colour, lambda x, y: 0.75)


PANEL = 64   # steel panels across the tile
RIVET = 8    # rivets along the seams


def steel():
    wear = fractal_noise(61, 4)

    def seam(x, y):
        return min(x % PANEL, PANEL - x % PANEL, y % PANEL, PANEL - y % PANEL)

    def rivet(x, y):
        """A round head 2.5 texels across on the seams' sides, every RIVET texels."""
        best = 0.0
        for cx in (4, PANEL - 4):
            for cy_step in range(0, PANEL, RIVET):
                for dx, dy in ((x % PANEL - cx, y % PANEL - cy_step - RIVET / 2),
                               (y % PANEL - cx, x % PANEL - cy_step - RIVET / 2)):
                    d2 = (dx * dx + dy * dy) / 2.5 ** 2
                    if d2 < 1:
                        best = max(best, math.sqrt(1 - d2))
        return best

    head = [[rivet(x, y) for x in range(SIZE)] for y in range(SIZE)]
    height = [[1.5 * ramp(seam(x, y) - 0.5, 1.0) + 1.5 * head[y][x] + 0.2 * wear[y][x]
               for x in range(SIZE)] for y in range(SIZE)]

    def colour(x, y):
        groove = 1 - ramp(seam(x, y) - 0.5, 1.0)
        return shade((95, 105, 115), 0.9 + 0.2 * wear[y][x] + 0.15 * head[y][x] - 0.4 * groove)

    # Worn patches are rougher than the painted panels.
    return Surface("steel", height, colour, lambda x, y: 0.3 + 0.3 * wear[y][x])


SURFACES = (brick, concrete, sand, asphalt, crate, steel)

# Surfaces without relief: grainy colour only (seed, colour, spread, speckle).
FLAT = {
    "grass": (3, (70, 120, 50), 22, 0.0),
    "camo": (6, (85, 100, 60), 30, 0.0),
}


def write_all(asset_dir):
    out = os.path.join(asset_dir, "textures")
    for make in SURFACES:
        write_surface(out, make())
    for name, (seed, base, spread, speckle) in FLAT.items():
        write_png(os.path.join(out, name + ".png"), 64, 64,
                  noise_tile(seed, base, spread, 64, speckle))
