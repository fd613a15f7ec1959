"""The panel a link shows before it opens, shared by the menu and the missions: a title, what
the link is, the address written out, OPEN and BACK. The controller fills it in."""

from scene import at, binding, button, comp, full, label, panel, rgba


def link_preview(id="link_preview"):
    choose = lambda arg: [binding(id, "LinkPreview", "Choose", arg)]
    return panel("Link preview", full(), rgba(0, 0, 0, .75), [
        panel("Card", at(.5, .5, 820, 330), rgba(.07, .08, .11, .97), [
            label("Title", at(.5, 0, 780, 60, 0, 50), "", 44, (1, .85, .2, 1),
                  id=id + "_title"),
            label("Line", at(.5, 0, 780, 70, 0, 125), "", 24, id=id + "_line"),
            label("Address", at(.5, 0, 780, 34, 0, 185), "", 20, (.6, .8, 1, 1),
                  id=id + "_address"),
            button("Open", at(.5, 1, 240, 64, -140, -60), "OPEN", choose("open"), size=30,
                   colour=(.15, .6, .25, .95)),
            button("Back", at(.5, 1, 240, 64, 140, -60), "BACK", choose("back"), size=30,
                   colour=(.35, .35, .35, .9), back=True),
        ]),
    ], id=id, active=False, extra=[
        comp("LinkPreview", title=id + "_title", line=id + "_line", address=id + "_address")])
