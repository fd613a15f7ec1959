#!/usr/bin/env python3
"""Writes the game's content from the compact descriptions in this folder:

    tools/content/make_content.py [ASSET_DIR]     (default: assets/ of the repository)

scenes/splash.json, menu.json, mode1-4.json, the templates/ the game spawns and the small
textures/ and the game's icons/. The output is committed: it is what the game loads, and a designer may open a file
and change a value (then keep the change here too, or it is lost on the next run).
A change to the missions' levels needs their navigation meshes baked again, committed beside them
(the test BakedNavMeshesAreWhatTheContentBakes fails until then):

    cmake --build --preset release --target bake_nav && build/release/tools/bake_nav assets
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import icon  # noqa: E402
import menu  # noqa: E402
import missions  # noqa: E402
import splash  # noqa: E402
import surfaces  # noqa: E402
import templates  # noqa: E402
import textures  # noqa: E402


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    asset_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    textures.write_all(asset_dir)
    surfaces.write_all(asset_dir)
    icon.write_all(asset_dir)
    templates.write_all(asset_dir)
    splash.write_all(asset_dir)
    menu.write_all(asset_dir)
    missions.write_all(asset_dir)
    print("content written to", asset_dir)


if __name__ == "__main__":
    main()
