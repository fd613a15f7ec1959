"""The game's icon: a gun sight over a dusk-orange disc, for the desktop entry and the web app.

Drawn at each size from the shapes themselves (4 samples per pixel), so small icons stay sharp.
"""

import math
import os

from textures import write_png

SIZES = (192, 256, 512)

BACKGROUND_TOP = (236, 120, 40)
BACKGROUND_BOTTOM = (150, 40, 30)
SIGHT = (255, 248, 235)
SHADOW = (40, 14, 10)


def coverage(u, v):
    """What covers the point (u, v) in [-1, 1]: 'sight', 'shadow', 'disc' or None."""
    r = math.hypot(u, v)
    if r > 0.96:
        return None

    def sight_at(x, y):
        d = math.hypot(x, y)
        ring = 0.50 < d < 0.60
        dot = d < 0.08
        arm = (abs(x) < 0.045 and 0.22 < abs(y) < 0.82) or \
              (abs(y) < 0.045 and 0.22 < abs(x) < 0.82)
        return ring or dot or arm

    if sight_at(u, v):
        return "sight"
    if sight_at(u - 0.035, v - 0.035):
        return "shadow"
    return "disc"


def pixel_for(size):
    def pixel(x, y):
        total = [0.0, 0.0, 0.0, 0.0]
        for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
            u = (x + sx) / size * 2 - 1
            v = (y + sy) / size * 2 - 1
            what = coverage(u, v)
            if what is None:
                continue
            t = (v + 1) / 2
            disc = [BACKGROUND_TOP[i] * (1 - t) + BACKGROUND_BOTTOM[i] * t for i in range(3)]
            colour = {"sight": SIGHT, "shadow": SHADOW, "disc": disc}[what]
            for i in range(3):
                total[i] += colour[i] * 255  # weighted by coverage: edges fade to clear
            total[3] += 255
        if total[3] == 0:
            return (0, 0, 0, 0)
        alpha = total[3] / 4
        return tuple(round(total[i] / total[3]) for i in range(3)) + (round(alpha),)
    return pixel


def write_all(asset_dir):
    out = os.path.join(asset_dir, "icons")
    for size in SIZES:
        write_png(os.path.join(out, "strikepoint-%d.png" % size), size, size, pixel_for(size))
