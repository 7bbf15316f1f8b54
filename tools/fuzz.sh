#!/usr/bin/env bash
# Runs the fuzz targets of the sanitizer build (tools/test.sh --sanitize) on their seed corpora.
#   tools/fuzz.sh TARGET [SECONDS]   one target, SECONDS long (default 60)
#   tools/fuzz.sh --all [SECONDS]    every target at once, each SECONDS long, a log each
#   tools/fuzz.sh --list             the targets
# Inputs that reach new code go to build-sanitize/fuzz/corpus/TARGET/ (the seeds in tests/fuzz/corpus/
# stay as they are); a crash, leak or hang is kept in build-sanitize/fuzz/findings/TARGET/ and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=$(cd tests/fuzz && ls -- *Fuzz.cpp | sed 's/\.cpp$//')
usage() { echo "usage: tools/fuzz.sh TARGET [SECONDS] | --all [SECONDS] | --list; targets:" $targets >&2; exit 2; }
seconds=${2:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a whole number above 0, not $seconds" >&2; usage; }

run() {
  local target=$1
  local corpus=build-sanitize/fuzz/corpus/$target findings=build-sanitize/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  local dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  # The target's files in the temporary folder go in a folder of this run's own, removed after it
  # even when a crash leaves them.
  local scratch status=0
  scratch=$(mktemp -d)
  TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-sanitize/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 "${dict[@]}" -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" \
    || status=$?
  rm -rf "$scratch"
  return $status
}

case "${1:-}" in
  --list) echo "$targets"; exit 0 ;;
  -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
  "") usage ;;
  --all) ;;
  *) grep -qx -- "$1" <<<"$targets" || { echo "fuzz.sh: no fuzz target $1" >&2; usage; } ;;
esac
for target in $targets; do
  [ -x "build-sanitize/fuzz/$target" ] || { bash tools/test.sh --build-only --sanitize; break; }
done
[ "$1" != --all ] && { run "$1"; exit; }

pids=()
for target in $targets; do
  run "$target" > "build-sanitize/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
i=0
for target in $targets; do
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "build-sanitize/fuzz/$target.log") in $seconds s, no finding"
  else
    echo "$target: FINDING (build-sanitize/fuzz/$target.log):" >&2
    tail -n 60 "build-sanitize/fuzz/$target.log" >&2
    failed=1
  fi
  i=$((i + 1))
done
exit $failed
