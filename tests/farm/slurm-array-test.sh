#!/usr/bin/env bash
# Starts a one-node Slurm cluster on this machine (munge and the two Slurm daemons, configured in
# a temporary folder, on free ports), submits the farm example as a 3-task array with its movie
# step, and checks that the frames equal a local render byte for byte and the movie holds them all;
# then renders the shot again through the GNU parallel example and checks its frames the same way.
# Usage: slurm-array-test.sh MORVIX
set -euo pipefail
morvix=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/morvix-slurm.XXXXXX)
pids=()
finish() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log "$work"/out/logs/*.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# A port nothing listens on (other runs of this test may be using theirs).
free_port() {
  local port
  while port=$((20000 + RANDOM % 20000)); (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do :; done
  echo "$port"
}

# munge, on its own key and socket.
mkdir -p "$work/munge" "$work/state" "$work/spool"
chmod 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/seed" --log-file="$work/munged.log" \
  >"$work/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done

node=$(hostname -s)
cpus=$(nproc)
cat > "$work/slurm.conf" <<CONF
ClusterName=morvix-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=render Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$node" >"$work/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do sinfo -h -o %T 2>/dev/null | grep -q idle && break; sleep 0.2; done
sinfo -h -o %T | grep -q idle

# The shot through the farm: three tasks of ten frames, then the movie.
export MORVIX=$morvix PROJECT=$source_dir/examples/farm/shot.json OUT=$work/out FIRST=0 LAST=29
# Each task asks for no more cores than this node has, or Slurm would hold it pending for ever.
CPUS_PER_TASK=$(( cpus < 4 ? cpus : 4 )) bash "$source_dir/examples/farm/slurm-submit.sh" 3
for _ in $(seq 600); do [ -z "$(squeue -h)" ] && break; sleep 0.5; done
[ -z "$(squeue -h)" ]

"$morvix" render "$PROJECT" -o "$work/local/shot_####.png" --quiet
for frame in $(seq -f %04g 0 29); do
  cmp "$work/local/shot_$frame.png" "$OUT/frames/shot_$frame.png"
done
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$OUT/shot.mov")
[ "$frames" = 30 ] || { echo "the movie holds $frames frames, not 30"; exit 1; }

# The same shot with GNU parallel, on this machine as its only host.
echo : > "$work/hosts"
rm -rf "$OUT"
HOSTS=$work/hosts bash "$source_dir/examples/farm/parallel-render.sh" 3 --threads 2
for frame in $(seq -f %04g 0 29); do
  cmp "$work/local/shot_$frame.png" "$OUT/frames/shot_$frame.png"
done
[ -f "$OUT/shot.mov" ]
echo "the 30 frames rendered through Slurm and through GNU parallel equal the local render"
