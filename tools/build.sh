#!/usr/bin/env bash
# Configures and builds into the folder given (default build/); extra arguments go to CMake.
# MORVIX_BUILD_TARGETS (space-separated) builds only those targets and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${MORVIX_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel ${CMAKE_BUILD_PARALLEL_LEVEL:-} "${targets[@]}"
