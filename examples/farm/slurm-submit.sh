#!/usr/bin/env bash
# Submits a shot to Slurm: an array of TASKS render tasks (default 3), each rendering its chunk
# of frames into $OUT/frames, then the movie, which waits for every task to succeed. Prints the
# two job ids. OUT must be a folder every node sees at the same path. CPUS_PER_TASK, when set,
# overrides the cores each render task asks for (slurm-array.sbatch asks for 4).
# Usage: PROJECT=shot.json OUT=/shared/shot FIRST=0 LAST=29 slurm-submit.sh [TASKS [morvix render options]]
set -euo pipefail
: "${OUT:?set OUT to the shared output folder}"
FARM=$(cd "$(dirname "$0")" && pwd)
export FARM
tasks=${1:-3}
shift || true
mkdir -p "$OUT/frames" "$OUT/logs"
render=$(sbatch --parsable ${CPUS_PER_TASK:+--cpus-per-task="$CPUS_PER_TASK"} --array="0-$((tasks - 1))" --output="$OUT/logs/render-%A_%a.log" \
  "$FARM/slurm-array.sbatch" "$@")
movie=$(sbatch --parsable --dependency="afterok:$render" --kill-on-invalid-dep=yes \
  --output="$OUT/logs/movie-%j.log" "$FARM/slurm-movie.sbatch")
echo "$render $movie"
