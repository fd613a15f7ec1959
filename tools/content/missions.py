"""The four mission scenes: a shared map per mode, fifteen missions laid out on it, the player,
the team, the screen and the match controller that ties them together."""

import math
import random

import guns as G
import hud as H
import settings_panel as SP
import templates as TP
from link_preview import link_preview
from scene import (box, comp, full, mesh, obj, rgba, solid_box, sound, template_ref,
                   write_scene)

T = template_ref
HALF = 50          # the map runs from -50 to 50 on x and z
TILE = 20          # floor tiles, kept small so the controller's sweeps stay precise
MISSIONS = 15

# Each map's sky: the horizon is also the cameras' flat background, the ground the light its
# floor throws back up; the forest's low evening sun and the shipyard's hazy one stand ahead of
# the player at the start, the town's and the desert's high noon behind.
THEMES = {
    1: dict(name="Town", ground="asphalt", wall="brick",
            sky=dict(zenith=[.3, .5, .8], horizon=[.74, .8, .86], ground=[.36, .36, .37],
                     sun_colour=[1, .95, .85], sun_direction=[.3, .8, -.5]),
            enemies=["rifleman", "militia", "scout", "grenadier", "officer", "sniper",
                     "commando", "heavy", "desert", "elite"]),
    2: dict(name="Shipyard", ground="concrete", wall="steel",
            sky=dict(zenith=[.4, .5, .62], horizon=[.7, .74, .78], ground=[.45, .45, .46],
                     sun_colour=[.95, .95, .9], sun_direction=[-.25, .35, .9]),
            enemies=["scout", "rifleman", "militia", "officer", "grenadier", "sniper",
                     "heavy", "commando", "desert", "elite"]),
    3: dict(name="Forest", ground="grass", wall="camo",
            sky=dict(zenith=[.34, .5, .64], horizon=[.76, .76, .64], ground=[.3, .38, .22],
                     sun_colour=[1, .86, .64], sun_direction=[.4, .3, .85]),
            enemies=["rifleman", "scout", "sniper", "grenadier", "militia", "officer",
                     "commando", "heavy", "desert", "elite"]),
    4: dict(name="Desert", ground="sand", wall="sand",
            sky=dict(zenith=[.4, .6, .86], horizon=[.93, .84, .66], ground=[.76, .63, .43],
                     sun_colour=[1, .96, .88], sun_direction=[.2, .9, -.3]),
            enemies=["desert", "militia", "scout", "grenadier", "sniper", "officer",
                     "commando", "heavy", "rifleman", "elite"]),
}

# Enemies to beat in each mission (the clear comes with one more kill).
ENEMY_COUNTS = [2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16]

SPAWN_POINTS = [(-36 + 6 * i, 0, 30 + (3 if i % 2 else 0)) for i in range(13)]
ALLY_POINTS = [(-5, 0, -34), (5, 0, -34), (0, 0, -37)]


def start_point(i):
    return (-24 + (i % 5) * 12, 0, -32 + (i // 5) * 2)


# ---- the props of each theme ------------------------------------------------------------


def car(name, p, yaw, colour):
    return obj(name, [box((2, 1.4, 4.2), (0, .7, 0))], [
        obj("Body", [mesh("box", rgba(*colour), (2, .8, 4.2))], position=(0, .6, 0)),
        obj("Cabin", [mesh("box", rgba(.2, .25, .3), (1.8, .6, 2.2))], position=(0, 1.3, -.2)),
        *[obj("Wheel", [mesh("cylinder", rgba(.05, .05, .05), (.7, .15, .7))],
              position=(x, .35, z), rotation=(0, 0, 90)) for x in (-1, 1) for z in (-1.4, 1.4)],
    ], position=p, rotation=(0, yaw, 0))


def building(name, p, w, d, h, texture, yaw=0):
    roof = obj("Roof", [mesh("box", rgba(.3, .3, .3), (w + .4, .3, d + .4))],
               position=(0, h / 2 + .15, 0))
    windows = [obj("Window", [mesh("box", rgba(.15, .2, .3), (w * .2, 1, .05))],
                   position=(x * w * .3, y, -d / 2 - .03))
               for x in (-1, 0, 1) for y in [f for f in (1.8 - h / 2, 4.6 - h / 2) if f < h / 2 - .5]]
    # A wooden hut's planks at their size, not one crate's worth stretched over a wall.
    return solid_box(name, (p[0], h / 2, p[2]), (w, h, d), rgba(1, 1, 1), yaw, texture,
                     children=[roof, *windows], tile=1.0 if texture == "crate" else None)


def container(name, p, yaw, colour, stack=1):
    return solid_box(name, (p[0], 1.3 * stack, p[2]), (6, 2.6 * stack, 2.4), rgba(*colour), yaw,
                     "steel")


def tree(name, p, scale):
    trunk = obj("Trunk", [mesh("cylinder", rgba(.35, .25, .15), (.5 * scale, 2 * scale, .5 * scale))],
                position=(0, 2 * scale, 0))
    crown = obj("Crown", [mesh("sphere", rgba(.15, .4, .15), (3.2 * scale, 3.6 * scale, 3.2 * scale))],
                position=(0, 4.8 * scale, 0))
    return obj(name, [box((.6 * scale, 4 * scale, .6 * scale), (0, 2 * scale, 0))],
               [trunk, crown], position=p)


def rock(name, p, s, yaw):
    return obj(name, [box((s, s * .7, s), (0, s * .35, 0)),
                      mesh("sphere", rgba(.45, .45, .42), (s * 1.2, s * .8, s * 1.2))],
               position=p, rotation=(0, yaw, 0))


def sandbags(name, p, yaw, length=3):
    return solid_box(name, (p[0], .5, p[2]), (length, 1, .7), rgba(.6, .55, .4), yaw)


# Each theme draws props from its own list: (weight, footprint radius, builder).
def theme_props(mode):
    if mode == 1:
        return [
            (3, 6, lambda n, p, r: building(n, p, r.uniform(6, 9), r.uniform(6, 9),
                                            r.uniform(5, 10), r.choice(["brick", "concrete"]))),
            (3, 3, lambda n, p, r: car(n, p, r.choice([0, 90, 30]),
                                       r.choice([(.7, .1, .1), (.1, .3, .7), (.8, .8, .8)]))),
            (4, 2, lambda n, p, r: sandbags(n, p, r.choice([0, 90]))),
            (2, 2, lambda n, p, r: solid_box(n, (p[0], 1, p[2]), (4, 2, .4), rgba(1, 1, 1),
                                             r.choice([0, 90]), "brick"))]
    if mode == 2:
        colours = [(.7, .2, .15), (.15, .35, .6), (.2, .5, .3), (.8, .55, .1)]
        return [
            (5, 4, lambda n, p, r: container(n, p, r.choice([0, 90]), r.choice(colours),
                                             r.choice([1, 1, 2]))),
            (2, 2, lambda n, p, r: solid_box(n, (p[0], .4, p[2]), (2.4, .8, 2.4),
                                             rgba(.55, .4, .25), 0, "crate")),
            (1, 3, lambda n, p, r: solid_box(n, (p[0], 6, p[2]), (1.2, 12, 1.2),
                                             rgba(.9, .7, .1), 0))]
    if mode == 3:
        return [
            (6, 2, lambda n, p, r: tree(n, p, r.uniform(.8, 1.3))),
            (3, 2, lambda n, p, r: rock(n, p, r.uniform(1.5, 2.6), r.uniform(0, 90))),
            (2, 3, lambda n, p, r: solid_box(n, (p[0], .45, p[2]), (4.5, .9, .9),
                                             rgba(.4, .28, .16), r.choice([0, 90]))),
            (1, 5, lambda n, p, r: building(n, p, 5, 4, 3.5, "crate"))]
    return [
        (3, 5, lambda n, p, r: building(n, p, r.uniform(5, 8), r.uniform(5, 8),
                                        r.uniform(3.5, 6), "sand")),
        (3, 3, lambda n, p, r: solid_box(n, (p[0], .6, p[2]), (7, 1.2, 3.5),
                                         rgba(.85, .72, .48), r.uniform(0, 90), "sand")),
        (3, 2, lambda n, p, r: sandbags(n, p, r.choice([0, 90]))),
        (2, 3, lambda n, p, r: car(n, p, r.uniform(0, 180), (.2, .17, .15)))]


class Layout:
    """Places things on the map without overlaps, away from the start and spawn points."""

    def __init__(self, rng, keep_out):
        self.rng = rng
        self.taken = list(keep_out)  # (x, z, radius)

    def free(self, x, z, r):
        if abs(x) > HALF - r - 2 or abs(z) > HALF - r - 2:
            return False
        return all((x - a) ** 2 + (z - b) ** 2 >= (r + c) ** 2 for a, b, c in self.taken)

    def place(self, r, zone):
        for _ in range(200):
            x = self.rng.uniform(*zone[0])
            z = self.rng.uniform(*zone[1])
            if self.free(x, z, r):
                self.taken.append((x, z, r))
                return (round(x, 2), 0, round(z, 2))
        return None


def level(mode, i):
    """Mission i of a mode: cover, props and the first enemies, harder as i rises."""
    rng = random.Random(mode * 1000 + i)
    keep = [(p[0], p[2], 3) for p in SPAWN_POINTS] + [(p[0], p[2], 3) for p in ALLY_POINTS]
    keep += [(start_point(k)[0], start_point(k)[2], 3) for k in range(MISSIONS)]
    layout = Layout(rng, keep)
    props = theme_props(mode)
    weights = [w for w, _, _ in props]
    children = []
    for n in range(12 + i):
        _, radius, build = rng.choices(props, weights)[0]
        zone = ((-44, 44), (-24, 44))
        p = layout.place(radius, zone)
        if p:
            children.append(build("Cover %d" % (n + 1), p, rng))
    for n in range(2 + i // 3):
        p = layout.place(1.2, ((-40, 40), (-20, 38)))
        if p:
            children.append(TP.barrel("Barrel %d" % (n + 1), (p[0], 0, p[2])))
    for n in range(2 + i // 4):
        p = layout.place(1.2, ((-40, 40), (-28, 30)))
        if p:
            children.append(TP.crate("Crate %d" % (n + 1), (p[0], .5, p[2]), 1.0,
                                     rng.uniform(0, 90)))
    kinds = THEMES[mode]["enemies"]
    first = 2 + i // 3
    for n in range(first):
        p = layout.place(1.5, ((-36, 36), (2 - i, 27)))
        kind = kinds[min(len(kinds) - 1, rng.randrange(0, 3 + i // 2))]
        if kind == "officer":
            kind = "rifleman"
        if p:
            # The guards of later missions are quicker and surer: up to 1.6 times at the last.
            children.append(TP.soldier(kind, "Enemy %d" % (n + 1),
                                       id_prefix="m%d_e%d_" % (i, n), position=p, yaw=180,
                                       skill=1 + 0.6 * i / (MISSIONS - 1)))
    if i >= 2:
        p = layout.place(1.5, ((-20, 20), (-22, -8)))
        if p:
            children.append(TP.pickup(i % 3, (p[0], .2, p[2])))
    if i % 5 == 4:
        children.append(helicopter(i))
    if i % 4 == 1:
        # Over open ground: cover under part of the crate would lift one side and tip it.
        p = layout.place(2.5, ((-20, 20), (-10, 20)))
        if p:
            children.append(TP.supply_drop("m%d_" % i, (p[0], 60, p[2])))
    return obj("Mission %d" % (i + 1), [], children, id="level%d" % i, active=False)


def helicopter(i):
    heli_id = "m%d_heli" % i
    body = obj("Helicopter", [], [
        obj("Hull", [mesh("capsule", rgba(.25, .3, .22), (2.2, 2, 4))], rotation=(90, 0, 0)),
        obj("Tail", [mesh("box", rgba(.25, .3, .22), (.4, .4, 5))], position=(0, .3, -4)),
        obj("Rotor", [mesh("box", rgba(.1, .1, .1), (9, .08, .3)), comp("RotationGuns")],
            position=(0, 1.3, 0))], id=heli_id, position=(-60, 30, 10), rotation=(0, 90, 0))
    pilot = obj("Flight path", [comp("CutPos", Helicopter=heli_id), comp("Parentnull")],
                position=(70, 30, 10))
    return obj("Flyover", [], [body, pilot])


# ---- the player -------------------------------------------------------------------------


def walk_clip():
    return {"name": "walk", "length": .5, "wrap": "loop", "tracks": [{"path": "", "keys": [
        {"t": 0, "position": [0, 0, 0]}, {"t": .25, "position": [0, -.05, 0]},
        {"t": .5, "position": [0, 0, 0]}]}]}


def knife():
    return obj("Knife", [], [
        obj("Blade", [mesh("box", rgba(.8, .8, .85), (.03, .05, .3))], position=(0, 0, .2),
            layer=G.GUN_LAYER),
        obj("Handle", [mesh("box", rgba(.1, .1, .1), (.05, .07, .14))], layer=G.GUN_LAYER)],
        id="knife", active=False, position=(.25, -.25, .4), layer=G.GUN_LAYER)


def set_layer(tree, layer):
    tree["layer"] = layer
    for c in tree.get("children", []):
        set_layer(c, layer)
    return tree


def player(sky):
    held = [set_layer(G.weapon(k, g, H.HUD, "g%d_" % k), G.GUN_LAYER)
            for k, g in enumerate(G.GUNS)]
    pickups = [set_layer(G.weapon(7 + n, G.GUNS[k], H.HUD, "p%d_" % n), G.GUN_LAYER)
               for n, k in enumerate(G.PICKUP_GUNS)]
    gun_camera = obj("Gun camera", [comp("Camera", field_of_view=60, near_clip=.02,
                                         far_clip=10, depth=1, culling_mask=1 << G.GUN_LAYER)],
                     id="gun_camera", active=False)
    # The player's field of view replaces the camera's own, at once (the settings panel's).
    camera = obj("Main camera", [comp("Camera", field_of_view=SP.MISSION_FIELD_OF_VIEW,
                                      near_clip=.05, background=sky["horizon"],
                                      culling_mask=~(1 << G.GUN_LAYER), takes_shakes=True),
                                 comp("Sky", **sky), comp("FieldOfViewSetting")],
                 [obj("Final shot point", id=H.HUD["final_point"], position=(0, 0, .6)),
                  *held, *pickups, knife(), gun_camera],
                 id=H.HUD["camera"], tag="MainCamera", position=(0, 1.6, 0))
    body = obj("Body", [comp("Animator", clips=[walk_clip()], default_state="walk")], [camera],
               id="player_body")
    guns = ["g%d_gun" % k for k in range(len(G.GUNS))] + \
        ["p%d_gun" % n for n in range(len(G.PICKUP_GUNS))] + ["knife"]
    return obj("Player", [
        comp("CharacterController", center=[0, .9, 0], radius=.35, height=1.8, step_offset=.4,
             slope_limit=45),
        comp("FpsC", speed=6, jumpSpeed=7, gravity=20, player="player_body",
             walksound="walk_sound", JumpSound="jump_sound", guns=guns,
             Btns=["swap_to_gun", "swap_to_item"]),
        comp("LookControl", camera=H.HUD["camera"], sensitivity=.15, pitchLimit=80)], [
        body,
        obj("Footsteps", [sound("footstep", .5, loop=True, play_on_enable=True)],
            id="walk_sound", active=False),
        obj("Jump sound", [sound("jump", .7)], id="jump_sound")],
        id="player", tag="Player", active=False, position=start_point(0))


def action_camera(sky):
    return obj("Action camera", [
        comp("Camera", field_of_view=50, near_clip=.05, background=sky["horizon"]),
        comp("Sky", **sky),
        comp("SmoothFollow", distance=2.5, height=.6, heightDamping=4, rotationDamping=5)],
        id="action_camera", tag="MainCamera", active=False, position=(0, 3, -40))


def team(mode):
    kind = "desert" if mode == 4 else "rifleman"
    # Each keeps with the player at a post of its own.
    allies = [TP.soldier(kind, "Ally %d" % (k + 1), id_prefix="ally%d_" % k, side="ally",
                         position=p, extra=[comp("Escort", slot=k)])
              for k, p in enumerate(ALLY_POINTS)]
    return obj("Team", [], allies, id="team", active=False)


# ---- the map ----------------------------------------------------------------------------


def ground(theme):
    tiles = []
    for x in range(-HALF + TILE // 2, HALF, TILE):
        for z in range(-HALF + TILE // 2, HALF, TILE):
            tiles.append(solid_box("Ground", (x, -.5, z), (TILE, 1, TILE), rgba(1, 1, 1), 0,
                                   theme["ground"]))
    walls = []
    for name, p, s in (("North wall", (0, 2, HALF + .5), (2 * HALF + 2, 4, 1)),
                       ("South wall", (0, 2, -HALF - .5), (2 * HALF + 2, 4, 1)),
                       ("East wall", (HALF + .5, 2, 0), (1, 4, 2 * HALF)),
                       ("West wall", (-HALF - .5, 2, 0), (1, 4, 2 * HALF))):
        walls.append(solid_box(name, p, s, rgba(1, 1, 1), 0, theme["wall"]))
    return obj("Map", [], tiles + walls)


def scenery(mode):
    rng = random.Random(mode)
    out = []
    if mode == 2:
        out.append(obj("Sea", [mesh("plane", rgba(.1, .3, .45), (400, 1, 150))],
                       position=(0, -.6, 125)))
    if mode == 3:
        for k in range(40):
            a = k / 40 * 2 * math.pi
            # Scenery beyond the walls: drawn only, so the walkable area stays the map's.
            far = tree("Far tree", (math.cos(a) * 62, 0, math.sin(a) * 62), rng.uniform(1.2, 1.8))
            far["components"] = [c for c in far["components"] if c["type"] != "BoxCollider"]
            out.append(far)
    if mode == 4:
        for k in range(10):
            a = k / 10 * 2 * math.pi
            out.append(obj("Far dune", [mesh("sphere", rgba(.85, .72, .48), (40, 8, 25))],
                           position=(math.cos(a) * 90, -1, math.sin(a) * 90)))
    out.append(obj("Birds", [comp("Spawner", spawnTemplate=T("bird"), maxAmount=6,
                                  maxInterval=5, maxRadius=35)], position=(0, 22, 10)))
    return out


def scene(mode):
    theme = THEMES[mode]
    levels = [level(mode, i) for i in range(MISSIONS)]
    starts = [obj("Start %d" % (i + 1), id="start%d" % i, position=start_point(i))
              for i in range(MISSIONS)]
    spawns = [obj("Spawn %d" % (k + 1), id="spawn%d" % k, position=p, rotation=(0, 180, 0))
              for k, p in enumerate(SPAWN_POINTS)]
    manager = obj("Game manager", [comp(
        "GameManager", head_img="head_shot", ClearLevel="clear_screen", victory="victory",
        gmePlay_btn=H.HUD["controls"], FailedLevel="failed_screen", player="player",
        pause="pause_panel", GunCam="gun_camera", TeamDeath="team", joystickf="joystick_hint",
        enemies=ENEMY_COUNTS, levels=["level%d" % i for i in range(MISSIONS)],
        guns=["g%d_gun" % k for k in range(len(G.GUNS))],
        lvlspos=["start%d" % i for i in range(MISSIONS)],
        spawnPos=["spawn%d" % k for k in range(13)],
        enemy_sp=[T("enemy_" + k) for k in theme["enemies"]],
        AutoFireBtns=["auto_off", "auto_on"], Body_img=["body_shot0", "body_shot1", "body_shot2"],
        img="power_bar", BulletSpawnPoint=H.HUD["final_point"], Bullet=T("final_bullet"),
        ActionCamera="action_camera", link_preview="link_preview",
        promo_names=H.PROMO_GAMES)], id=H.GM)
    objects = [
        ground(theme), *scenery(mode), obj("Missions", [], levels),
        obj("Start points", [], starts), obj("Spawn points", [], spawns),
        player(theme["sky"]), action_camera(theme["sky"]), team(mode), manager,
        obj("HUD", [full()], [
            H.hit_feedback("power_bar"), H.status("power_bar")]),
        H.controls("player"), H.clear_screen(mode), H.failure_screen(mode), H.pause_panel(mode),
        # Over the pause panel's MORE GAMES and the clear screen's promotions alike.
        link_preview(),
        obj("Mission music", [sound("mission_music", .35, loop=True, play_on_enable=True,
                                    music=True)], id=H.MUSIC),
    ]
    return objects


def write_all(asset_dir):
    for mode in THEMES:
        write_scene(asset_dir, "mode%d" % mode, scene(mode))
