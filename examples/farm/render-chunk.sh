#!/usr/bin/env bash
# Renders one chunk of a shot: frames FIRST..LAST split into TASKS runs of consecutive frames,
# this being run TASK (from 0). Every chunk writes into the same folder, $OUT/frames.
# Usage: render-chunk.sh TASK TASKS [more morvix render options, such as --motion-blur 8]
# Environment: PROJECT, OUT, FIRST, LAST; MORVIX (default: morvix on the PATH).
set -euo pipefail
task=$1 tasks=$2
shift 2
: "${PROJECT:?set PROJECT to the project file}" "${OUT:?set OUT to the shared output folder}"
: "${FIRST:?set FIRST to the first frame of the shot}" "${LAST:?set LAST to the last frame of the shot}"
per=$(( (LAST - FIRST + tasks) / tasks ))
first=$(( FIRST + task * per ))
last=$(( first + per - 1 ))
if (( last > LAST )); then last=$LAST; fi
if (( first > LAST )); then exit 0; fi  # more tasks than frames
exec "${MORVIX:-morvix}" render "$PROJECT" --frames "$first-$last" -o "$OUT/frames/shot_####.png" --quiet "$@"
