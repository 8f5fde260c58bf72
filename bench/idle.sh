#!/usr/bin/env bash
# Idle figures of the real application under Xvfb against the local stand-in of the service: the share
# of one core the process uses while nothing happens, with the main window shown, and with it hidden
# (closed to the tray). Measured over SECONDS seconds each, after the window settled; then, as a
# yardstick, a minimal window that repaints one face-sized square 10 and 20 times a second (each
# repaint of a window costs the same fixed round of the event loop, the paint and the flush to the
# display, however little it draws). Build a Release tree first, as for bench/launch.sh:
#
#   bench/idle.sh build/rel/Quorlith/Quorlith build/rel/standin/quorlith-standin [SECONDS]
set -euo pipefail
app=$(realpath "${1:?usage: idle.sh APP STANDIN [SECONDS]}")
standin=$(realpath "${2:?usage: idle.sh APP STANDIN [SECONDS]}")
seconds=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)

# A private session bus with an unlocked secret service, and a display of our own.
if [ -z "${QL_BENCH_INSIDE:-}" ]; then
  export QL_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
bench_name="idle bench"
. "$here/lib/warm_start.sh"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# How often the GUI thread (the process's main thread) went to sleep and woke again.
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }
share() {  # the process's CPU share of one core over $2 seconds in percent, and the GUI thread's wake-ups a second
  local before after woke slept
  before=$(cpu_ticks "$1")
  slept=$(wakeups "$1")
  sleep "$2"
  after=$(cpu_ticks "$1")
  woke=$(wakeups "$1")
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$2" -v w=$((woke - slept)) \
    'BEGIN { printf "%.2f %% of a core, GUI thread woke %.0f times a second,", 100 * t / hz / s, w / s }'
}

log="$work/app-idle.log"
"$app" >"$log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for "QLLAUNCH first content (" 30 "$log" || fail "the warm start painted no first content"
window=$(xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1)
sleep 5  # the launch's own work (refreshes, bakes) settles
printf 'idle, window shown:     %s over %d s (target < 0.5 %%)\n' "$(share "$pid" "$seconds")" "$seconds"
# Bare Xvfb has no window manager to minimise a window; unmapped, the window is hidden the way a
# minimised or closed one is to the application.
xdotool windowunmap --sync "$window"
sleep 2
printf 'idle, window hidden:    %s over %d s (target 0 %%)\n' "$(share "$pid" "$seconds")" "$seconds"
# The yardstick: what a minimal window costs when it repaints one face-sized square at the rates the
# faces repaint at rest, built here as a release build would be (bench/repaint_floor.cpp).
floor="$work/repaint_floor"
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -fPIC "$here/repaint_floor.cpp" -o "$floor" $(pkg-config --cflags --libs Qt6Widgets) ||
  fail "the repaint yardstick did not build"
for rate in 10 20; do
  "$floor" "$rate" >/dev/null 2>&1 &
  floor_pid=$!
  pids+=("$floor_pid")
  sleep 2
  printf 'yardstick, %2d repaints a second: %s over %d s\n' "$rate" "$(share "$floor_pid" "$seconds")" "$seconds"
  kill "$floor_pid"
  wait "$floor_pid" 2>/dev/null || true
done
# QL_IDLE_PROFILE=file: a profile (perf) of the shown window's idle seconds, for `perf report -i file`.
if [ -n "${QL_IDLE_PROFILE:-}" ]; then
  xdotool windowmap --sync "$window" 2>/dev/null; sleep 1
  perf record -F "${QL_IDLE_PROFILE_HZ:-4000}" --call-graph dwarf,16384 -o "$QL_IDLE_PROFILE" -p "$pid" -- sleep "${QL_IDLE_PROFILE_SECONDS:-4}" >/dev/null 2>&1 || true
fi
