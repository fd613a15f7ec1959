"""The in-mission screen: controls, crosshair, health bars, indicators and result panels."""

from scene import (at, binding, button, comp, full, group, image, label, obj, panel, rect,
                   rgba, sound)
import settings_panel as SP

GM = "game_manager"

# Ids of the HUD objects that the guns and the match controller point at.
HUD = {
    "health_bg": "target_health", "health_bar": "target_health_bar",
    "health_text": "target_health_text", "reloading": "reloading", "shoot": "shoot_hint",
    "final_shot": "final_shot_button", "final_point": "final_shot_point",
    "camera": "main_camera", "crosshair": "crosshair", "crosshair_on": "crosshair_on_target",
    "controls": "controls", "fire_controls": "fire_controls",
}


def gm_button(name, placement, caption, arg, **kw):
    return button(name, placement, caption, [binding(GM, "GameManager", "Btn", arg)], **kw)


def controls(player_id):
    """The in-match controls; the match controller shows them at the start and hides them for
    the final shot and the clear. The gun hides its fire buttons while it reloads, the gun swap
    with them (a gun put away ends its reload); pause and automatic fire stay within reach.
    The gun swap sits in the bottom right corner, clear of the round touch buttons. The
    crosshair goes with them: the final shot's camera and the victory have nothing to aim."""
    return group("Controls", full(), [
        crosshairs(),
        gm_button("Pause", at(1, 0, 90, 56, -60, 40), "II", "pause", size=28),
        gm_button("Auto fire off", at(1, 0, 150, 50, -200, 40), "AUTO: OFF", "auto",
                  id="auto_off", active=False, size=20, colour=(.45, .45, .45, .9)),
        gm_button("Auto fire on", at(1, 0, 150, 50, -200, 40), "AUTO: ON", "noauto",
                  id="auto_on", size=20),
        group("Fire controls", full(), [
            button("Back to gun", at(1, 1, 130, 50, -75, -40), "GUN",
                   [binding(player_id, "FpsC", "Btn", "on")], id="swap_to_gun", active=False,
                   size=20, colour=(.3, .3, .3, .85)),
            button("Knife", at(1, 1, 130, 50, -75, -40), "KNIFE",
                   [binding(player_id, "FpsC", "Btn", "off")], id="swap_to_item", size=20,
                   colour=(.3, .3, .3, .85)),
            group("Shoot", at(1, 1, 10, 10, -90, -90), id=HUD["shoot"]),
            button("Final shot", at(0.5, 0.72, 300, 84), "FINAL SHOT",
                   [binding(GM, "GameManager", "Fire2")], id=HUD["final_shot"], active=False,
                   size=34, colour=(.85, .15, .1, .95)),
        ], id=HUD["fire_controls"]),
    ], id=HUD["controls"], active=False)


def crosshairs():
    return group("Crosshair", full(), [
        label("Crosshair", at(.5, .5, 40, 40), "+", 40, id=HUD["crosshair"]),
        label("Crosshair on target", at(.5, .5, 40, 40), "+", 48, (1, .15, .1, 1),
              id=HUD["crosshair_on"], active=False),
    ])


def hit_feedback(power_bar_id):
    """Under the rest of the HUD: the edges that flash on a hit taken and darken at low health,
    the arrow toward the shooter, and the markers round the crosshair for hits given."""
    return group("Hit feedback", full(), [
        obj("Low health edge", [full(), image(rgba(.12, 0, 0, 0), texture="edge_glow")],
            id="low_health_edge", active=False),
        obj("Damage flash", [full(), image(rgba(1, .05, .02, 0), texture="edge_glow")],
            id="damage_flash", active=False),
        obj("Damage arrow", [at(.5, .5, 56, 56), image(rgba(1, .15, .08, .9),
                                                        texture="damage_arrow")],
            id="damage_arrow", active=False),
        obj("Hit marker", [at(.5, .5, 44, 44), image(rgba(1, 1, 1, .95), texture="hit_marker")],
            id="hit_marker", active=False),
        obj("Kill marker", [at(.5, .5, 70, 70), image(rgba(1, .15, .1, 1), texture="hit_marker")],
            id="kill_marker", active=False),
    ], extra=[
        comp("HitFeedback", power_bar=power_bar_id, damage_flash="damage_flash",
             damage_arrow="damage_arrow", low_health_edge="low_health_edge",
             hit_marker="hit_marker", kill_marker="kill_marker", hit_sound="hit_tick",
             kill_sound="kill_confirm", heartbeat="heartbeat"),
        sound(None, volume=0.8)])


def status(power_bar_id):
    """Health, enemies left and ammunition along the top edges, the reload in the middle."""
    indicator = dict(extra=[comp("AutoFalse", time=0.9)], active=False)
    return group("Status", full(), [
        label("Health caption", at(0, 0, 220, 32, 120, 26), "HEALTH", 22, align="left"),
        panel("Health frame", at(0, 0, 260, 22, 140, 56), rgba(0, 0, 0, .5), [
            obj("Health bar", [full(), comp("Image", colour=rgba(.2, .85, .3),
                                            fill_method="horizontal", fill_amount=1)],
                id=power_bar_id)]),
        label("Enemies left", at(0, 0, 420, 32, 220, 92), "ENEMIES", 22, (1, .9, .6, 1),
              align="left", extra=[comp("EnemiesReadout", count="enemies_left")],
              id="enemies_left"),
        group("Ammo", at(1, 0, 250, 44, -150, 105), [
            label("Rounds", full(), "0 / 0", 30, align="right", id="ammo_count")],
            id="ammo"),
        panel("Target health", at(.5, 0, 300, 56, 0, 50), rgba(0, 0, 0, .45), [
            obj("Bar", [rect((0, .55), (1, 1), (6, 0), (-6, -6)),
                        comp("Image", colour=rgba(.9, .15, .1), fill_method="horizontal",
                             fill_amount=1)], id=HUD["health_bar"]),
            label("Percent", rect((0, 0), (1, .55)), "100 %", 20, id=HUD["health_text"])],
            id=HUD["health_bg"], active=False),
        group("Reloading", at(.5, .62, 300, 60), [
            label("Caption", rect((0, 0), (1, .7)), "RELOADING...", 28, (1, .85, .2, 1)),
            panel("Reload frame", rect((0, .75), (1, 1), (40, 0), (-40, 0)),
                  rgba(0, 0, 0, .5), [
                      obj("Reload bar", [full(), comp("Image", colour=rgba(1, .85, .2),
                                                      fill_method="horizontal", fill_amount=0)],
                          id="reload_bar")])],
            id=HUD["reloading"], active=False),
        label("Low ammo", at(.5, .62, 300, 40), "RELOAD SOON", 28, (1, .55, .15, 1),
              id="low_ammo", active=False),
        label("Head shot", at(.5, .32, 500, 60), "HEADSHOT!", 46, (1, .3, .2, 1),
              id="head_shot", **indicator),
        # Above the head shot's place: a head kill shows both at once.
        *[label("Body shot %d" % i, at(.5, .24, 500, 50), caption, 38, (1, 1, 1, 1),
                id="body_shot%d" % i, **indicator)
          for i, caption in enumerate(("ENEMY DOWN", "NICE SHOT!", "TARGET DOWN"))],
        label("Victory", at(.5, .4, 900, 90), "MISSION COMPLETE", 64, (1, .85, .2, 1),
              id="victory", active=False),
        group("Move hint", at(0, 1, 260, 80, 160, -90), [
            label("Hint", full(), "drag here to move", 18, (1, 1, 1, .6))],
            id="joystick_hint", active=False),
        mission_card(),
    ], extra=[comp("AmmoReadout", holder=HUD["camera"], shown="ammo", count="ammo_count",
                   low_warning="low_ammo", reload_bar="reload_bar"),
              comp("MissionCard", card="mission_card", title="mission_card_title",
                   goal="mission_card_goal")])


def mission_card():
    """Shown at the start by the MissionCard of the status group: the mission, its goal and
    the final shot."""
    return panel("Mission card", at(.5, .32, 860, 180), rgba(0, 0, 0, .6), [
        label("Title", rect((0, 0), (1, .38)), "MISSION", 44, (1, .85, .2, 1),
              id="mission_card_title"),
        label("Goal", rect((0, .38), (1, .66)), "Eliminate the soldiers.", 28,
              id="mission_card_goal"),
        label("Final shot", rect((0, .66), (1, .94)),
              "The last one is a slow-motion FINAL SHOT.", 26, (1, .75, .6, 1))],
        id="mission_card", active=False)


def stars(prefix):
    """Three star places, each a dim outline with its yellow star over it; the panel reveals
    the stars earned."""
    place = lambda i: at(.5, .28, 60, 60, (i - 1) * 74)
    return [obj("Star %d" % i, [place(i), image(rgba(1, 1, 1, .35), texture="star_outline")], [
        obj("Earned", [full(), image(rgba(1, .8, .1), texture="star")],
            id="%s_star%d" % (prefix, i), active=False)]) for i in range(3)]


# The studio's other games, as the clear screen's promotions and the link preview name them.
PROMO_GAMES = ["Strikepoint: Sniper Ops", "Strikepoint: Convoy", "Strikepoint: Zero"]


def promo_panels(owner_type, owner_id):
    # Wide enough for the title at the smallest text size on a small screen.
    return [panel("More games %d" % (i + 1), at(.5, .9, 600, 56), rgba(.1, .1, .1, .8), [
        button("Play", at(1, .5, 110, 40, -64), "PLAY",
               [binding(owner_id, owner_type, "ShopPanl", "promo%d" % (i + 1))], size=20),
        label("Title", rect((0, 0), (1, 1), (12, 0), (-130, 0)),
              "Try " + PROMO_GAMES[i], 20, align="left")], id="promo_panel%d" % i, active=False)
            for i in range(3)]


# The mission's music loop; a result screen's stinger cuts it off.
MUSIC = "mission_music"


def stinger(name, clip):
    """Played when its result screen shows, with the mission's music stopped."""
    return obj(name, [sound(clip, .8, music=True), comp("Stinger", silences=[MUSIC])])


def clear_screen(mode):
    stat = lambda name, y, id: [label(name, at(.5, y, 300, 36, -120), name, 26, align="left"),
                                label(name + " value", at(.5, y, 200, 36, 150), "0", 26,
                                      align="right", id=id)]
    # The panel's totals count since the game was started; the line above them, this mission.
    rows = sum((stat(n, y, i) for n, y, i in (("Kills in all", .42, "clear_kills"),
                                               ("Body shots in all", .48, "clear_body"),
                                               ("Head shots in all", .54, "clear_heads"),
                                               ("Balance", .60, "clear_coins"))), [])
    next_arg = "next" if mode == 1 else "next%d" % mode
    return panel("Mission cleared", full(), rgba(0, 0, 0, .7), [
        label("Title", at(.5, .14, 800, 70), "MISSION CLEARED", 56, (1, .85, .2, 1)),
        label("Mission number", at(.5, .21, 300, 34), "1/ 15", 26, id="clear_number"),
        *stars("clear"),
        label("This mission", at(.5, .35, 800, 34), "THIS MISSION", 24, (1, .9, .5, 1),
              id="clear_tally"),
        *rows,
        label("Coins earned", at(.5, .68, 500, 30), "kills pay 50 coins, head shots 100", 18,
              (1, .9, .5, 1), id="clear_tip", active=False),
        gm_button("Next", at(.5, .78, 220, 64, 250), "NEXT", next_arg, size=30),
        gm_button("Replay", at(.5, .78, 220, 64), "REPLAY", "replay%d" % mode, size=30),
        gm_button("Weapons", at(.5, .78, 220, 64, -250), "WEAPONS", "lodge", size=30),
        *promo_panels("active", "clear_screen"),
        stinger("Victory stinger", "victory_stinger"),
    ], id="clear_screen", active=False, extra=[
        comp("active", Myobjects=["clear_star0", "clear_star1", "clear_star2"], my_val=0.4,
             kills="clear_kills", Bodyshot="clear_body", headshot="clear_heads",
             Total="clear_coins", Ads=["promo_panel0", "promo_panel1", "promo_panel2"],
             promo_names=PROMO_GAMES, link_preview="link_preview"),
        comp("RewardConuter", Myobjects=["clear_tip"], my_val=1.2, lvlno="clear_number"),
        comp("MissionTally", label="clear_tally")])


def failure_screen(mode):
    return panel("Mission failed", full(), rgba(.25, 0, 0, .7), [
        label("Title", at(.5, .22, 800, 70), "MISSION FAILED", 56, (1, .3, .2, 1)),
        label("Mission number", at(.5, .3, 300, 34), "1/ 15", 26, id="failed_number"),
        label("Tip", at(.5, .45, 900, 30), "take cover behind crates and walls; aim for the head",
              20, id="failed_tip", active=False),
        gm_button("Replay", at(.5, .7, 240, 64, 140), "REPLAY", "replay%d" % mode, size=30),
        gm_button("Weapons", at(.5, .7, 240, 64, -140), "WEAPONS", "lodge", size=30),
        stinger("Defeat stinger", "defeat_stinger"),
    ], id="failed_screen", active=False, extra=[
        comp("RewardConuter", Myobjects=["failed_tip"], my_val=0.8, lvlno="failed_number")])


def pause_panel(mode):
    """Resume, start the mission again, change the gun, the settings, leave for the menu, or
    the promotion. SETTINGS gives the panel over to the settings panel, whose back (and the
    back key) returns to it; each pause opens on its buttons."""
    show = lambda page: binding("pause_panel", "Pages", "Show", page)
    back = lambda placement: button("Back", placement, "BACK", [show(0)], size=24,
                                    colour=(.35, .35, .35, .9), back=True)
    return panel("Paused", full(), rgba(0, 0, 0, .6), [
        group("Pause menu", full(), [
            label("Title", at(.5, .14, 600, 70), "PAUSED", 56),
            gm_button("Resume", at(.5, .27, 260, 60), "RESUME", "resume", size=30),
            gm_button("Restart", at(.5, .37, 260, 60), "RESTART", "replay%d" % mode, size=28),
            gm_button("Weapons", at(.5, .47, 260, 60), "WEAPONS", "lodge", size=28),
            button("Open settings", at(.5, .57, 260, 60), "SETTINGS", [show(1)], size=28),
            gm_button("Menu", at(.5, .67, 260, 60), "MENU", "menu", size=28),
            gm_button("More games", at(.5, .79, 260, 52), "MORE GAMES", "promo1", size=24,
                      colour=(.3, .3, .3, .9)),
        ], id="pause_menu"),
        SP.settings(back),
    ], id="pause_panel", active=False, extra=[
        comp("Pages", pages=["pause_menu", SP.PANEL_ID], startPage=0)])
