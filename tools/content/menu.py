"""The main menu scene: home, modes, mission maps with locks, the weapons panel and the shop,
settings (settings_panel.py), the one-time reward and the loading screen."""

import guns as G
import scene as S
from link_preview import link_preview
import settings_panel as SP
from scene import (MISSION_LOAD_SECONDS, at, binding, comp, full, group, image, label,
                   loading_bar, mesh, obj, panel, rect, rgba, sound, write_scene)

MENU = "menu"
MC = "MainMenuController"
MODE_NAMES = ["TOWN", "SHIPYARD", "FOREST", "DESERT"]
MODE_COLOURS = [(.55, .3, .2, .95), (.2, .35, .55, .95), (.2, .45, .25, .95),
                (.7, .55, .3, .95)]
DARK = (.04, .05, .07, .94)
BACKING = (.1, .12, .16, 1)  # the weapons panel's frame around the turning gun
# The controller's handlers that play the menu's click themselves.
CLICKING_HANDLERS = {"ButtonPress", "GunSelection_clciks", "Level1", "Level2", "Level3",
                     "Level4"}


def button(name, placement, label, bindings, **options):
    """A menu button: it plays the UI click only where its handler does not play the menu's."""
    clicks = not any(b["handler"] in CLICKING_HANDLERS for b in bindings)
    return S.button(name, placement, label, bindings, clicks=clicks, **options)


def press(arg):
    return binding(MENU, MC, "ButtonPress", arg)


def gun_press(arg):
    return binding(MENU, MC, "GunSelection_clciks", arg)


def back_home(placement):
    return button("Back", placement, "BACK", [press("ok")], size=24, colour=(.35, .35, .35, .9),
                  back=True)


def home():
    items = [("PLAY", "Play"), ("WEAPONS", "Weapons"), ("SHOP", "shop"),
             ("SETTINGS", "Settings")]
    return group("Home", full(), [
        label("Title", at(.5, .09, 900, 100), "STRIKEPOINT", 80, (1, .85, .2, 1)),
        label("Subtitle", at(.5, .17, 900, 40), "four fronts, sixty missions", 26),
        *[button(caption, at(.8, .36 + k * .12, 300, 70), caption, [press(arg)], size=32)
          for k, (caption, arg) in enumerate(items)],
        button("About", at(0, 1, 160, 50, 100, -40), "ABOUT", [press("about")], size=22,
               colour=(.3, .3, .3, .9)),
        button("More games 1", at(1, 1, 220, 50, -130, -40), "SNIPER OPS",
               [binding(MENU, MC, "ad", "promo1")], size=20, colour=(.5, .25, .1, .9)),
        button("More games 2", at(1, 1, 220, 50, -370, -40), "CONVOY",
               [binding(MENU, MC, "ad", "promo2")], size=20, colour=(.5, .25, .1, .9)),
    ], id="home")


def modes():
    return panel("Mode", full(), DARK, [
        label("Title", at(.5, .2, 800, 70), "CHOOSE HOW YOU FIGHT", 48),
        button("Single", at(.5, .45, 360, 90, -200), "SINGLE", [press("single")], size=36),
        button("Team", at(.5, .45, 360, 90, 200), "TEAM", [press("team")], size=36),
        label("Team note", at(.5, .56, 800, 30), "in team play three soldiers fight beside you",
              20, (1, 1, 1, .8)),
        back_home(at(.5, .8, 200, 56)),
    ], id="mode_panel", active=False)


def mission_map(m):
    """Mode m's map: fifteen mission buttons in a 5 x 3 grid; lock k covers mission k + 1."""
    handler = "Level%d" % (m + 1)
    buttons, locks, frames = [], [], []
    for k in range(15):
        x, y = (k % 5 - 2) * 170, (k // 5) * 110
        # Behind the tile: a frame round the next mission to play.
        frames.append(panel("Next %d" % (k + 1), at(.5, .33, 152, 102, x, y), (1, .85, .2, .95),
                            id="next%d_%d" % (m, k), active=False))
        buttons.append(button("Mission %d" % (k + 1), at(.5, .33, 140, 90, x, y), str(k + 1),
                              [binding(MENU, MC, handler, k)], size=34,
                              colour=MODE_COLOURS[m], children=[
                                  label("Cleared", at(.5, .86, 140, 20), "CLEARED", 15,
                                        (1, 1, 1, .9), id="cleared%d_%d" % (m, k),
                                        active=False)]))
    for k in range(15):
        if k < 14:
            # The lock hides the tile but shows its number; a tap says what opens it.
            x, y = ((k + 1) % 5 - 2) * 170, ((k + 1) // 5) * 110
            lock_id = "lock%d_%d" % (m, k)
            locks.append(panel(
                "Lock %d" % (k + 1), at(.5, .33, 140, 90, x, y), (.09, .09, .1, 1),
                [label("Number", at(.5, .4, 140, 50), str(k + 2), 34, (1, 1, 1, .45)),
                 label("Locked", at(.5, .82, 140, 24), "LOCKED", 16, (1, 1, 1, .7))],
                id=lock_id,
                extra=[comp("Button", on_click=[binding(lock_id, "LockedMission", "Tapped")]),
                       comp("LockedMission", opened_by=k + 1, message="lock_message")]))
        else:
            # Clearing the last mission opens nothing; this lock covers no button.
            locks.append(group("Lock 15", at(.5, .33, 1, 1), id="lock%d_%d" % (m, k)))
    marks = comp("MissionMarks", mode=m + 1, cleared=["cleared%d_%d" % (m, k) for k in range(15)],
                 next=["next%d_%d" % (m, k) for k in range(15)])
    return group("Map %s" % MODE_NAMES[m].title(), full(), [
        label("Map title", at(.5, .22, 600, 40), MODE_NAMES[m] + " - PICK A MISSION", 30),
        *frames, *buttons, *locks], id="map%d" % m, active=m == 0, extra=[marks])


def mission_selection():
    tabs = [button("Mode %d" % (m + 1), at(.5, .1, 200, 56, (m - 1.5) * 220), MODE_NAMES[m],
                   [press("mode%d" % (m + 1))], size=24, colour=MODE_COLOURS[m])
            for m in range(4)]
    return panel("Mission selection", full(), DARK, [
        *tabs, *[mission_map(m) for m in range(4)],
        label("Lock message", at(.5, .8, 900, 40), "", 28, (1, .75, .3, 1), id="lock_message"),
        back_home(at(0, 1, 180, 56, 110, -50))], id="mission_panel", active=False)


def gun_details(k, g):
    rows = [label(name, at(0, 0, 180, 34, 100, 30 + n * 40), name, 22, align="left")
            for n, (name, _) in enumerate(G.detail_lines(g))]
    values = [label(name + " value", at(1, 0, 180, 34, -100, 30 + n * 40), value, 22,
                    (1, .9, .4, 1), align="right")
              for n, (name, value) in enumerate(G.detail_lines(g))]
    return panel(g["name"] + " details", at(.8, .45, 380, 230), (0, 0, 0, .55), [
        label("Name", at(.5, 0, 360, 40, 0, -24), g["name"].upper(), 30, (1, .85, .2, 1)),
        *rows, *values], id="details%d" % k, active=False)


def weapons_panel():
    # Opaque everywhere but a window on the left where the gun model turns, so the home
    # screen under it does not show through.
    frame = [panel("Backing top", rect((0, 0), (1, .2)), BACKING),
             panel("Backing right", rect((.64, .2), (1, 1)), BACKING),
             panel("Backing bottom", rect((0, .86), (.64, 1)), BACKING)]
    return group("Weapons selection", full(), [
        *frame,
        label("Title", at(.5, .08, 700, 60), "CHOOSE YOUR GUN", 44),
        label("Drag hint", at(.32, .8, 500, 30), "drag to turn the gun", 18, (1, 1, 1, .6)),
        button("Previous", at(.08, .45, 90, 90), "<", [gun_press("Back")], size=48),
        button("Next", at(.58, .45, 90, 90), ">", [gun_press("next")], size=48),
        *[gun_details(k, g) for k, g in enumerate(G.GUNS)],
        button("Select", at(.8, .82, 260, 76), "SELECT", [gun_press("Select")], id="select",
               size=34, colour=(.15, .6, .25, .95)),
        button("Unlock", at(.8, .82, 260, 76), "UNLOCK", [gun_press("Unlock")], id="unlock",
               active=False, size=34, colour=(.8, .55, .1, .95)),
        panel("Price tag", at(.8, .7, 220, 50), (0, 0, 0, .6), [
            label("Price", full(), "0", 30, (1, .85, .2, 1), id="price")], active=False),
        panel("Owned tag", at(.8, .7, 220, 50), (0, 0, 0, .6), [
            label("Owned", full(), "OWNED", 30, (.4, 1, .4, 1))], id="owned"),
        button("Missions", at(0, 1, 200, 56, 120, -50), "MISSIONS", [press("map")], size=24,
               colour=(.35, .35, .35, .9), back=True),
        obj("Showcase", [], [G.showcase_model(k, g, "menu%d_" % k) for k, g in enumerate(G.GUNS)],
            position=(-.9, 1.1, 0)),
    ], id="weapons_panel", active=False)


def not_enough_coins():
    return panel("Not enough coins", full(), DARK, [
        label("Title", at(.5, .3, 800, 60), "NOT ENOUGH COINS", 48, (1, .4, .3, 1)),
        label("Text", at(.5, .4, 900, 30), "clear missions to earn coins, or take free ones",
              22),
        button("Free coins", at(.5, .55, 320, 70, -180), "FREE 500 COINS",
               [binding(MENU, MC, "ad", "myad")], size=26, colour=(.8, .55, .1, .95)),
        button("Cancel", at(.5, .55, 260, 70, 180), "BACK", [gun_press("cancel")], size=26,
               colour=(.35, .35, .35, .9), back=True),
    ], id="no_coins", active=False)


def buy_confirmation():
    return panel("Buy confirmation", full(), (0, 0, 0, .7), [
        panel("Card", at(.5, .5, 700, 240), DARK, [
            label("Buy question", at(.5, 0, 660, 50, 0, 70), "", 34, id="buy_question"),
            button("Buy", at(.5, 1, 240, 70, -140, -60), "BUY", [gun_press("buy")], size=32,
                   colour=(.15, .6, .25, .95)),
            button("Cancel", at(.5, 1, 240, 70, 140, -60), "CANCEL", [gun_press("keep")],
                   size=32, colour=(.35, .35, .35, .9), back=True),
        ]),
    ], id="buy_confirm", active=False)


def shop():
    return panel("Shop", full(), DARK, [
        label("Title", at(.5, .2, 600, 70), "SHOP", 56),
        label("Text", at(.5, .32, 900, 30), "coins buy guns on the weapons panel", 22),
        button("Free coins", at(.5, .48, 360, 76), "FREE 500 COINS",
               [binding(MENU, MC, "ad", "myad")], size=28, colour=(.8, .55, .1, .95)),
        button("To weapons", at(.5, .62, 360, 70), "WEAPONS", [press("Weapons")], size=28),
        back_home(at(.5, .8, 200, 56)),
    ], id="shop", active=False)


def toggle(name, caption, arg, id, active=True, *, placement):
    return button(name, placement, caption, [press(arg)], id=id, active=active, size=28)


def settings():
    sound = lambda on, off: lambda y: [toggle(*on, placement=SP.switch_placement(y)),
                                       toggle(*off, placement=SP.switch_placement(y))]
    return SP.settings(back_home, sound_toggles=[
        sound(("Sound on", "SOUND: ON", "Soundon", "sound_on"),
              ("Sound off", "SOUND: OFF", "SoundOFF", "sound_off", False)),
        sound(("Music on", "MUSIC: ON", "Musicon", "music_on"),
              ("Music off", "MUSIC: OFF", "Musicoff", "music_off", False))])


def daily_reward():
    return panel("Daily reward", full(), DARK, [
        label("Title", at(.5, .3, 800, 70), "WELCOME, SOLDIER", 52, (1, .85, .2, 1)),
        label("Text", at(.5, .42, 800, 34), "a one-time gift of 500 coins", 28),
        button("Collect", at(.5, .57, 300, 76), "COLLECT", [binding(MENU, MC, "ShopPanl",
                                                                    "day1")], size=32,
               colour=(.15, .6, .25, .95)),
        label("Collected", at(.5, .7, 500, 40), "COLLECTED!", 34, (.4, 1, .4, 1),
              id="collected", active=False),
    ], id="daily_reward", active=False)


def top_bar():
    return group("Top bar", full(), [
        panel("Coin icon", at(1, 0, 30, 30, -200, 36), (1, .8, .1, 1)),
        label("Coins", at(1, 0, 160, 40, -100, 36), "0", 30, (1, .85, .2, 1), align="left",
              id="coins"),
    ])


def world():
    return [
        obj("Menu camera", [comp("Camera", field_of_view=45, background=[.12, .14, .18])],
            tag="MainCamera", position=(0, 1.4, -4.2), rotation=(6, 0, 0)),
        obj("Stage", [mesh("cylinder", rgba(.25, .27, .3), (3, .1, 3))], position=(-.9, .3, 0)),
        obj("Backdrop", [mesh("box", rgba(.16, .18, .22), (14, 8, .2))], position=(0, 2, 4)),
    ]


def scene():
    objects = world() + [
        obj("Click", [sound("click", .8)], id="click"),
        obj("Menu music", [sound("music_loop", .5, loop=True, play_on_enable=True, music=True)],
            id="music"),
        obj("Canvas", [full()], [
            home(), modes(), mission_selection(), weapons_panel(), shop(), settings(),
            not_enough_coins(), buy_confirmation(), top_bar(), daily_reward(), link_preview(),
            panel("How to play", at(.5, .5, 700, 300), DARK, [
                label("Text", full(), "walk with the left thumb, look with the right,\n"
                      "aim at an enemy and your gun fires", 24)], id="objectives",
                  active=False),
            panel("Loading", full(), (0, 0, 0, 1), [
                label("Text", at(.5, .45, 600, 80), "LOADING...", 56),
                loading_bar("Loading bar", at(.5, .58, 480, 14), MISSION_LOAD_SECONDS)],
                  id="loading", active=False),
        ]),
        obj("Menu", [comp(
            MC, BG="home", Mode="mode_panel", lvlSelection="mission_panel",
            map_mision=["map%d" % m for m in range(4)],
            locks=["lock0_%d" % k for k in range(15)], locks2=["lock1_%d" % k for k in range(15)],
            locks3=["lock2_%d" % k for k in range(15)], locks4=["lock3_%d" % k for k in range(15)],
            WeaponsSelection="weapons_panel", Guns=["menu%d_model" % k for k in range(7)],
            Gunspecfic=["details%d" % k for k in range(7)], Store="shop", Settings="settings",
            Loading="loading", WatchVideo_Panel="no_coins", Select="select", Unlock="unlock",
            PriceTExt="price", GunsPrices=[g["price"] for g in G.GUNS], gunNo=len(G.GUNS) - 1,
            DailyReward="daily_reward", Collected_txt="collected", CoinsText="coins",
            ClickSound="click", SounOn="sound_on", SoundOff="sound_off", MusicON="music_on",
            MusicOff="music_off", BG_music="music", ObjPanel="objectives",
            BuyConfirm="buy_confirm", BuyQuestion="buy_question",
            GunNames=[g["name"] for g in G.GUNS], OwnedTag="owned", link_preview="link_preview",
            promo_names=["Strikepoint: Sniper Ops", "Strikepoint: Convoy"],
            about_link="https://strikepoint.example/about",
            promo_links=["https://strikepoint.example/sniper-ops",
                         "https://strikepoint.example/convoy"])], id=MENU),
    ]
    return objects


def write_all(asset_dir):
    write_scene(asset_dir, "menu", scene())
