#!/usr/bin/env bash
# The examples rendered whole through `morvix render` with --threads 1 and with the defaults,
# on the machine as it is and while busy loops keep every core busy. Prints the seconds of each,
# the defaults' speed-up over one thread in both cases, and the load average before and after.
#   bash bench/frames.sh [build folder]      CORES=0-7 runs everything on those cores
#   EXAMPLES="demo morph" limits the examples
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
morvix="$build/morvix"
[ -x "$morvix" ] || { echo "no $morvix: build first (bash tools/build.sh)" >&2; exit 1; }
examples=${EXAMPLES:-"demo morph crossfade sprites defocus nulls"}
pin=()
if [ -n "${CORES:-}" ]; then pin=(taskset -c "$CORES"); fi
cores=$("${pin[@]}" nproc)
out=$(mktemp -d)
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; rm -rf "$out"' EXIT
# One bounded busy loop per core: each stops by itself after ten minutes if not stopped sooner.
start_busy() {
  for _ in $(seq "$cores"); do
    "${pin[@]}" timeout 600 bash -c 'while :; do :; done' &
    busy+=($!)
  done
}
seconds() {
  local start end
  start=$(date +%s.%N)
  "${pin[@]}" "$morvix" render "examples/$1/$1.json" -o "$out/$1_####.png" --quiet "${@:2}"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "cores: $cores${CORES:+ ($CORES)}   load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %10s %10s %10s %10s %14s %14s\n' example "1 thread" default "busy, 1" "busy" \
  "speed-up" "busy speed-up"
for example in $examples; do
  one=$(seconds "$example" --threads 1)
  default=$(seconds "$example")
  start_busy
  busyOne=$(seconds "$example" --threads 1)
  busyDefault=$(seconds "$example")
  stop_busy
  printf '%-10s %9ss %9ss %9ss %9ss %13sx %13sx\n' "$example" "$one" "$default" "$busyOne" "$busyDefault" \
    "$(ratio "$one" "$default")" "$(ratio "$busyOne" "$busyDefault")"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
