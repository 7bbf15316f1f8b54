#!/usr/bin/env bash
# Renders frame 15 of the swirl sharp and with 16-sample motion blur and puts the two side by
# side in with-and-without-blur.png. Usage: make-picture.sh [MORVIX] (default: build/morvix).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
morvix=${1:-$here/../../build/morvix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$morvix" render "$here/swirl.json" --frame 15 --background 0.05,0.05,0.06 -o "$work/sharp.png" --quiet
"$morvix" render "$here/swirl.json" --frame 15 --background 0.05,0.05,0.06 --motion-blur 16 -o "$work/blur.png" --quiet
ffmpeg -hide_banner -loglevel error -y -i "$work/sharp.png" -i "$work/blur.png" -filter_complex hstack \
  "$work/both.png"
mv "$work/both.png" "$here/with-and-without-blur.png"
