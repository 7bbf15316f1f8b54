#!/usr/bin/env bash
# The 1080p frame stage by stage at one thread and at all cores, in one run: each stage's
# milliseconds at both and the speed-up, with the load average before and after.
#   bash bench/stages.sh [build folder]      CORES=0-7 runs it on those cores
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pin=()
if [ -n "${CORES:-}" ]; then pin=(taskset -c "$CORES"); fi
echo "cores: $("${pin[@]}" nproc)${CORES:+ ($CORES)}   load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${pin[@]}" "$build/morvix_bench" --benchmark_filter=BM_Render --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /^"BM_Render/ {
      gsub(/"/, "", $1); split($1, part, "/")
      stage = substr(part[1], 10); key = stage "/" part[2]
      if (!(key in order)) { order[key] = ++n; keys[n] = key }
      ms[key "/" (part[3] == 1 ? "one" : "all")] = $3
      label[key] = $8; cores = (part[3] == 1 ? cores : part[3])
    }
    END {
      printf "%-12s %-22s %10s %10s %9s\n", "stage", "scene", "1 thread", cores " cores", "speed-up"
      for (i = 1; i <= n; ++i) {
        k = keys[i]; split(k, p, "/"); one = ms[k "/one"]; all = ms[k "/all"]
        gsub(/"/, "", label[k])
        printf "%-12s %-22s %8.2fms %8.2fms %8.2fx\n", p[1], label[k], one, all, (all > 0 ? one / all : 0)
      }
    }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
