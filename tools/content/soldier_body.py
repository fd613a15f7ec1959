"""A soldier's drawn body: a person 1.8 m tall in one hierarchy of named, jointed parts
(Hips, Torso, Neck, Head, ArmL/ForearmL/HandL, LegL/ShinL/FootL and the right side), in the
uniform of its kind. Parts are laid out where they stand in the rest pose, feet at the origin
and facing +z, and turned into local placements here, so each limb's object sits on its joint
and an animation can swing it there."""

import math

from scene import mesh, obj, rgba

SKIN = (.85, .66, .5)

# Uniforms: shirt, trousers, boots, the kit over the chest (a vest, a heavier vest, a belt or
# nothing) and the headgear's shape and colour.
UNIFORMS = {
    "rifleman":  dict(shirt=(.30, .38, .22), trousers=(.26, .32, .19), boots=(.16, .14, .11),
                      kit=("vest", (.22, .27, .16)), headgear=("helmet", (.24, .30, .18))),
    "desert":    dict(shirt=(.66, .56, .38), trousers=(.56, .47, .31), boots=(.42, .33, .22),
                      kit=("vest", (.50, .42, .28)), headgear=("helmet", (.60, .51, .35))),
    "scout":     dict(shirt=(.40, .42, .46), trousers=(.32, .34, .38), boots=(.14, .14, .15),
                      kit=None, headgear=("cap", (.28, .30, .34))),
    "grenadier": dict(shirt=(.25, .30, .18), trousers=(.34, .30, .21), boots=(.16, .14, .11),
                      kit=("vest", (.38, .31, .18)), headgear=("helmet", (.20, .25, .15))),
    "sniper":    dict(shirt=(.40, .37, .27), trousers=(.30, .29, .22), boots=(.20, .17, .13),
                      kit=None, headgear=("hood", (.44, .41, .29))),
    "heavy":     dict(shirt=(.22, .22, .24), trousers=(.17, .17, .19), boots=(.09, .09, .10),
                      kit=("heavy vest", (.32, .32, .28)), headgear=("helmet", (.14, .14, .15))),
    "commando":  dict(shirt=(.17, .21, .13), trousers=(.13, .16, .11), boots=(.08, .08, .08),
                      kit=("vest", (.24, .27, .18)), headgear=("helmet", (.12, .14, .10))),
    "officer":   dict(shirt=(.20, .24, .36), trousers=(.15, .17, .25), boots=(.06, .05, .05),
                      kit=("belt", (.12, .08, .05)), headgear=("cap", (.15, .18, .30))),
    "militia":   dict(shirt=(.42, .47, .26), trousers=(.30, .25, .16), boots=(.20, .15, .10),
                      kit=None, headgear=("cap", (.24, .33, .20))),
    "elite":     dict(shirt=(.08, .08, .09), trousers=(.14, .14, .16), boots=(.04, .04, .04),
                      kit=("vest", (.15, .15, .16)), headgear=("helmet", (.05, .05, .06))),
}

# Allies wear a blue no enemy kind wears, so the player can tell them apart at a glance.
ALLY_UNIFORM = dict(shirt=(.16, .36, .78), trousers=(.11, .24, .52), boots=(.08, .08, .10),
                    kit=("vest", (.22, .32, .56)), headgear=("helmet", (.14, .30, .64)))

# Where the joints stand in the rest pose, metres from the feet; the right side is +x. The
# hands meet the rifle the soldier holds at the chest.
HIPS, WAIST, NECK, HEAD = (0, .95, 0), (0, 1.02, 0), (0, 1.5, 0), (0, 1.63, 0)
SHOULDER, UPPER_ARM, FOREARM = (.24, 1.44, 0), .32, .30
GRIP_HAND, SUPPORT_HAND = (.18, 1.1, .27), (.12, 1.17, .42)
GRIP_BEND, SUPPORT_BEND = (.5, -1, -.3), (-.5, -1, 0)  # where each elbow points
HIP, KNEE, ANKLE = (.1, .9, 0), (.1, .5, .04), (.1, .1, 0)
ARM_WIDTH, THIGH_WIDTH, SHIN_WIDTH = .11, .17, .13

# The rifle where the game fires from: its muzzle at the barrel's end.
RIFLE_AT, MUZZLE_AHEAD = (.18, 1.18, .32), .38

# ---- placement: world rest pose to local placements ------------------------------------

IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    return scale(a, 1 / math.sqrt(dot(a, a)))


def transpose(m):
    return tuple(zip(*m))


def mat_mul(a, b):
    return tuple(tuple(dot(row, col) for col in zip(*b)) for row in a)


def mat_vec(m, v):
    return tuple(dot(row, v) for row in m)


def turning(frm, to):
    """The shortest rotation taking unit vector `frm` onto unit vector `to`."""
    axis, c = cross(frm, to), dot(frm, to)
    if c > 1 - 1e-9:
        return IDENTITY
    x, y, z = axis
    k = 1 / (1 + c)
    return ((c + k * x * x, k * x * y - z, k * x * z + y),
            (k * x * y + z, c + k * y * y, k * y * z - x),
            (k * x * z - y, k * y * z + x, c + k * z * z))


def euler_of(m):
    """Degrees (x, y, z) that the game's euler() turns back into `m`: R = Ry * Rx * Rz."""
    a = math.asin(max(-1.0, min(1.0, -m[1][2])))
    b = math.atan2(m[0][2], m[2][2])
    c = math.atan2(m[1][0], m[1][1])
    return tuple(math.degrees(v) for v in (a, b, c))


def part(name, at, components=(), children=(), turn=IDENTITY, **kw):
    return dict(name=name, at=at, components=components, children=children, turn=turn, kw=kw)


def placed(p, parent_at=(0, 0, 0), parent_turn=IDENTITY):
    back = transpose(parent_turn)
    local_turn = mat_mul(back, p["turn"])
    rotation = euler_of(local_turn)
    kids = [placed(c, p["at"], p["turn"]) for c in p["children"]]
    return obj(p["name"], p["components"], kids, position=mat_vec(back, sub(p["at"], parent_at)),
               rotation=rotation if any(abs(v) > 5e-3 for v in rotation) else None, **p["kw"])


# ---- the body --------------------------------------------------------------------------


def elbow(shoulder, hand, upper, fore, bend):
    """Where the elbow goes for a hand at `hand`, bent towards `bend`."""
    reach = sub(hand, shoulder)
    d = min(math.sqrt(dot(reach, reach)), upper + fore - 1e-3)
    u = unit(reach)
    along = (upper * upper - fore * fore + d * d) / (2 * d)
    side = unit(sub(bend, scale(u, dot(bend, u))))
    out = math.sqrt(upper * upper - along * along)
    return add(add(shoulder, scale(u, along)), scale(side, out))


def segment(name, start, end, colour, width, children=()):
    """A limb piece on its joint at `start`, hanging towards `end`, with its shape between."""
    turn = turning((0, -1, 0), unit(sub(end, start)))
    length = math.sqrt(dot(sub(end, start), sub(end, start)))
    shape = part("Shape", scale(add(start, end), .5),
                 [mesh("capsule", rgba(*colour), (width, length / 2 + width / 4, width))],
                 turn=turn)
    return part(name, start, children=[shape, *children], turn=turn)


def mirrored(p, side):
    return (p[0] * side, p[1], p[2])


def arm(side, u, hand_at, bend):
    s, name = mirrored(SHOULDER, side), "L" if side < 0 else "R"
    e = elbow(s, hand_at, UPPER_ARM, FOREARM, bend)
    hand = part("Hand" + name, hand_at, [mesh("box", rgba(*SKIN), (.07, .1, .1))])
    forearm = segment("Forearm" + name, e, hand_at, u["shirt"], ARM_WIDTH * .9, [hand])
    return segment("Arm" + name, s, e, u["shirt"], ARM_WIDTH, [forearm])


FOOT = (.1, .05, .05)  # the boot's middle


def leg(side, u):
    name = "L" if side < 0 else "R"
    foot = part("Foot" + name, mirrored(FOOT, side),
                [mesh("box", rgba(*u["boots"]), (.12, .1, .27))])
    shin = segment("Shin" + name, mirrored(KNEE, side), mirrored(ANKLE, side), u["trousers"],
                   SHIN_WIDTH, [foot])
    return segment("Leg" + name, mirrored(HIP, side), mirrored(KNEE, side), u["trousers"],
                   THIGH_WIDTH, [shin])


KIT = {"vest": ((.41, .36, .27), (0, 1.3, 0)), "heavy vest": ((.47, .42, .32), (0, 1.28, 0)),
       "belt": ((.40, .06, .245), (0, 1.0, 0))}


def headgear(shape, colour):
    c = rgba(*colour)
    if shape == "helmet":
        return part("Helmet", add(HEAD, (0, .06, -.005)), [mesh("sphere", c, (.27, .17, .29))])
    if shape == "hood":
        return part("Hood", add(HEAD, (0, .015, -.05)), [mesh("sphere", c, (.28, .3, .28))])
    brim = part("Brim", add(HEAD, (0, .07, .13)), [mesh("box", c, (.17, .015, .1))])
    return part("Cap", add(HEAD, (0, .08, 0)), [mesh("sphere", c, (.24, .12, .25))], [brim])


MUZZLE_AT = add(RIFLE_AT, (0, 0, MUZZLE_AHEAD))


def rifle(flash=None):
    """The soldier's drawn rifle; `flash` (an id and its components) sits hidden at its
    barrel's end, so it shows where the drawn rifle points."""
    flashes = [part("Flash", MUZZLE_AT, flash[1], id=flash[0], active=False)] if flash else []
    dark, wood = rgba(.08, .08, .08), rgba(.30, .20, .12)
    return part("Rifle", RIFLE_AT, [mesh("box", dark, (.06, .1, .34))], [
        part("Barrel", add(RIFLE_AT, (0, .015, .275)),
             [mesh("cylinder", dark, (.025, .105, .025))], turn=turning((0, 1, 0), (0, 0, 1))),
        part("Magazine", add(RIFLE_AT, (0, -.1, .06)), [mesh("box", dark, (.04, .16, .07))]),
        part("Stock", add(RIFLE_AT, (0, -.02, -.26)), [mesh("box", wood, (.05, .1, .22))]),
        *flashes])


def body_parts(uniform, flash=None):
    """The drawn parts of a soldier in the rest pose, before placing: the hips, carrying the
    legs and the torso, which carries the arms, the head and the rifle in the hands."""
    u = uniform
    kit = []
    if u["kit"]:
        size, at = KIT[u["kit"][0]]
        kit = [part("Vest" if u["kit"][0] != "belt" else "Belt", at,
                    [mesh("box", rgba(*u["kit"][1]), size)])]
    head = part("Head", HEAD, [mesh("sphere", rgba(*SKIN), (.22, .26, .24))],
                [headgear(*u["headgear"])])
    # The grip hand's elbow drops by the side; the support arm reaches across the chest.
    torso = part("Torso", WAIST, children=[
        part("Chest", (0, 1.21, 0), [mesh("box", rgba(*u["shirt"]), (.38, .56, .22))]), *kit,
        part("Neck", NECK, children=[head]),
        arm(1, u, GRIP_HAND, GRIP_BEND), arm(-1, u, SUPPORT_HAND, SUPPORT_BEND),
        rifle(flash)])
    return part("Hips", HIPS, children=[torso, leg(-1, u), leg(1, u)])


def body(uniform, flash=None, zone=(), zone_tag=None):
    """The drawn soldier, ready for the scene: a still frame called Body at the head's rest
    place, with everything its motions move hanging from it. The frame never moves, so it
    carries the head zone's `zone` components and `zone_tag`: no motion moves where head shots
    land, and the zone's collider is dressed by the parts under it (the renderer shows bare
    colliders, as level geometry)."""
    return obj("Body", zone, [placed(body_parts(uniform, flash), HEAD)], tag=zone_tag,
               position=HEAD)


def muzzle(muzzle_id):
    """Where the soldier's shots leave: the drawn muzzle's rest place, outside the moving
    parts, so the rifle's motions never change where a bullet starts."""
    return placed(part("Muzzle", MUZZLE_AT, id=muzzle_id))
