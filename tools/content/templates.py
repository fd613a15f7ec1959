"""Templates the game spawns at run time: effects, projectiles, enemies, pickups and props."""

from scene import (box, comp, ground_patch, mesh, obj, rgba, solid_box, sound, template_ref,
                   write_template)
import soldier_motion
from soldier_body import ALLY_UNIFORM, UNIFORMS, body, muzzle

T = template_ref
FIXED_STEP = 0.02  # the game's fixed step, seconds: some components scale their data by it
HOLE_SECONDS = 10  # a bullet hole's time on the wall at the highest graphics quality
SCORCH_SECONDS = 10  # a blast's scorch on the ground, likewise
IMPACT_PARTICLES = 8

# ---- effects ----------------------------------------------------------------------------


def particles(count, speed, spread, size, start, end, lifetime, gravity=1.0, additive=False,
              texture="soft_dot", growth=None, drag=None, fade_in=None, own_random=False):
    return comp("ParticleBurst", count=count, speed_min=speed[0], speed_max=speed[1],
                spread=spread, size=size, growth=growth, drag=drag, colour_start=start,
                colour_end=end, lifetime=lifetime, fade_in=fade_in, gravity_scale=gravity,
                additive=additive or None, texture=texture, own_random=own_random or None)


def remove_after(seconds):
    return comp("RemoveAfter", seconds=seconds)


FLASH_REACH = 5  # metres over which a gun's flash lights the surfaces around it


def flash(size, seconds):
    """A gun's flash: a star of light at a random turn over a wider, fainter glow, and a short
    warm light on what is near."""
    return [comp("Billboard", texture="muzzle_flash", colour=rgba(1, .85, .55), size=[size, size],
                 additive=True, fade_time=seconds, random_roll=True, light_range=FLASH_REACH),
            comp("Billboard", texture="soft_dot", colour=rgba(1, .6, .25, .45),
                 size=[2.5 * size, 2.5 * size], additive=True, fade_time=seconds)]


def shown_for(seconds):
    """The lifetime of an effect added only to be seen: it takes no place among the runtime's
    timed removals, so adding it changes no play (remove_after's would)."""
    return comp("EffectLifetime", seconds=seconds)


def strikes(own_random, prefix):
    """A strike by surface. Each draws as many particles, so what a bullet strikes never
    changes the game's random numbers; `own_random` ones draw none of them at all, and go
    without a timed removal."""
    def burst(*args, **kwargs):
        return particles(IMPACT_PARTICLES, *args, **kwargs, own_random=own_random)
    gone = shown_for(0.5) if own_random else remove_after(0.5)
    return {
        prefix: obj("Impact", [
            burst((1, 2.5), 60, 0.14, rgba(.75, .7, .6, .7), rgba(.55, .5, .45, 0), 0.4),
            gone]),
        prefix + "_sparks": obj("Sparks", [
            burst((3, 7), 50, 0.04, rgba(1, .85, .45), rgba(1, .4, .1, 0), 0.25, 0.6, True),
            gone]),
        prefix + "_splinters": obj("Splinters", [
            burst((1.5, 3.5), 55, 0.06, rgba(.6, .42, .22), rgba(.45, .3, .15, 0), 0.5),
            gone]),
        prefix + "_mist": obj("Red mist", [
            burst((.5, 1.5), 70, 0.2, rgba(.65, .03, .03, .6), rgba(.4, 0, 0, 0), 0.4, 0.2),
            gone])}


def smoke(count, size, lifetime, own_random=False):
    """Dark soft puffs that gather as the fireball dies, swell, drift up as air slows them,
    and thin into the sky."""
    return particles(count, (.6, 2.2), 80, size, rgba(.15, .14, .13, .75),
                     rgba(.36, .35, .34, 0), lifetime, -.12, texture="smoke_puff", growth=3.5,
                     drag=1.2, fade_in=0.45, own_random=own_random)


def sparks(count, lifetime):
    return particles(count, (5, 13), 180, 0.06, rgba(1, .85, .45), rgba(1, .45, .1, 0),
                     lifetime, 0.8, True)


def blast_looks(scale, remains):
    """What a blast shows beside its older bursts, all drawn from the effects' own generator
    so that adding them changed no play: a few frames of flash, a hot fireball that swells and
    cools, dark chunks thrown out that fall, a kick to the player's view, and `remains` left
    behind."""
    return [
        comp("Billboard", texture="soft_dot", colour=rgba(1, .92, .75), size=[7 * scale] * 2,
             additive=True, fade_time=0.1),
        particles(8, (.5, 2.5 * scale), 180, 1.4 * scale, rgba(1, .95, .75),
                  rgba(.75, .18, .03, 0), 0.45, -.4, True, growth=2.4, drag=3, own_random=True),
        particles(16, (4 * scale, 10 * scale), 65, 0.09, rgba(.1, .08, .07),
                  rgba(.1, .08, .07, .4), 1.5, texture=None, own_random=True),
        comp("ViewShake", strength=round(2 * scale, 3), reach=15, duration=0.45),
        comp("LeaveBehind", remains=T(remains))]


def blast_remains(scale):
    """What stays of a blast once its own object, whose removal time play depends on, has
    gone: smoke drifting up and thinning, and a scorch on the ground that fades."""
    return obj("Blast remains", [
        smoke(12, 0.8 * scale, 4.5, own_random=True),
        comp("Billboard", texture="scorch", colour=rgba(1, 1, 1, .85), size=[3.2 * scale] * 2,
             facing="ground", mark_time=SCORCH_SECONDS, random_roll=True),
        shown_for(SCORCH_SECONDS)])


def effects():
    blood = obj("Blood", [particles(16, (1, 3.5), 75, 0.14, rgba(.7, .02, .02, .8),
                                    rgba(.35, 0, 0, 0), 0.6), remove_after(0.8)])
    muzzle = obj("Muzzle flash", [
        *flash(0.2, 0.05),
        particles(6, (2, 5), 25, 0.03, rgba(1, .9, .5), rgba(1, .4, 0, 0), 0.12, 0, True),
        remove_after(0.1)])
    hole = obj("Bullet hole", [
        comp("Billboard", texture="bullet_hole", size=[.16, .16], facing="forward",
             mark_time=HOLE_SECONDS),
        remove_after(HOLE_SECONDS)])
    tracer = obj("Tracer", [
        comp("Tracer", length=7, width=0.015, colour=rgba(1, .95, .7), fade_time=0.08),
        comp("GenericBullet", bulletHoleDecal=T("fx_bullet_hole"), decalDistance=0.02,
             dieTime=1)])
    # A blast's pieces are bodies that play depends on; only their look is free: charred, and
    # drawn smaller than the body they fly with, so they read as chunks rather than crates.
    debris = obj("Debris", [mesh("box", rgba(.12, .1, .09), (.5, .5, .5)), box((1, 1, 1)),
                            comp("Rigidbody", mass=0.4)])
    wood = obj("Splinter", [mesh("box", rgba(.55, .38, .2)), box((1, 1, 1)),
                            comp("Rigidbody", mass=0.2)])
    # The first bursts of a blast draw from the game's generator, as they always have: their
    # counts stay, whatever they show.
    explosion = obj("Explosion", [
        comp("Explode", BlastPiece=T("fx_debris"), amount=8, scale=0.35, force=9, lifetime=3),
        sparks(40, 0.7), smoke(24, 0.9, 2.9),
        sound("explosion", play_on_enable=True, spatial=True),
        *blast_looks(1, "fx_blast_remains")])
    small_blast = obj("Grenade blast", [
        sparks(28, 0.6), sound("explosion", 0.7, play_on_enable=True, spatial=True),
        *blast_looks(0.75, "fx_grenade_remains"), remove_after(2)])
    crate_break = obj("Crate break", [
        comp("Explode", BlastPiece=T("fx_splinter"), amount=6, scale=0.3, force=5, lifetime=2),
        sound("footstep", play_on_enable=True, spatial=True)])
    # A plain death's particles and sound: every kind's fallen body (corpses()) carries them.
    death = [comp("DeathEffect"), sound("groan", 0.8, spatial=True),
             particles(24, (1, 4), 80, 0.09, rgba(.7, 0, 0), rgba(.3, 0, 0, 0), 0.9)]
    gib = obj("Blown apart", [
        comp("Explode", BlastPiece=T("fx_debris"), amount=5, scale=0.3, force=6, lifetime=3),
        particles(30, (2, 5), 120, 0.1, rgba(.7, 0, 0), rgba(.3, 0, 0, 0), 1.0),
        sound("groan", spatial=True, play_on_enable=True)])
    out = {"fx_blood": blood, "fx_muzzle": muzzle, "fx_bullet_hole": hole, "fx_tracer": tracer,
           # The enemies' bullets' strikes draw from the game's generator as they always
           # have; the player's draw from the effects' own.
           **strikes(False, "fx_impact"), **strikes(True, "fx_hit"), "fx_debris": debris, "fx_splinter": wood,
           "fx_explosion": explosion, "fx_grenade_blast": small_blast,
           "fx_blast_remains": blast_remains(1), "fx_grenade_remains": blast_remains(0.75),
           "fx_crate_break": crate_break, "fx_blown_apart": gib}
    out.update(corpses(death))
    for i, (n, count) in enumerate((("coins_few", 6), ("coins", 12), ("coins_many", 20))):
        out[n] = obj("Coins", [
            particles(count, (2, 4), 35, 0.12 + 0.02 * i, rgba(1, .85, .1), rgba(1, .95, .4, 0),
                      1.0, 0.6, True),
            sound("coin", 0.6, play_on_enable=True), remove_after(1.2)])
    return out


def corpse_of(kind):
    return "fx_death_" + kind


def corpses(death):
    """For each kind that dies whole, its fallen body: the soldier's drawn parts in its uniform
    with no collider, no behaviour and nothing of the game's, falling from the pose the
    soldier was in, lying a while and sinking away. It goes when the death effect does."""
    out = {}
    for kind, uniform in UNIFORMS.items():
        if SOLDIERS[kind]["death"] != "fx_death":
            continue
        out[corpse_of(kind)] = obj("Fallen " + kind, [
            *death, comp("Animation", clips_of=T("soldier_motions"), default_clip="fall",
                         fade_in=0.15)],
            [body(uniform)])
    return out


def motions():
    """The clips every soldier plays (its SoldierMotion) and the fall of a dead one, kept once
    here instead of in each."""
    clips, _, _ = soldier_motion.motions()
    return {"soldier_motions": obj("Soldier motions", [
        comp("Animation", clips=[*clips, soldier_motion.fall()], play_automatically=False)])}


# ---- projectiles ------------------------------------------------------------------------


def projectiles():
    enemy_bullet = obj("Enemy bullet", [
        comp("EnemyBullet", speed=55, max_life=2, damage=10, impact_effect=T("fx_impact"),
             sparks_effect=T("fx_impact_sparks"), splinters_effect=T("fx_impact_splinters"),
             mist_effect=T("fx_impact_mist")),
        comp("Tracer", length=3.5, width=0.018, colour=rgba(1, .8, .5))])
    enemy_grenade = obj("Enemy grenade", [
        mesh("sphere", rgba(.2, .3, .15), (.16, .16, .16)), comp("SphereCollider", radius=0.08),
        comp("Rigidbody", mass=0.4), comp("EnemyGrenade", fuse=2.2,
                                          explosion_effect=T("fx_grenade_blast"))])
    # The launcher's push of 18 sends it off at 60 m/s: a flat enough arc that the blast
    # reaches what the crosshair is on out to about 30 m, and a drop that still carries it
    # down onto soldiers crouched behind low cover (a flatter, faster round flies over them).
    grenade = obj("Grenade", [
        mesh("sphere", rgba(.25, .35, .2), (.18, .18, .18)), comp("SphereCollider", radius=0.09),
        comp("Rigidbody", mass=0.3),
        comp("Explosive", detonation="CollisionBased", Effect=T("fx_explosion"), blastRadius=5),
        remove_after(10)])
    missile = obj("Missile", [
        comp("CapsuleCollider", radius=0.07, height=0.6, direction="z"),
        comp("Rigidbody", mass=1, use_gravity=False),
        # The guidance drives the body at speed x the fixed step: from 25 m/s, 25 m/s faster
        # each second up to 60 m/s, so it is 30 m out in 0.9 s and 60 m in 1.4 s.
        comp("MissileGuidance", activateTime=0.15, maxAngle=120, speed=round(25 / FIXED_STEP),
             maxSpeed=round(60 / FIXED_STEP), speedFactor=round(25 / FIXED_STEP),
             safeDistance=1.5, lockedTexture="lock"),
        comp("Explosive", detonation="CollisionBased", Effect=T("fx_explosion"), blastRadius=6),
        particles(10, (0.5, 1.5), 15, 0.15, rgba(1, .8, .4), rgba(.6, .6, .6, 0), 0.5, 0, True),
        remove_after(8)], [
        obj("Body", [mesh("capsule", rgba(.85, .85, .8), (.14, .3, .14))], rotation=(90, 0, 0)),
        obj("Fins", [mesh("box", rgba(.3, .3, .3), (.4, .04, .12))], position=(0, 0, -.25))])
    # Nose first along its flight, with its trail behind it.
    final_bullet = obj("Final shot", [
        comp("MyBullet", speed=80, layerMask=1, maxLifeTime=6, damage=1000,
             BloodEffects=T("fx_blood"), hitEffect=T("fx_blood"))], [
        obj("Round", [mesh("capsule", rgba(1, .8, .2), (.05, .06, .05))], rotation=(90, 0, 0)),
        obj("Trail", [comp("Tracer", length=1.2, width=0.015, colour=rgba(1, .9, .5, .8),
                           fade_time=0)], rotation=(0, 180, 0))],
        tag="Bot")
    return {"enemy_bullet": enemy_bullet, "enemy_grenade": enemy_grenade,
            "gl_grenade": grenade, "missile": missile, "final_bullet": final_bullet}


# ---- soldiers ---------------------------------------------------------------------------

# Kinds of soldier: body-zone health, what happens at death, and how they fight (their
# uniforms are in soldier_body.UNIFORMS). Later missions draw from the harder ones.
SOLDIERS = {
    "rifleman":  dict(hp=100, accuracy=5.0, burst=4, pause=1.6,
                      sight=38, reaction=0.8, speed=3.2, grenade=False, death="fx_death"),
    "desert":    dict(hp=100, accuracy=4.5, burst=4, pause=1.5,
                      sight=40, reaction=0.75, speed=3.3, grenade=False, death="fx_death"),
    "scout":     dict(hp=80, accuracy=5.5, burst=3, pause=1.2,
                      sight=36, reaction=0.6, speed=4.6, grenade=False, death="fx_death"),
    "grenadier": dict(hp=100, accuracy=5.0, burst=3, pause=1.8,
                      sight=34, reaction=0.8, speed=3.0, grenade=True, death="fx_blown_apart"),
    "sniper":    dict(hp=80, accuracy=2.0, burst=1, pause=2.6,
                      sight=60, reaction=1.1, speed=2.6, grenade=False, death="fx_death"),
    "heavy":     dict(hp=200, accuracy=6.0, burst=8, pause=2.0,
                      sight=34, reaction=0.9, speed=2.4, grenade=False,
                      death="fx_blown_apart"),
    "commando":  dict(hp=120, accuracy=3.5, burst=5, pause=1.2,
                      sight=42, reaction=0.55, speed=4.0, grenade=True, death="fx_death"),
    "officer":   dict(hp=100, accuracy=4.0, burst=4, pause=1.5,
                      sight=40, reaction=0.7, speed=3.2, grenade=False, death="fx_death"),
    "militia":   dict(hp=90, accuracy=6.5, burst=5, pause=1.4,
                      sight=34, reaction=0.9, speed=3.4, grenade=False, death="fx_death"),
    "elite":     dict(hp=150, accuracy=3.0, burst=6, pause=1.1,
                      sight=46, reaction=0.5, speed=3.8, grenade=True, death="fx_blown_apart"),
}

REACTION_SCALE = 0.7
ACCURACY_SCALE = 0.75


# Allies wear their own blue (soldier_body.ALLY_UNIFORM) and a green marker over the head, so
# the player can tell them apart at a glance and at a distance.


def contact_shadow():
    """A soft dark patch on the ground under the soldier's feet, so a soldier stands on the
    ground instead of floating over it."""
    return ground_patch((1, 1), name="Contact shadow")


def ally_marker():
    return obj("Ally marker", [comp("Billboard", texture="ally_marker", size=[.34, .34])],
               position=(0, 2.2, 0))


def soldier(kind, name, *, id_prefix="", side="enemy", position=None, yaw=0, extra=(),
            hunt=False, skill=1.0):
    """One soldier. Enemies carry the game's hit zones: the body zone (Health, tag "HitBox")
    on the top object and the head zone (HeadShot, tag "Finish") at the head, on the still
    frame the drawn body hangs from, each with its own collider and no rigid body, so an aimed
    head hit lands on the head. Allies wear the
    allies' uniform and the marker. A `skill` above 1 makes the soldier react sooner and aim
    closer (the guards of later missions)."""
    k = SOLDIERS[kind]
    enemy = side == "enemy"
    # The table is written for a person's pace; these scale how quick and sure all of them are.
    reaction = round(k["reaction"] * REACTION_SCALE / skill, 3)
    accuracy = round(k["accuracy"] * ACCURACY_SCALE / skill, 3)
    muzzle_id = id_prefix + "muzzle"
    death = T(corpse_of(kind) if k["death"] == "fx_death" else k["death"])
    zones = []
    if enemy:
        zones.append(comp("Health", HP=k["hp"], destroyEffect=death,
                          coinseffects=[T("coins_few"), T("coins"), T("coins_many")]))
    head = [comp("SphereCollider", radius=0.17)]
    if enemy:
        head.append(comp("HeadShot", HP=100, destroyEffect=death))
    # The flash is part of the gun, shown again on each shot: spawning one per shot would
    # change the game's objects, and with them how it plays.
    flash_id = id_prefix + "flash"
    _, walk_pace, run_pace = soldier_motion.motions()
    return obj(name, [
        comp("CapsuleCollider", radius=0.3, height=1.45, center=[0, 0.725, 0]),
        comp("NavAgent", radius=0.4, height=1.8),
        comp("SoldierBehaviour", side=side, sight_range=k["sight"],
             reaction_time=reaction, accuracy=accuracy, burst_length=k["burst"],
             burst_pause=k["pause"], grenade_interval=12 if k["grenade"] else 1e6,
             move_speed=k["speed"], hunt=hunt or None),
        comp("CoverFinder"),
        comp("SoldierGun", projectile=T("enemy_bullet"), flash=flash_id,
             grenade=T("enemy_grenade") if k["grenade"] else None, muzzle=muzzle_id,
             fire_rate=0.1, spread=1.5),
        comp("SoldierHealth", health=100),
        comp("SoldierMotion", clips=T("soldier_motions"), walk_pace=round(walk_pace, 3),
             run_pace=round(run_pace, 3)),
        *zones, *extra], [
        body(UNIFORMS[kind] if enemy else ALLY_UNIFORM, (flash_id, flash(0.35, 0.06)), head,
             "Finish" if enemy else None),
        muzzle(muzzle_id),
        *([] if enemy else [ally_marker()]), contact_shadow()], tag="HitBox" if enemy else None,
        position=position,
        rotation=(0, yaw, 0) if yaw else None)


def squad(kind, name, id_prefix=""):
    """A leader with two followers; the setter hands the leader its list when the squad is
    made."""
    lead, a, b = id_prefix + "lead", id_prefix + "m1", id_prefix + "m2"
    leader = soldier(kind, "Squad leader", id_prefix=lead + "_", extra=[comp("SquadLeader")],
                     hunt=True)
    leader["id"] = lead
    followers = []
    for fid, dx in ((a, -1.5), (b, 1.5)):
        f = soldier("rifleman" if kind != "desert" else "desert", "Squad member",
                    id_prefix=fid + "_", position=(dx, 0, -2),
                    extra=[comp("SquadFollower", leader=lead)])
        f["id"] = fid
        followers.append(f)
    return obj(name, [comp("SquadMemberSetter", captain=lead, squadMembers=[a, b])],
               [leader, *followers])


ENEMY_TEMPLATES = ["rifleman", "desert", "scout", "militia", "grenadier", "sniper", "officer",
                   "commando", "heavy", "elite"]


def enemies():
    out = {}
    for kind in ENEMY_TEMPLATES:
        if kind == "officer":
            out["enemy_" + kind] = squad(kind, "Officer squad")
        else:
            # Replacements arrive far off and come looking for the player.
            out["enemy_" + kind] = soldier(kind, kind.capitalize(), hunt=True)
    return out


# ---- props ------------------------------------------------------------------------------


def barrel(name, position, id=None):
    return obj(name, [mesh("cylinder", rgba(.75, .12, .08), (.7, .5, .7)),
                      box((.7, 1, .7), (0, .5, 0)),
                      comp("Explosive", detonation="DetonatorBased", Effect=T("fx_explosion"),
                           force=900, blastRadius=5.5)],
               [obj("Band", [mesh("cylinder", rgba(.9, .8, .1), (.72, .04, .72))],
                    position=(0, .55, 0))], position=position, id=id)


def crate(name, position, size=1.0, yaw=0):
    s = (size, size, size)
    return obj(name, [mesh("box", rgba(1, 1, 1), s, "crate"), box(s), comp("Exp", HP=150,
               destroyEffect=T("fx_crate_break"))], position=position,
               rotation=(0, yaw, 0) if yaw else None)


# The weapon pickups, by the trigger tag that gives the player its gun entry 7, 8 or 9.
PICKUPS = [("pickup_shotgun", "Pickup", "Shotgun pickup", (.9, .6, .1)),
           ("pickup_gatling", "Pickup1", "Gatling pickup", (.2, .7, .9)),
           ("pickup_launcher", "Pickup2", "Launcher pickup", (.8, .2, .8))]


def pickup(k, position=None):
    _, tag, name, colour = PICKUPS[k]
    return obj(name, [comp("BoxCollider", size=[1.2, 1.2, 1.2], is_trigger=True),
                      comp("RotationGuns")],
               [obj("Case", [mesh("box", rgba(*colour), (.9, .35, .5))], position=(0, .3, 0)),
                obj("Glow", [comp("Billboard", texture="soft_dot", colour=rgba(*colour, .6),
                                  size=[1.6, 1.6], additive=True)], position=(0, .5, 0))],
               tag=tag, position=position)


def supply_drop(id_prefix="", position=None):
    """A crate that falls on its parachute and hovers down on four thrusters."""
    thrusters = [id_prefix + "thr%d" % i for i in range(4)]
    # A thruster's force is strength x (1 - d / reach) x step x (mass + additionalMass), d its
    # height over the ground. At d = 0 the four lift three times the weight, so the crate
    # hovers where the thrust is down to a third: 2/3 of the reach, about 2.7 m up. Below the
    # parachute height the drag holds the fall to 5 m/s and damps the hover.
    g, mass, extra, reach = 9.81, 20, 5, 4
    strength = 3 * g * mass / (4 * FIXED_STEP * (mass + extra))
    return obj("Supply drop", [
        mesh("box", rgba(.35, .4, .25), (1, .8, 1)), box((1, .8, 1)),
        comp("Rigidbody", mass=mass, drag=2),
        comp("Bot", thrusterStrength=round(strength, 1), thrusterDistance=reach,
             additionalMass=extra, parachuteHeight=40, thrusters=thrusters)], [
        obj("Canopy", [mesh("sphere", rgba(.9, .9, .85), (3, 1, 3))], position=(0, 3.5, 0)),
        *[obj("Thruster", id=t, position=p) for t, p in
          zip(thrusters, ((.4, -.4, .4), (-.4, -.4, .4), (.4, -.4, -.4), (-.4, -.4, -.4)))]],
        position=position)


def props():
    # The bird circles its spawn point: the turning root carries it on a 4 m arm. Its tag is
    # its own, since the birds' spawner counts the active objects that carry it.
    bird = obj("Bird", [comp("RotationGuns"), remove_after(30)], [
        obj("Body", [mesh("sphere", rgba(.15, .15, .15), (.25, .12, .4))], [
            obj("Wing", [mesh("box", rgba(.1, .1, .1), (.8, .03, .2))])], position=(4, 0, 0))],
        tag="Bird")
    out = {"bird": bird, "supply_drop": supply_drop()}
    for k, (template, _, _, _) in enumerate(PICKUPS):
        out[template] = pickup(k)
    return out


def write_all(asset_dir):
    for group in (effects(), motions(), projectiles(), enemies(), props()):
        for name, root in group.items():
            write_template(asset_dir, name, root)
