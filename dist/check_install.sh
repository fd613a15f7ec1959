#!/usr/bin/env bash
# Installs the built game under a temporary prefix and plays it from there, away from the
# source tree: it must find its own content, sounds, desktop entry and icon.
#   dist/check_install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

status=0
need() {
  if [[ ! -e "$prefix/$1" ]]; then
    echo "not installed: $1" >&2
    status=1
  fi
}
need bin/strikepoint
need share/strikepoint/assets/scenes/menu.json
need share/strikepoint/assets/templates
need share/strikepoint/assets/textures/brick.png
need share/strikepoint/assets/sounds/rifle_shot.wav
need share/applications/strikepoint.desktop
need share/icons/hicolor/256x256/apps/strikepoint.png
need share/icons/hicolor/512x512/apps/strikepoint.png

log=$(cd / && env -u STRIKEPOINT_ASSETS -u STRIKEPOINT_SOUNDS "$prefix/bin/strikepoint" \
  --headless --frames 300 --save-dir "$prefix/save" 2>&1) || {
  echo "the installed game failed:" >&2
  echo "$log" >&2
  exit 1
}
if ! grep -qF "content from $prefix/share/strikepoint/assets" <<<"$log"; then
  echo "the installed game did not play its installed content:" >&2
  echo "$log" >&2
  status=1
fi
if grep -q "warn\|error" <<<"$log"; then
  echo "the installed game complained:" >&2
  echo "$log" >&2
  status=1
fi
exit "$status"
