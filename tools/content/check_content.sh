#!/usr/bin/env bash
# Regenerates the content into a temporary folder and fails when assets/ differs from it: a
# designer's hand edit of a generated file that was not carried into tools/content, or a
# generator change whose output was not committed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
assets="$here/../../assets"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_content.py" "$out" >/dev/null
status=0
for part in scenes templates textures icons; do
  if ! diff -r -q "$assets/$part" "$out/$part"; then status=1; fi
done
if ((status != 0)); then
  echo "assets/ differs from what tools/content/make_content.py writes: run it and commit" >&2
fi
exit "$status"
