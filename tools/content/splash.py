"""The splash scene: the title over a turning rack of the game's guns, revealed one by one,
then on to the menu (at once on a tap)."""

import math

import guns as G
from scene import (SPLASH_SECONDS, at, binding, comp, full, label, loading_bar, mesh, obj, rgba,
                   write_scene)


def scene():
    rack = []
    for k, g in enumerate(G.GUNS):
        a = k / len(G.GUNS) * 2 * math.pi
        model = G.showcase_model(k, g, "splash%d_" % k)
        model["components"] = []  # the rack turns them, not a finger
        model["position"] = [round(math.sin(a) * 1.6, 3), 0, round(math.cos(a) * 1.6, 3)]
        model["rotation"] = [0, round(math.degrees(a) + 90, 1), 0]
        model["scale"] = [2.6, 2.6, 2.6]
        model["position"][1] = 0.4
        rack.append(model)
    title = label("Title", at(.5, .2, 1000, 110), "STRIKEPOINT", 96, (1, .85, .2, 1),
                  id="splash_title", active=False)
    ids = [m["id"] for m in rack] + ["splash_title"]
    return [
        obj("Camera", [comp("Camera", field_of_view=50, background=[.16, .2, .28])],
            tag="MainCamera", position=(0, 1.6, -5.5), rotation=(12, 0, 0)),
        obj("Floor", [mesh("cylinder", rgba(.45, .47, .5), (5, .1, 5))], position=(0, -.5, 0)),
        obj("Rack", [comp("autorotate", x=0, y=1, z=0, tavrine=ids)], rack),
        # Under the tap-catching canvas, so a tap on the bar skips too.
        obj("Bar canvas", [full()], [loading_bar("Splash bar", at(.5, .9, 420, 10),
                                                 SPLASH_SECONDS)]),
        # A tap anywhere skips to the menu.
        obj("Canvas", [full(), comp("Button", on_click=[binding("splash_loader", "SplashLoader",
                                                                "Skip")])], [
            title,
            label("Tagline", at(.5, .82, 900, 40), "a mission shooter for your thumbs", 26,
                  (1, 1, 1, .8)),
            label("Skip hint", at(.5, .95, 400, 24), "tap to skip", 16, (1, 1, 1, .6))]),
        obj("Loader", [comp("SplashLoader")], id="splash_loader"),
    ]


def write_all(asset_dir):
    write_scene(asset_dir, "splash", scene())
