"""The soldier's motions, for the body of soldier_body: idle, walk and run (ahead, back and
to either side), crouch, aim, fire, hit, and the fall of a dead soldier.

A pose places the hips, bends the spine and the neck, holds the rifle somewhere in the torso's
keeping and sets the ankles down somewhere; the arms and the legs then reach the rifle and the
ground by two-joint solving, so the hands stay on the rifle and a planted foot stays planted.
A cycle's feet move back at one speed while on the ground: that speed is the cycle's pace,
and the game plays the cycle faster or slower with the soldier's own speed, so the feet do not
slide. Only drawn parts move: the Body frame they hang from (the head zone) and the muzzle
stay still."""

import functools
import math

import soldier_body as B

X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
IDENTITY = B.IDENTITY
THIGH = math.dist(B.HIP, B.KNEE)
SHIN = math.dist(B.KNEE, B.ANKLE)

# Where each part's track points, from the soldier's object.
HIPS = "Body/Hips"
TORSO, LEGS = HIPS + "/Torso", HIPS + "/Leg"
NECK, RIFLE = TORSO + "/Neck", TORSO + "/Rifle"


def limb_paths(n):
    arm = TORSO + "/Arm" + n
    leg = LEGS + n
    return dict(arm=arm, forearm=arm + "/Forearm" + n, hand=arm + "/Forearm" + n + "/Hand" + n,
                leg=leg, shin=leg + "/Shin" + n, foot=leg + "/Shin" + n + "/Foot" + n)


SIDES = {"L": -1, "R": 1}
PATHS = {n: limb_paths(n) for n in SIDES}


def rot(axis, degrees):
    """The turn of `degrees` about `axis` (right-handed)."""
    x, y, z = B.unit(axis)
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    k = 1 - c
    return ((c + x * x * k, x * y * k - z * s, x * z * k + y * s),
            (y * x * k + z * s, c + y * y * k, y * z * k - x * s),
            (z * x * k - y * s, z * y * k + x * s, c + z * z * k))


def turns(*ms):
    out = IDENTITY
    for m in ms:
        out = B.mat_mul(out, m)
    return out


def along(v):
    """A limb's turn: its rest direction (down) onto `v`."""
    return B.turning((0, -1, 0), B.unit(v))


def local(parent_turn, turn):
    return B.mat_mul(B.transpose(parent_turn), turn)


def pose(hips=(0, 0, 0), hips_turn=IDENTITY, spine=IDENTITY, neck=IDENTITY, rifle=(0, 0, 0),
         rifle_turn=IDENTITY, feet=None, hands=None, foot_turns=(IDENTITY, IDENTITY)):
    """Local placements by track path. `hips` moves the hips from their rest place; the rifle
    moves by `rifle` (and turns by `rifle_turn`) in the torso's frame; `feet` are the ankles'
    places (left, right) in the soldier's frame, or None for legs hanging nearly straight
    from the hips; `hands` are the hands' places in the torso's frame instead of on the
    rifle."""
    out = {}
    hips_at = B.add(B.HIPS, hips)
    out[HIPS] = (B.sub(hips_at, B.HEAD), hips_turn)  # the Body frame stands at the head
    out[TORSO] = (None, spine)
    out[NECK] = (None, neck)
    rifle_at = B.add(B.RIFLE_AT, rifle)
    out[RIFLE] = (B.sub(rifle_at, B.WAIST), rifle_turn)
    on_rifle = {"R": B.GRIP_HAND, "L": B.SUPPORT_HAND}
    bends = {"R": B.GRIP_BEND, "L": B.SUPPORT_BEND}
    for i, (n, side) in enumerate(SIDES.items()):
        p = PATHS[n]
        # The arm, in the torso's frame (the torso's rest turn is none).
        shoulder = B.mirrored(B.SHOULDER, side)
        hand = (hands[i] if hands else
                B.add(rifle_at, B.mat_vec(rifle_turn, B.sub(on_rifle[n], B.RIFLE_AT))))
        elbow = B.elbow(shoulder, hand, B.UPPER_ARM, B.FOREARM, bends[n])
        upper, fore = along(B.sub(elbow, shoulder)), along(B.sub(hand, elbow))
        out[p["arm"]] = (None, upper)
        out[p["forearm"]] = (None, local(upper, fore))
        out[p["hand"]] = (None, local(fore, IDENTITY if hands else rifle_turn))
        # The leg, in the soldier's frame: the knee bends forward of the hips.
        hip = B.add(hips_at, B.mat_vec(hips_turn, B.sub(B.mirrored(B.HIP, side), B.HIPS)))
        rest_reach = B.sub(B.mirrored(B.ANKLE, side), B.mirrored(B.HIP, side))
        ankle = feet[i] if feet else B.add(hip, B.mat_vec(hips_turn, B.scale(rest_reach, .94)))
        knee = B.elbow(hip, ankle, THIGH, SHIN, B.mat_vec(hips_turn, Z))
        thigh, shin = along(B.sub(knee, hip)), along(B.sub(ankle, knee))
        foot_turn = foot_turns[i] if feet else turns(hips_turn, foot_turns[i])
        out[p["leg"]] = (None, local(hips_turn, thigh))
        out[p["shin"]] = (None, local(thigh, shin))
        # The boot turns about the ankle (the shin's end), not about its own middle.
        middle = B.mat_vec(foot_turn, B.sub(B.mirrored(B.FOOT, side), B.mirrored(B.ANKLE, side)))
        out[p["foot"]] = (B.add((0, -SHIN, 0), B.mat_vec(B.transpose(shin), middle)),
                          local(shin, foot_turn))
    return out


def rest_feet(forward=0.0, apart=0.0):
    """The ankles where they stand at rest, the left one `forward`, the right one back."""
    left, right = B.mirrored(B.ANKLE, -1), B.ANKLE
    return (B.add(left, (-apart, 0, forward)), B.add(right, (apart, 0, -forward)))


def clip(name, keys, wrap="loop"):
    """A clip from (time, pose) keys; every track keys the rotation, and the position too where
    a pose sets one. A value that only repeats the one before and after is left out (the
    part holds it anyway), so the data stays small."""
    length = keys[-1][0]
    tracks = []
    for path in keys[0][1]:
        channels = {"rotation": [], "position": []}
        for t, p in keys:
            at, turn = p[path]
            channels["rotation"].append([round(v, 1) for v in B.euler_of(turn)])
            channels["position"].append(None if at is None else [round(v, 3) for v in at])
        track = [{"t": round(t, 3)} for t, _ in keys]
        for channel, values in channels.items():
            for i, v in enumerate(values):
                inner = 0 < i < len(values) - 1
                if v is None or (inner and values[i - 1] == v == values[i + 1]):
                    continue
                track[i][channel] = v
        tracks.append({"path": path, "keys": [k for k in track if len(k) > 1]})
    return {"name": name, "length": round(length, 3), "wrap": wrap, "tracks": tracks}


def sampled(length, count, pose_at):
    """`count` keys over a loop of `length` seconds from `pose_at(phase)`, the last the first
    again so the loop closes."""
    return [(length * i / count, pose_at((i % count) / count)) for i in range(count + 1)]


# ---- standing, crouching, aiming ---------------------------------------------------------

AIM_RIFLE = (-.04, .15, -.03)  # from the low carry up to the shoulder
AIM_FEET = rest_feet(.1, .02)


def idle():
    # It starts from the rest pose, so a soldier is first seen as it was made.
    def at(ph):
        breath = math.sin(2 * math.pi * ph)
        sway = math.sin(2 * math.pi * ph)
        return pose(hips=(.012 * sway, -.005 * breath, 0), spine=rot(X, -1.2 * breath),
                    neck=rot(X, .8 * breath), rifle=(0, .008 * breath, 0),
                    feet=rest_feet())
    return clip("idle", sampled(3.2, 4, at))


def crouch():
    # Braced low behind cover: knees bent, hips down and back, leaning over the left knee. Only
    # as low as keeps the head inside its zone, which stays where it is: a player who sees a
    # head can hit it, and none is hit where no head shows.
    def at(ph):
        breath = math.sin(2 * math.pi * ph)
        return pose(hips=(0, -.13, -.05), hips_turn=rot(X, 10), spine=rot(X, -2 + breath),
                    neck=rot(X, -6), rifle=(0, .02, 0),
                    feet=(B.add(B.mirrored(B.ANKLE, -1), (-.04, 0, .16)),
                          B.add(B.ANKLE, (.04, 0, -.16))),
                    foot_turns=(IDENTITY, rot(X, 10)))
    return clip("crouch", sampled(2.4, 2, at))


def aim_pose(kick=0.0):
    """The rifle up at the shoulder, leaning into it; `kick` from 0 to 1 is a shot's recoil."""
    return pose(spine=rot(X, 4 - 3 * kick), neck=rot(X, -2),
                rifle=B.add(AIM_RIFLE, (0, .01 * kick, -.05 * kick)),
                rifle_turn=rot(X, -6 * kick), feet=AIM_FEET)


def aim():
    return clip("aim", [(0, aim_pose()), (1.0, aim_pose(.05)), (2.0, aim_pose())])


def fire():
    # One kick per shot of a burst (the soldier's guns fire 0.12 s apart).
    return clip("fire", [(0, aim_pose()), (.03, aim_pose(1)), (.12, aim_pose())])


def hit():
    # A flinch: thrown back a little at the chest, then back to the aim.
    flinch = pose(hips=(0, -.03, -.04), spine=rot(X, -9), neck=rot(X, -8),
                  rifle=B.add(AIM_RIFLE, (0, -.08, -.04)), rifle_turn=rot(X, 10),
                  feet=AIM_FEET)
    return clip("hit", [(0, aim_pose()), (.08, flinch), (.45, aim_pose())], "once")


# ---- walking and running -----------------------------------------------------------------


# The ways a soldier moves relative to where it faces (it faces its target while it runs to
# cover), by the clip name's ending: the direction in its own frame, how far each boot stands
# out from its hip and how short and quick the steps are, so that stepping sideways the legs
# neither cross nor overreach, at the gait's one pace.
HEADINGS = {"": ((0, 0, 1), 0.0, 1.0), "_back": ((0, 0, -1), 0.0, 1.0),
            "_right": ((1, 0, 0), .08, .55), "_left": ((-1, 0, 0), .08, .55)}


def cycle(name, heading, length, stride, duty, drop, bob, lift, lean, keys):
    """A gait toward `heading` (a HEADINGS key): each foot is on the ground for `duty` of the
    cycle, moving back `stride` metres at the pace, and swings forward `lift` metres up for
    the rest. The hips hang `drop` lower and bob by `bob` twice a cycle; the body leans into
    the way it goes by `lean` degrees."""
    d, out, short = HEADINGS[heading]
    stride, length = stride * short, length * short
    tilt = (d[2], 0, -d[0])  # the axis a lean into the way it goes turns about

    def foot(ph, side):
        """The ankle's place and the boot's turn: flat while on the ground, toes up on the
        way forward."""
        ph %= 1.0
        if ph < duty:
            along, y, toes = stride / 2 - stride * ph / duty, 0.0, 0.0
        else:
            q = (ph - duty) / (1 - duty)
            along = -stride / 2 + stride * (1 - math.cos(math.pi * q)) / 2
            y, toes = lift * math.sin(math.pi * q), 20 * math.sin(math.pi * q)
        at = B.add(B.mirrored(B.ANKLE, side), (side * out + d[0] * along, y, d[2] * along))
        return at, rot(tilt, -toes)

    # Hips and shoulders swing against each other only walking ahead or back.
    twist = abs(d[2])

    def at(ph):
        swing = math.sin(2 * math.pi * ph)
        (left, left_turn), (right, right_turn) = foot(ph, -1), foot(ph + .5, 1)
        return pose(hips=(0, -drop - bob * math.cos(4 * math.pi * ph), 0),
                    hips_turn=rot(Y, 4 * twist * swing),
                    spine=turns(rot(Y, -5 * twist * swing), rot(tilt, lean)),
                    neck=rot(tilt, -lean * .7), rifle=(0, .012 * math.cos(4 * math.pi * ph), 0),
                    rifle_turn=rot(Y, 2 * twist * swing), feet=(left, right),
                    foot_turns=(left_turn, right_turn))
    return clip(name + heading, sampled(length, keys, at)), stride / (duty * length)


# Keys fall on the moments a foot lands and lifts (duty x keys is whole), so a planted foot
# moves back evenly between them.
WALK = dict(length=.9, stride=.44, duty=.6, drop=.03, bob=.016, lift=.1, lean=3, keys=10)
RUN = dict(length=.62, stride=.64, duty=.4, drop=.08, bob=.025, lift=.22, lean=8, keys=10)


def gaits(name, gait):
    """The gait's cycles one way each (all at one pace), and that pace in m/s."""
    made = [cycle(name, h, **gait) for h in HEADINGS]
    return [c for c, _ in made], made[0][1]


# ---- the fall ----------------------------------------------------------------------------

FALL_SECONDS = 5.0  # a dead soldier's effect lasts as long (DeathEffect)
LIES_UNTIL, SUNK_BY = 3.6, 4.8


def fall():
    """Knees give, the body goes over backwards onto the ground, the rifle falls from the
    hands; it lies, then sinks into the ground before it is removed."""
    standing = pose(feet=rest_feet())
    buckled = pose(hips=(0, -.14, .03), spine=rot(X, 16), neck=rot(X, 22),
                   rifle=(0, -.06, 0), rifle_turn=rot(X, 15),
                   feet=rest_feet())
    spread = ((.52, 1.3, .1), (-.5, 1.62, .05))  # the hands thrown out, in the torso's frame
    dropped = dict(rifle=(.3, .02, -.38), rifle_turn=turns(rot(Y, 15), rot(X, -84)))

    def lying(lift, sink=0.0, tilt=-88):
        return pose(hips=(0, -.8 + lift - sink, -.8), hips_turn=rot(X, tilt),
                    spine=rot(Z, 4), neck=rot(Y, 25), hands=spread, **dropped)

    going = pose(hips=(0, -.45, -.42), hips_turn=rot(X, -45), spine=rot(X, 8),
                 neck=rot(X, 18), hands=((.4, 1.2, .2), (-.35, 1.45, .2)), **dropped)
    keys = [(0, standing), (.18, buckled), (.52, going), (.82, lying(0)),
            (.95, lying(.05, 0, -82)), (1.1, lying(0)), (LIES_UNTIL, lying(0)),
            (SUNK_BY, lying(0, .55)), (FALL_SECONDS, lying(0, .55))]
    return clip("fall", keys, "once")


@functools.cache
def motions():
    """The living soldier's clips, and the walk's and the run's paces in m/s."""
    walks, walk_pace = gaits("walk", WALK)
    runs, run_pace = gaits("run", RUN)
    return [idle(), *walks, *runs, crouch(), aim(), fire(), hit()], walk_pace, run_pace
