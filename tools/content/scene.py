"""Small builders for scene data: objects, components, UI elements and references.

Every function returns plain dicts in the scene-file format the game loads, so the output is
ordinary JSON a designer can open and edit.
"""

import json
import os


def obj(name, components=(), children=(), *, id=None, tag=None, layer=None, active=True,
        position=None, rotation=None, scale=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = [round(float(v), 3) for v in position]
    if rotation is not None:
        o["rotation"] = [round(float(v), 2) for v in rotation]
    if scale is not None:
        o["scale"] = [round(float(v), 3) for v in scale]
    comps = [c for c in components if c]
    if comps:
        o["components"] = comps
    kids = [c for c in children if c]
    if kids:
        o["children"] = kids
    return o


def comp(type_name, **fields):
    c = {"type": type_name}
    c.update({k: v for k, v in fields.items() if v is not None})
    return c


def template_ref(name):
    return "template:" + name


def rgba(r, g, b, a=1.0):
    return [round(r, 3), round(g, 3), round(b, 3), a]


# Metres of surface one copy of a texture covers on level geometry, so bricks and asphalt keep
# their size on a wall or a floor of any length. Textures not named here are stretched once over
# each face: a crate's planks fit its sides.
SURFACE_METRES = {"brick": 2.0, "asphalt": 3.0, "concrete": 3.0, "grass": 3.0, "sand": 4.0,
                  "steel": 2.5, "camo": 3.0}


def mesh(shape, colour, size=(1, 1, 1), texture=None, tile=None):
    return comp("MeshRenderer", shape=shape, colour=colour, size=list(size), texture=texture,
                tile=tile)


def box(size, center=(0, 0, 0), trigger=False):
    return comp("BoxCollider", size=list(size), center=list(center),
                is_trigger=True if trigger else None)


def solid_box(name, position, size, colour, yaw=0, texture=None, extra=(), children=(),
              tile=None):
    """A placed box of level geometry: drawn, solid, and part of the navigation mesh. Its
    texture repeats as SURFACE_METRES says unless `tile` is given."""
    tile = tile if tile is not None else SURFACE_METRES.get(texture)
    return obj(name, [mesh("box", colour, size, texture, tile), box(size), *extra], children,
               position=position, rotation=(0, yaw, 0) if yaw else None)


def sound(clip, volume=1.0, loop=False, play_on_enable=False, spatial=False, music=False):
    return comp("AudioSource", clip=clip, volume=volume, loop=loop or None,
                play_on_enable=play_on_enable or None, spatial=spatial or None,
                music=music or None)


# ---- UI ---------------------------------------------------------------------------------

def rect(anchor_min, anchor_max, offset_min=(0, 0), offset_max=(0, 0)):
    return comp("UiRect", anchor_min=list(anchor_min), anchor_max=list(anchor_max),
                offset_min=list(offset_min), offset_max=list(offset_max))


def at(ax, ay, w, h, dx=0, dy=0):
    """A w x h rectangle (reference pixels) centred at anchor (ax, ay) plus (dx, dy)."""
    return rect((ax, ay), (ax, ay), (dx - w / 2, dy - h / 2), (dx + w / 2, dy + h / 2))


def full():
    return rect((0, 0), (1, 1))


def text(value, size=24, colour=(1, 1, 1, 1), align="center"):
    return comp("Text", text=value, size=size, colour=list(colour), alignment=align)


def image(colour, fill=None, amount=None, texture=None):
    return comp("Image", colour=list(colour), fill_method=fill, fill_amount=amount,
                texture=texture)


def binding(target, component, handler, arg=None):
    b = {"target": target, "component": component, "handler": handler}
    if arg is not None:
        b["arg"] = arg
    return b


BUTTON_COLOUR = (0.16, 0.45, 0.85, 0.95)


def button(name, placement, label, bindings, *, colour=BUTTON_COLOUR, size=26, id=None,
           active=True, children=(), clicks=True, back=False):
    """A UI button: a coloured plate with a centred label, calling its bindings in order.
    It plays the UI click unless its handler plays one itself (clicks=False); a back button
    is the one the back key presses while it shows."""
    return obj(name, [placement, image(colour),
                      comp("Button", on_click=list(bindings), click=None if clicks else "",
                           back=back or None)],
               [obj(name + " label", [full(), text(label, size)]), *children],
               id=id, active=active)


def label(name, placement, value, size=24, colour=(1, 1, 1, 1), align="center", id=None,
          active=True, extra=()):
    return obj(name, [placement, text(value, size, colour, align), *extra], id=id,
               active=active)


def panel(name, placement, colour, children=(), *, id=None, active=True, extra=()):
    return obj(name, [placement, image(colour), *extra], children, id=id, active=active)


def group(name, placement, children=(), *, id=None, active=True, extra=()):
    """A UI container with no picture of its own: it never catches the pointer."""
    return obj(name, [placement, *extra], children, id=id, active=active)


# How long the game waits before the next scene loads: the splash's pause and the menu's
# loading panel (SplashLoader and MainMenuController keep the same figures; a content test
# holds them equal).
SPLASH_SECONDS = 6
MISSION_LOAD_SECONDS = 1


def loading_bar(name, placement, seconds):
    """A bar that fills over the wait before the next scene loads."""
    fill_id = name.lower().replace(" ", "_") + "_fill"
    return panel(name, placement, (1, 1, 1, .18), [
        obj(name + " fill", [full(), image((1, .85, .2, 1), fill="horizontal", amount=0)],
            id=fill_id)], extra=[comp("LoadingBar", fill=fill_id, seconds=seconds)])


# ---- files ------------------------------------------------------------------------------

def write_json(path, data):
    """Written beside and renamed over, so a running game never reads half a file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = path + ".tmp"
    with open(temp, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    os.replace(temp, path)


def write_scene(asset_dir, name, objects):
    write_json(os.path.join(asset_dir, "scenes", name + ".json"), {"objects": objects})


def write_template(asset_dir, name, root):
    write_json(os.path.join(asset_dir, "templates", name + ".json"), {"template": root})
