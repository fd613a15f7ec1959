"""The seven guns: their models, their Weapon settings and their shop details."""

import math

from scene import comp, mesh, obj, rgba, template_ref

T = template_ref
GUN_LAYER = 8  # drawn only by the gun camera, over the world
# The player's view (missions.py) and how far a gun's zoom narrows it (the Weapon's own).
VIEW_DEGREES = 60
ZOOM_DEGREES = 20

# name, type, ammo, damage, fire rate, magazine, price, colour, zoomable (the guns with sights),
# extra Weapon fields
GUNS = [
    dict(name="M9 Pistol", type="Pistol", damage=34, rate=0.22, mag=999, price=0,
         colour=(.32, .33, .36), sound="pistol_shot", length=.32, bulk=.09, zoom=True),
    dict(name="AK Rifle", type="Rifle", damage=25, rate=0.1, mag=100, price=1500,
         colour=(.35, .22, .12), sound="rifle_shot", length=.75, bulk=.1, zoom=True),
    dict(name="Pump Shotgun", type="Shotgun", damage=22, rate=0.85, mag=400, price=3000,
         colour=(.28, .2, .14), sound="shotgun_shot", length=.8, bulk=.12, errorLimit=2.5,
         zoom=True),
    dict(name="Marksman DMR", type="Pistol", damage=100, rate=0.45, mag=600, price=4500,
         colour=(.2, .24, .18), sound="rifle_shot", length=1.0, bulk=.09, zoom=True,
         scope=True),
    dict(name="Minigun", type="GatlingGun", damage=20, rate=0.05, mag=3000, price=7000,
         colour=(.3, .3, .32), sound="rifle_shot", length=.9, bulk=.18, torque=12,
         errorLimit=1.2),
    dict(name="Grenade Launcher", type="GrenadeLauncher", ammo="Projectile", damage=100,
         rate=0.9, mag=200, price=9000, colour=(.22, .3, .2), sound="shotgun_shot",
         length=.7, bulk=.16, projectile="gl_grenade", launch=18, force=900),
    dict(name="Rocket Launcher", type="MissileLauncher", ammo="Projectile", damage=100,
         rate=1.2, mag=2, price=12000, colour=(.3, .34, .24), sound="explosion", length=1.1,
         bulk=.2, projectile="missile", launch=8, force=1200, lock=True),
]

# A magazine this big lasts a mission; the game's HUD calls it unlimited at the same size.
UNLIMITED_MAGAZINE = 999

# Pickups 7 to 9 give the shotgun, the minigun and the grenade launcher for the mission.
PICKUP_GUNS = [2, 4, 5]


DARK = (.08, .08, .09)      # barrels, grips, magazines
STEEL = (.2, .21, .23)      # receivers and frames


def part(name, shape, colour, size, position, rotation=None, children=(), id=None):
    return obj(name, [mesh(shape, rgba(*colour), size)], list(children), id=id,
               position=position, rotation=rotation)


def lighter(colour, by=1.3):
    return tuple(min(1, v * by) for v in colour)


def barrel(diameter, start, end, y):
    """A barrel along z from `start` to `end` (the unit cylinder is 2 long) with a muzzle ring."""
    length = end - start
    return [part("Barrel", "cylinder", DARK, (diameter, length / 2, diameter),
                 (0, y, start + length / 2), (90, 0, 0)),
            part("Muzzle ring", "cylinder", DARK, (diameter * 1.5, .012, diameter * 1.5),
                 (0, y, end - .012), (90, 0, 0))]


def sights(B, front_z, rear_z, y):
    return [part("Front sight", "box", DARK, (B * .14, B * .45, B * .14), (0, y + B * .2, front_z)),
            part("Rear sight", "box", DARK, (B * .45, B * .22, B * .2), (0, y + B * .1, rear_z))]


def grip(B, z, length=1.8):
    return part("Grip", "box", DARK, (B * .75, B * length, B * .95), (0, -B * 1.2, z), (16, 0, 0))


def stock(g, B, L, z, length):
    return part("Stock", "box", g["colour"], (B * .75, B * 1.25, L * length),
                (0, -B * .35, z), (-7, 0, 0))


def model(g, prefix):
    """The gun as the first-person view shows it up close: receiver, barrel with its muzzle,
    sights, grip, stock or frame, the magazine the reload takes out, and the moving part that
    kicks back on each shot (slide, bolt, pump, or the minigun's barrels)."""
    kind = g["type"]
    c = g["colour"]
    L, B = g["length"], g["bulk"]
    moving_id = prefix + "moving"
    moving = lambda *children, position: obj("Slide rest", [], [
        obj("Slide", [], list(children), id=moving_id)], position=position)
    if kind == "Pistol" and not g.get("scope"):
        parts = [
            part("Body", "box", STEEL, (B * .9, B * .8, L * .6), (0, -B * .1, L * .1)),
            moving(part("Slide block", "box", lighter(c), (B, B * .6, L * .62), (0, 0, 0)),
                   *sights(B, L * .28, -L * .16, B * .3), position=(0, B * .55, L * .12)),
            *barrel(B * .35, L * .36, L * .5, B * .55),
            grip(B, -L * .14, 2.1),
            part("Trigger guard", "box", DARK, (B * .15, B * .12, B * .9), (0, -B * .75, L * .08)),
            part("Magazine", "box", DARK, (B * .7, B * .3, B * .9), (0, -B * 2.35, -L * .22),
                 (16, 0, 0)),
        ]
    elif kind in ("Rifle", "Pistol"):  # the assault rifle and the scoped marksman rifle
        scoped = g.get("scope")
        furniture = c if not scoped else lighter(c, .8)
        parts = [
            part("Body", "box", STEEL if not scoped else c, (B, B * 1.2, L * .42), (0, 0, L * .04)),
            moving(part("Bolt cover", "box", lighter(STEEL), (B * 1.02, B * .4, L * .3), (0, 0, 0)),
                   position=(0, B * .75, L * .02)),
            part("Handguard", "box", furniture, (B * 1.1, B * 1.05, L * .26),
                 (0, B * .05, L * .38)),
            *barrel(B * .42, L * .5, L * .8, B * .2),
            grip(B, -L * .12),
            stock(g, B, L, -L * .3, .26),
            part("Magazine", "box", DARK, (B * .7, B * 1.7, B * 1.05), (0, -B * 1.35, L * .18),
                 (-14 if not scoped else -4, 0, 0),
                 [part("Magazine tip", "box", DARK, (B * .68, B * 1.1, B * .95),
                       (0, -B * 1.1, B * .3), (-18, 0, 0))] if not scoped else []),
        ]
        if scoped:
            parts += [
                part("Scope", "cylinder", DARK, (B * .6, L * .12, B * .6), (0, B * 1.45, L * .06),
                     (90, 0, 0), [
                         part("Eyepiece", "cylinder", DARK, (B * .8, .02, B * .8),
                              (0, -L * .12, 0)),
                         part("Objective", "cylinder", DARK, (B * .9, .025, B * .9),
                              (0, L * .12, 0))]),
                part("Front mount", "box", DARK, (B * .3, B * .5, B * .3), (0, B * .95, L * .14)),
                part("Rear mount", "box", DARK, (B * .3, B * .5, B * .3), (0, B * .95, -L * .02)),
            ]
        else:
            parts += sights(B, L * .72, L * .28, B * .6)
    elif kind == "Shotgun":
        parts = [
            part("Body", "box", STEEL, (B, B * 1.1, L * .3), (0, 0, -L * .02)),
            *barrel(B * .38, L * .12, L * .78, B * .25),
            part("Magazine tube", "cylinder", DARK, (B * .32, L * .22, B * .32),
                 (0, -B * .2, L * .36), (90, 0, 0)),
            moving(part("Pump", "box", c, (B * .8, B * .62, L * .2), (0, 0, 0)),
                   position=(0, -B * .2, L * .4)),
            part("Bead", "sphere", (.8, .8, .75), (B * .15, B * .15, B * .15),
                 (0, B * .5, L * .76)),
            grip(B, -L * .12, 1.6),
            stock(g, B, L, -L * .3, .26),
        ]
    elif kind == "GatlingGun":
        barrels = [part("Barrel", "cylinder", DARK, (.035, L * .3, .035), (.045 * dx, .045 * dy, 0),
                        (90, 0, 0))
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (.7, .7), (-.7, -.7))]
        parts = [
            part("Body", "box", c, (B, B * 1.4, L * .55), (0, 0, L * .1)),
            obj("Barrels", [], [obj("Spin", [], barrels, id=moving_id)], position=(0, 0, L * .55)),
            part("Front clamp", "cylinder", STEEL, (.15, .015, .15), (0, 0, L * .8), (90, 0, 0)),
            part("Rear clamp", "cylinder", STEEL, (.15, .015, .15), (0, 0, L * .42), (90, 0, 0)),
            part("Carry handle", "box", DARK, (B * .2, B * .25, L * .35), (0, B * .95, L * .1)),
            part("Front handle", "box", DARK, (B * .3, B * .9, B * .3), (0, -B * .95, L * .3)),
            grip(B, -L * .1, 1.4),
            part("Ammo box", "box", lighter(c, .7), (B * .9, B * 1.1, L * .3),
                 (-B * .8, -B * .4, 0)),
        ]
    elif kind == "GrenadeLauncher":
        parts = [
            part("Body", "box", STEEL, (B * .7, B * .8, L * .3), (0, -B * .1, -L * .05)),
            *barrel(.12, L * .2, L * .75, B * .2),
            moving(part("Barrel latch", "box", lighter(c), (B * .5, B * .25, L * .2), (0, 0, 0)),
                   position=(0, B * .6, L * .35)),
            part("Magazine", "cylinder", c, (B * 1.5, B * .55, B * 1.5), (0, B * .05, L * .05),
                 (90, 0, 0)),
            part("Front grip", "box", DARK, (B * .35, B * 1.0, B * .4), (0, -B * .75, L * .45)),
            *sights(B, L * .7, L * .18, B * .5),
            grip(B, -L * .16, 1.3),
            stock(g, B, L, -L * .38, .22),
        ]
    else:  # the rocket launcher: a long tube on the shoulder with a rocket in its mouth
        parts = [
            part("Body", "cylinder", c, (B * .9, L * .45, B * .9), (0, 0, L * .15), (90, 0, 0)),
            part("Rear flare", "cylinder", lighter(c, .8), (B * 1.15, L * .04, B * 1.15),
                 (0, 0, -L * .3), (90, 0, 0)),
            part("Front ring", "cylinder", lighter(c, .8), (B * 1.05, L * .02, B * 1.05),
                 (0, 0, L * .58), (90, 0, 0)),
            part("Magazine", "cylinder", (.35, .38, .3), (B * .6, L * .05, B * .6), (0, 0, L * .63),
                 (90, 0, 0), [part("Warhead", "sphere", (.5, .1, .08), (B * .6, B * .9, B * .6),
                                   (0, L * .05, 0))]),
            moving(part("Safety", "box", DARK, (B * .2, B * .15, B * .3), (0, 0, 0)),
                   position=(0, B * .5, -L * .05)),
            part("Sight", "box", DARK, (B * .25, B * .4, B * .6), (-B * .55, B * .35, L * .1)),
            grip(B, -L * .05, 1.1),
            part("Front grip", "box", DARK, (B * .3, B * .8, B * .35), (0, -B * .7, L * .25)),
        ]
    return parts, moving_id


def magazine_rest(parts):
    """Where the gun's magazine sits in its model, or None for a gun without one."""
    for p in parts:
        if p["name"] == "Magazine":
            return p.get("position", [0, 0, 0])
    return None


def reload_clip(g, parts):
    """The "Reload" clip: the gun dips and tilts while the magazine drops out of it and a full
    one goes in, then the gun comes back."""
    tracks = [
        {"path": "Model", "keys": [
            {"t": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
            {"t": .4, "position": [0, -.12, 0], "rotation": [25, 0, 15]},
            {"t": .9, "position": [0, -.12, 0], "rotation": [25, 0, 15]},
            {"t": 1.2, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}]
    rest = magazine_rest(parts)
    if rest is not None:
        out = [rest[0], round(rest[1] - .25, 4), rest[2]]
        tracks.append({"path": "Model/Magazine", "keys": [
            {"t": 0, "position": list(rest)}, {"t": .3, "position": list(rest)},
            {"t": .5, "position": out}, {"t": .75, "position": out},
            {"t": .95, "position": list(rest)}]})
    return {"name": "Reload", "length": 1.2, "wrap": "once", "tracks": tracks}


def weapon(index, g, hud, prefix):
    """A held gun: model, Weapon and reload animation. `hud` names the shared HUD objects."""
    parts, moving = model(g, prefix)
    projectile = g.get("projectile")
    # What a shot ray throws up where it strikes, by the surface struck.
    strikes = {} if projectile else {
        "impactEffect": T("fx_hit"), "sparksEffect": T("fx_hit_sparks"),
        "splintersEffect": T("fx_hit_splinters"), "mistEffect": T("fx_hit_mist")}
    w = comp("Weapon", weaponType=g["type"], ammoType=g.get("ammo", "Raycast"),
             BulletTemplate=T(projectile or "fx_tracer"), BulletSpawnPoint=prefix + "muzzle",
             MuzzleFlashTemplate=T("fx_muzzle"), MovableModel=moving,
             Healt_bg=hud["health_bg"], img=hud["health_bar"], healtshown=hud["health_text"],
             reloading=hud["reloading"], Shotbtn1=hud["shoot"], ShootBtn2=hud["final_shot"],
             Bullet_Pos=hud["final_point"], Head=hud["camera"], Blood=T("fx_blood"),
             errorLimit=g.get("errorLimit", 0.5), Damage=g["damage"], Force=g.get("force", 10),
             launchForce=g.get("launch", 50), sliderDis=0.06 if g["type"] != "GatlingGun" else 0,
             sliderSpeed=1, sliderTorque=g.get("torque", 0), recoilVertical=0.05,
             ShootingSounds=[g["sound"]], FireRate=g["rate"], zoomable=g.get("zoom", False),
             lockTarget=g.get("lock", False), lockDistance=400,
             enemyTags=["HitBox", "Finish"] if g.get("lock") else None,
             bulletcounter=g["mag"], croshairs=[hud["crosshair"], hud["crosshair_on"]],
             gameplay_btn=hud["fire_controls"], **strikes)
    anim = comp("Animation", clips=[reload_clip(g, parts)], play_automatically=False)
    return obj(g["name"], [w, anim], [
        obj("Model", [], parts, layer=GUN_LAYER),
        obj("Muzzle", id=prefix + "muzzle", position=(0, g["bulk"] * .2, g["length"] * .7))],
        id=prefix + "gun", active=False, position=(.26, -.24, .55),
        layer=GUN_LAYER)


def showcase_model(index, g, prefix):
    """The gun as the weapons panel shows it: bigger, turning under a finger drag."""
    parts, _ = model(g, prefix)
    return obj(g["name"], [comp("TouchRotation")], parts, id=prefix + "model", active=False,
               scale=(2.2, 2.2, 2.2), rotation=(0, 90, 0))


def detail_lines(g):
    rate = round(1 / g["rate"], 1)
    mag = "unlimited" if g["mag"] >= UNLIMITED_MAGAZINE else str(g["mag"])
    return [("Damage", str(g["damage"]) + (" x10" if g["type"] == "Shotgun" else "")),
            ("Fire rate", "%s / s" % rate), ("Magazine", mag),
            ("Zoom", zoom_text(g)),
            ("Price", "owned" if g["price"] == 0 else str(g["price"]))]


def zoom_text(g):
    """How much nearer the zoom brings things: "1.6x", or "none" for a gun without sights."""
    if not g.get("zoom"):
        return "none"
    half = math.radians(VIEW_DEGREES / 2)
    narrowed = math.radians((VIEW_DEGREES - ZOOM_DEGREES) / 2)
    return "%.1fx" % (math.tan(half) / math.tan(narrowed))
