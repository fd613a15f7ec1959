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


def model(g, prefix):
    """The gun's model: a body, a barrel and a moving part (slide, bolt or barrel group)."""
    c = rgba(*g["colour"])
    dark = rgba(.08, .08, .09)
    L, B = g["length"], g["bulk"]
    parts = [obj("Body", [mesh("box", c, (B, B * 1.4, L * .55))], position=(0, 0, L * .1)),
             obj("Grip", [mesh("box", dark, (B * .8, B * 2, B))], position=(0, -B * 1.4, -L * .1),
                 rotation=(15, 0, 0))]
    moving_id = prefix + "moving"
    if g["type"] == "GatlingGun":
        barrels = [obj("Barrel", [mesh("cylinder", dark, (.035, L * .3, .035))],
                       position=(.045 * dx, .045 * dy, 0), rotation=(90, 0, 0))
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (.7, .7), (-.7, -.7))]
        parts.append(obj("Barrels", [], [obj("Spin", [], barrels, id=moving_id)],
                         position=(0, 0, L * .55)))
    else:
        radius = .06 if g["type"] in ("GrenadeLauncher", "MissileLauncher") else .025
        parts.append(obj("Barrel", [mesh("cylinder", dark, (radius * 2, L * .25, radius * 2))],
                         position=(0, B * .2, L * .55), rotation=(90, 0, 0)))
        parts.append(obj("Slide rest", [], [
            obj("Slide", [mesh("box", rgba(*(v * 1.3 for v in g["colour"])),
                               (B * 1.05, B * .5, L * .4))], id=moving_id)],
            position=(0, B * .9, L * .05)))
    if g.get("scope"):
        parts.append(obj("Scope", [mesh("cylinder", dark, (.06, .12, .06))],
                         position=(0, B * 1.5, L * .1), rotation=(90, 0, 0)))
    if g["type"] == "Rifle":
        parts.append(obj("Magazine", [mesh("box", dark, (B * .7, B * 2.2, B))],
                         position=(0, -B * 1.5, L * .3), rotation=(-10, 0, 0)))
    return parts, moving_id


def reload_clip():
    """The "Reload" clip: the model dips and tilts, then comes back."""
    return {"name": "Reload", "length": 1.2, "wrap": "once", "tracks": [
        {"path": "Model", "keys": [
            {"t": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
            {"t": .4, "position": [0, -.12, 0], "rotation": [25, 0, 15]},
            {"t": .9, "position": [0, -.12, 0], "rotation": [25, 0, 15]},
            {"t": 1.2, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}]}


def weapon(index, g, hud, prefix):
    """A held gun: model, Weapon and reload animation. `hud` names the shared HUD objects."""
    parts, moving = model(g, prefix)
    projectile = g.get("projectile")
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
             gameplay_btn=hud["fire_controls"])
    anim = comp("Animation", clips=[reload_clip()], play_automatically=False)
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
