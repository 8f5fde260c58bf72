#!/usr/bin/env bash
# Every figure of the whole application in one run, each printed with its target: builds the Release
# benchmark tree (build/bench, as below; the icon set from scripts/bootstrap), then
#   - launch: first content against the plain and the keyring floor (bench/launch.sh);
#   - memory, the time each place takes to open, and idle before and after a tour of every place
#     (bench/tour.sh, whose idle figures are those of bench/idle.sh);
#   - the orbit graph at scale: 100k-node ticks and a 2k-node first frame (bench_Graph);
#   - with --build-times, the fresh test build's CPU time (bench/build_times.sh, long);
#   - with --test-time, the wall time of the whole scripts/test (long).
#
#   bench/all.sh [--build-times] [--test-time] [--runs N] [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."
build_times=0 test_time=0 runs=10 seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --build-times) build_times=1 ;;
    --test-time) test_time=1 ;;
    --runs) runs=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    *) echo "usage: bench/all.sh [--build-times] [--test-time] [--runs N] [--seconds N]" >&2; exit 2 ;;
  esac
  shift
done
jobs=${QL_BUILD_JOBS:-2}
build=build/bench

section() { printf '\n== %s\n' "$1"; }

section "Release build ($build)"
[ -d node_modules/@phosphor-icons/core ] || scripts/bootstrap
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_BENCH=ON -DQL_BUILD_TESTS=ON \
  -DQL_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j"$jobs" --target Quorlith quorlith-standin bench_Graph >"$build/all-build.log" 2>&1 || {
  tail -40 "$build/all-build.log"; exit 1; }
app="$build/Quorlith/Quorlith"
standin="$build/standin/quorlith-standin"
echo "built"

section "Launch"
bench/launch.sh "$app" "$standin" "$runs"

section "Memory, places and idle (before and after the tour)"
bench/tour.sh "$app" "$standin" "$seconds"

section "Orbit graph"
(cd "$build" && QT_QPA_PLATFORM=offscreen ./bench/bench_Graph ticks:100k firstFrame 2>&1) |
  grep -o '\(ticks n=\|first frame\).*' || echo "bench_Graph gave no figures"

if [ "$build_times" = 1 ]; then
  section "Fresh test build"
  bench/build_times.sh | grep -v '^  ' | sed 's/^TOTAL build: \(.*\)$/TOTAL build: \1 (target < 25 CPU-min)/;
    s/^files over 10 s: \(.*\)$/files over 10 s: \1 (target 0)/'
fi

if [ "$test_time" = 1 ]; then
  section "scripts/test"
  started=$(date +%s)
  status=0
  scripts/test >"$build/all-test.log" 2>&1 || status=$?
  printf 'scripts/test: %d s wall time on this machine (%s), exit status %d\n' "$(( $(date +%s) - started ))" \
    "$(nproc) cores" "$status"
fi
