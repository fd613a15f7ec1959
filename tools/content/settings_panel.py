"""The settings panel, one definition for the menu scene and the mission scenes' pause panel:
tabs over four pages of rows (sound, controls, touch, graphics), a back button and RESET TO
DEFAULTS, which asks first."""

from scene import at, binding, button, comp, full, group, label, obj, panel, rect

DARK = (.04, .05, .07, .94)
PANEL_ID = "settings"
ROW_WIDTH = 900
ROW_HEIGHT = 56
ROWS_TOP, ROW_SPACING = .31, .11
TRACK = (.3, .32, .38, 1)
FILL = (.16, .45, .85, 1)
KNOB = (.92, .93, .96, 1)
MARK = (1, .85, .2, 1)
TAB_COLOUR = (.22, .26, .34, .95)

# The look's default and its range, in thousandths of a degree per pixel (0.2x to 3x).
LOOK_DEFAULT_MILLI = 150
# A gun's zoom narrows the mission camera's 60 degrees by 20; a zoomed view turns as much slower.
MISSION_FIELD_OF_VIEW = 60
ZOOM_DEGREES = 20
ZOOMED_LOOK_DEFAULT = round(100 * (MISSION_FIELD_OF_VIEW - ZOOM_DEGREES) / MISSION_FIELD_OF_VIEW)

# What RESET TO DEFAULTS erases: every key a row of the panel sets but the sound and music
# switches; never progress, coins or guns.
RESET_KEYS = ["effects_volume_percent", "music_volume_percent", "look_sensitivity_milli",
              "zoomed_look_percent", "field_of_view_degrees", "graphics_quality",
              "ui_scale_percent", "touch_size_percent", "touch_opacity_percent",
              "touch_left_handed", "aim_assist_off", "vibration_off", "look_invert_y",
              "render_pixel_ratio_limit"]


def row_at(k):
    return ROWS_TOP + k * ROW_SPACING


def switch_placement(y):
    return at(.5, y, 480, ROW_HEIGHT)


def setting_switch(name, y, id, caption, key, on_text="ON", off_text="OFF", on_value=0,
                   off_value=1, browser_only=False, audio_group=None):
    """A row switching one stored setting between two values ("CAPTION: ON"); with an audio
    group, it switches that group of the audio too."""
    label_id = id + "_label"
    return group(name, switch_placement(y), id=id, extra=[
        comp("SettingSwitch", key=key, onValue=on_value, offValue=off_value, caption=caption,
             onText=on_text, offText=off_text, browserOnly=browser_only,
             audioGroup=audio_group, label=label_id)],
        children=[
            button(name + " toggle", full(), "", [binding(id, "SettingSwitch", "Switch", "toggle")],
                   size=24, children=[label(name + " label", full(), caption + ": " + on_text,
                                            24, id=label_id)]),
        ])


def setting_choice(name, y, id, caption, key, names, default, browser_default=None):
    """A row that a tap moves to the next of a few named values ("GRAPHICS: HIGH"); a browser
    default where a phone's differs."""
    label_id = id + "_label"
    return group(name, switch_placement(y), id=id, extra=[
        comp("SettingChoice", key=key, values=list(range(len(names))), names=names,
             defaultValue=default, browserDefaultValue=browser_default, caption=caption,
             label=label_id)],
        children=[
            button(name + " cycle", full(), "", [binding(id, "SettingChoice", "Cycle", "next")],
                   size=24, children=[label(name + " label", full(),
                                            caption + ": " + names[default], 24, id=label_id)]),
        ])


def slider(id, track, lo, hi, step, value):
    """A track with its fill and a knob at the value; the row sets the range again at start.
    The knob sits on the fill's end, so it is the fill's child (the fill covers the track)."""
    t = (value - lo) / (hi - lo)
    return obj("Track", [track, comp("Image", colour=list(TRACK)),
                         comp("Slider", minimum=lo, maximum=hi, step=step, value=value,
                              fill=id + "_fill", knob=id + "_knob")], [
        obj("Fill", [full(), comp("Image", colour=list(FILL), fill_method="horizontal",
                                  fill_amount=round(t, 3))], [
            obj("Knob", [at(round(t, 3), .5, 26, 44), comp("Image", colour=list(KNOB))],
                id=id + "_knob")], id=id + "_fill"),
    ], id=id + "_slider")


def setting_slider(name, y, id, caption, key, lo, hi, step, default, fmt, shown, unit=1,
                   steppers=None):
    """A row that sets one stored whole number on a slider, captioned on its left
    ("EFFECTS 80 %"). `steppers` puts a - and a + button at the track's ends."""
    track = rect((.52, .5), (.9, .5), (0, -7), (0, 7)) if steppers else \
        rect((.46, .5), (1, .5), (0, -7), (0, 7))
    extra_buttons = []
    if steppers:
        slower, faster = steppers
        extra_buttons = [button(name + " slower", at(.46, .5, 48, 48), "-", [slower], size=30),
                         button(name + " faster", at(.96, .5, 48, 48), "+", [faster], size=30)]
    label_id = id + "_label"
    return group(name, at(.5, y, ROW_WIDTH, ROW_HEIGHT), id=id, extra=[
        comp("SettingSlider", key=key, minimum=lo, maximum=hi, step=step, defaultValue=default,
             caption=caption, format=fmt, unit=unit, slider=id + "_slider", label=label_id)],
        children=[
            label(name + " label", rect((0, 0), (.44, 1)), shown, 22, align="left",
                  id=label_id),
            *extra_buttons,
            slider(id, track, lo, hi, step, default),
        ])


def percent_slider(name, y, id, caption, key, lo=0, hi=100, step=1, default=100):
    return setting_slider(name, y, id, caption, key, lo, hi, step, default, "percent",
                          "%s %d %%" % (caption, default))


def sound_page(toggles):
    rows = list(toggles)
    rows.append(lambda y: percent_slider("Effects volume", y, "effects_volume", "EFFECTS",
                                         "effects_volume_percent"))
    rows.append(lambda y: percent_slider("Music volume", y, "music_volume", "MUSIC VOLUME",
                                         "music_volume_percent"))
    rows.append(lambda y: setting_switch("Vibration", y, "vibration_setting", "VIBRATION",
                                         "vibration_off"))
    return rows


def controls_page():
    look = "look_settings"
    look_press = lambda arg: binding(look, "LookSettingsPanel", "Look", arg)
    return [
        lambda y: setting_slider("Look", y, "look_sensitivity", "LOOK",
                                 "look_sensitivity_milli", LOOK_DEFAULT_MILLI // 5,
                                 LOOK_DEFAULT_MILLI * 3, LOOK_DEFAULT_MILLI // 10,
                                 LOOK_DEFAULT_MILLI, "times", "LOOK 1.0x",
                                 unit=LOOK_DEFAULT_MILLI,
                                 steppers=(look_press("slower"), look_press("faster"))),
        lambda y: percent_slider("Zoomed look", y, "zoomed_look", "ZOOMED LOOK",
                                 "zoomed_look_percent", 20, 100, 1, ZOOMED_LOOK_DEFAULT),
        # The invert row's group works the look rows' presses.
        lambda y: group("Invert Y", switch_placement(y), id=look, extra=[
            comp("LookSettingsPanel", invertLabel="invert_label")], children=[
            button("Invert toggle", full(), "", [look_press("invert")], size=24, children=[
                label("Invert label", full(), "Invert Y: off", 24, id="invert_label")])]),
        # For thumbs only: a mouse aims on its own.
        lambda y: setting_switch("Aim assist", y, "aim_assist_setting", "AIM ASSIST",
                                 "aim_assist_off"),
    ]


def touch_page():
    return [
        lambda y: percent_slider("Touch size", y, "touch_size", "TOUCH SIZE",
                                 "touch_size_percent", 70, 150, 5),
        lambda y: percent_slider("Touch opacity", y, "touch_opacity", "TOUCH OPACITY",
                                 "touch_opacity_percent", 20, 100, 5),
        lambda y: setting_choice("Left-handed", y, "touch_left_handed", "LEFT-HANDED",
                                 "touch_left_handed", ["OFF", "ON"], 0),
    ]


def graphics_page():
    return [
        lambda y: setting_choice("Graphics", y, "graphics_quality", "GRAPHICS",
                                 "graphics_quality", ["LOW", "MEDIUM", "HIGH"], 2, 1),
        lambda y: setting_slider("Field of view", y, "field_of_view", "FIELD OF VIEW",
                                 "field_of_view_degrees", 50, 90, 1, MISSION_FIELD_OF_VIEW,
                                 "degrees", "FIELD OF VIEW %d\u00b0" % MISSION_FIELD_OF_VIEW),
        lambda y: percent_slider("UI scale", y, "ui_scale", "UI SCALE", "ui_scale_percent",
                                 75, 150, 5),
        # Shown only where the build can draw fewer pixels (the browser's).
        lambda y: setting_switch("Resolution", y, "resolution_setting", "RESOLUTION",
                                 "render_pixel_ratio_limit", "SHARP", "FAST", on_value=2,
                                 off_value=1, browser_only=True),
    ]


PAGES = [("SOUND", "sound"), ("CONTROLS", "controls"), ("TOUCH", "touch"),
         ("GRAPHICS", "graphics")]


def reset_question():
    reset = lambda arg: binding(PANEL_ID, "SettingsReset", "Reset", arg)
    return panel("Reset question", full(), (0, 0, 0, .96), [
        label("Question", at(.5, .36, 900, 60), "RESET EVERY SETTING?", 44, MARK),
        label("Note", at(.5, .47, 900, 34), "progress, coins and guns stay as they are", 24),
        button("Yes", at(.5, .62, 240, 64, -150), "RESET", [reset("confirm")], size=28,
               colour=(.75, .2, .15, .95)),
        button("No", at(.5, .62, 240, 64, 150), "CANCEL", [reset("cancel")], size=28,
               colour=(.35, .35, .35, .9), back=True),
    ], id="settings_reset_question", active=False)


def rows_of(page):
    """A page's rows placed one under another; a row may be a pair of objects (a toggle shown
    on and its twin shown off)."""
    out = []
    for n, row in enumerate(page):
        made = row(row_at(n))
        out.extend(made if isinstance(made, list) else [made])
    return out


# The SOUND and MUSIC rows where the menu's controller is not there to work its own toggles.
SOUND_SWITCHES = [
    lambda y: setting_switch("Sound", y, "sound_setting", "SOUND", "sound_off",
                             audio_group="sound"),
    lambda y: setting_switch("Music", y, "music_setting", "MUSIC", "music_off",
                             audio_group="music"),
]


def settings(back_button, sound_toggles=SOUND_SWITCHES):
    """The settings panel. `back_button` makes the back button at a placement (to the menu's
    home, to the pause panel); `sound_toggles` are the SOUND and MUSIC rows, each a function of
    the row's y, put first on the sound page (the menu's are its controller's toggles)."""
    contents = [sound_page(sound_toggles), controls_page(), touch_page(), graphics_page()]
    pages, tabs, marks = [], [], []
    for k, ((caption, name), rows) in enumerate(zip(PAGES, contents)):
        x = (k - 1.5) * 240
        page_id = "settings_page_" + name
        pages.append(group(caption.title() + " page", full(), rows_of(rows), id=page_id,
                           active=k == 0))
        tabs.append(button(caption.title() + " tab", at(.5, .19, 220, 52, x), caption,
                           [binding(PANEL_ID, "Pages", "Show", k)], size=24,
                           colour=TAB_COLOUR))
        marks.append(panel(caption.title() + " tab mark", at(.5, .19, 220, 6, x, 30), MARK,
                           id="settings_mark_" + name, active=k == 0))
    return panel("Settings", full(), DARK, [
        label("Title", at(.5, .08, 600, 60), "SETTINGS", 48),
        *tabs, *marks, *pages,
        back_button(at(.5, .9, 200, 52, -130)),
        button("Reset", at(.5, .9, 340, 52, 160), "RESET TO DEFAULTS",
               [binding(PANEL_ID, "SettingsReset", "Reset", "ask")], size=22,
               colour=(.45, .2, .15, .9)),
        reset_question(),
    ], id=PANEL_ID, active=False, extra=[
        comp("Pages", pages=["settings_page_" + n for _, n in PAGES],
             marks=["settings_mark_" + n for _, n in PAGES]),
        comp("SettingsReset", keys=RESET_KEYS, question="settings_reset_question")])
