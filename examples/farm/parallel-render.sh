#!/usr/bin/env bash
# Renders a shot with GNU parallel over ssh: TASKS chunks (default 3) spread over the machines in
# the file HOSTS (parallel's --sshloginfile: one ssh login a line, "4/render1" for four jobs on
# render1, ":" for this machine), then builds the movie here. Every machine must see PROJECT, OUT,
# this folder and MORVIX at the same paths. A chunk that fails stops the run.
# Usage: PROJECT=shot.json OUT=/shared/shot FIRST=0 LAST=29 HOSTS=hosts.txt parallel-render.sh [TASKS [options]]
set -euo pipefail
: "${HOSTS:?set HOSTS to a file of ssh logins}" "${OUT:?set OUT to the shared output folder}"
FARM=$(cd "$(dirname "$0")" && pwd)
tasks=${1:-3}
shift || true
mkdir -p "$OUT/frames"
export MORVIX=${MORVIX:-morvix}
seq 0 $((tasks - 1)) | parallel --will-cite --sshloginfile "$HOSTS" --halt now,fail=1 \
  --env MORVIX --env PROJECT --env OUT --env FIRST --env LAST \
  "$FARM/render-chunk.sh" {} "$tasks" "$@"
"$FARM/make-movie.sh"
