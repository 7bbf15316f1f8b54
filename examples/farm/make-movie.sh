#!/usr/bin/env bash
# Builds $OUT/shot.mov (ProRes 4444 with alpha) from the finished frames in $OUT/frames, at FPS
# frames a second (default 30), under a temporary name renamed when complete.
# Environment: OUT, FIRST.
set -euo pipefail
: "${OUT:?set OUT to the shared output folder}" "${FIRST:?set FIRST to the first frame of the shot}"
ffmpeg -hide_banner -loglevel error -framerate "${FPS:-30}" -start_number "$FIRST" -i "$OUT/frames/shot_%04d.png" \
  -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le -f mov -y "$OUT/.shot.mov.partial"
mv -f "$OUT/.shot.mov.partial" "$OUT/shot.mov"
