#!/usr/bin/env bash
#SBATCH --job-name=morvix-render
#SBATCH --cpus-per-task=4
# One array task: renders its chunk of the shot (slurm-submit.sh submits it as an array) on the
# cores Slurm gave it.
: "${FARM:?submit with slurm-submit.sh, which sets FARM}"
export OMP_NUM_THREADS=${SLURM_CPUS_PER_TASK:-1}
exec "$FARM/render-chunk.sh" "$SLURM_ARRAY_TASK_ID" "$SLURM_ARRAY_TASK_COUNT" "$@"
