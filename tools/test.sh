#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the tests.
#   tools/test.sh              build/: every test, plainly
#   tools/test.sh --sanitize   build-sanitize/ (clang): every test under AddressSanitizer and
#                              UndefinedBehaviorSanitizer; the fuzz targets are built there too
#   tools/test.sh --tsan       build-tsan/ (clang): the tests that run threads, under ThreadSanitizer
#   --build-only               builds and runs nothing
# MORVIX_CI=1 (.ci/run sets it) builds without debug information or benchmarks, to keep CI short.
# Builds and ctest run CMAKE_BUILD_PARALLEL_LEVEL jobs at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=plain
build_only=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) mode=sanitize ;;
    --tsan) mode=tsan ;;
    --build-only) build_only=1 ;;
    -h|--help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown option $arg (expected --sanitize, --tsan or --build-only)" >&2; exit 2 ;;
  esac
done
bash tools/setup.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

flags=(-DMORVIX_WERROR=ON)
optimise="-O2"
[ "$mode" = plain ] || optimise="-O1"  # sanitized code: nearly as fast to run, much faster to build
if [ "${MORVIX_CI:-0}" = 1 ]; then
  flags+=(-DMORVIX_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise -DNDEBUG")
elif [ "$mode" != plain ]; then
  flags+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise -g -DNDEBUG")
fi
clang=(-DCMAKE_CXX_COMPILER=clang++)
case "$mode" in
  plain) dir=build ;;
  sanitize) dir=build-sanitize; flags+=("${clang[@]}" -DMORVIX_SANITIZE=ON -DMORVIX_BENCH=OFF) ;;
  tsan)  # only the test programs and the plug-in they load
    dir=build-tsan; flags+=("${clang[@]}" -DMORVIX_TSAN=ON -DMORVIX_BENCH=OFF)
    export MORVIX_BUILD_TARGETS="morvix_tests morvix_effect_tests morvix_plugin" ;;
esac
bash tools/build.sh "$dir" "${flags[@]}"
[ "$build_only" = 1 ] && exit 0

case "$mode" in
  plain)
    ctest --test-dir build --output-on-failure -j"$jobs" ;;
  sanitize)
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-sanitize --output-on-failure -j"$jobs" ;;
  tsan)
    # The system's own libraries (the Vulkan driver, the image library) are not instrumented.
    TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1" \
      ctest --test-dir build-tsan --output-on-failure -j"$jobs" ;;
esac
