#!/usr/bin/env bash
# Lists the include edges between the effect's folders (one "from -> to" line each, with the
# number of includes behind it) and the cycles among them; exits 1 if there is a cycle.
#   tools/include-edges.sh
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(host params ui render particles raster raster/gpu commands)
folder_of() {
  case "$1" in
    raster/gpu/*) echo raster/gpu ;;
    *) local first=${1%%/*}; for f in "${folders[@]}"; do [ "$f" = "$first" ] && { echo "$f"; return; }; done ;;
  esac
}
edges=$(for dir in "${folders[@]}"; do
  if [ "$dir" = raster ]; then files=$(find raster -maxdepth 1 -type f); else files=$(find "$dir" -type f); fi
  for file in $files; do
    { grep -ho '^#include "[^"]*"' "$file" || true; } | sed 's/#include "\(.*\)"/\1/' | while read -r target; do
      to=$(folder_of "$target")
      if [ -n "$to" ] && [ "$to" != "$dir" ]; then echo "$dir -> $to"; fi
    done
  done
done | sort | uniq -c | awk '{print $2, $3, $4, "(" $1 ")"}')
echo "$edges"
# A cycle exists when some folder reaches itself; the transitive closure over eight folders is small.
pairs=$(echo "$edges" | awk '{print $1, $3}')
cycles=$(for start in "${folders[@]}"; do
  reached=" "; frontier="$start"
  while [ -n "$frontier" ]; do
    next=""
    for node in $frontier; do
      for to in $(echo "$pairs" | awk -v n="$node" '$1 == n {print $2}'); do
        case "$reached" in *" $to "*) ;; *) reached="$reached$to "; next="$next $to" ;; esac
      done
    done
    frontier=$next
  done
  case "$reached" in *" $start "*) echo "$start" ;; *) ;; esac
done)
if [ -n "$cycles" ]; then
  echo "folders on a cycle:" $cycles
  exit 1
fi
echo "no cycle"
