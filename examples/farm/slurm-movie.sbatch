#!/usr/bin/env bash
#SBATCH --job-name=morvix-movie
#SBATCH --cpus-per-task=1
# The final step, run once every render task has succeeded: the movie from the finished frames.
: "${FARM:?submit with slurm-submit.sh, which sets FARM}"
exec "$FARM/make-movie.sh"
