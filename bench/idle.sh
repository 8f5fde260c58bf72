#!/usr/bin/env bash
# Idle figures of the real application under Xvfb against the local stand-in of the service: the share
# of one core the process uses while nothing happens, and how often its GUI thread wakes, with the main
# window shown and active, shown but left for another window (its faces then rest), and hidden (closed
# to the tray). Measured over SECONDS seconds each, after the window settled, beside a yardstick: a
# minimal window that repaints one face-sized square at the faces' rate (each repaint of a window costs
# the same fixed round of the event loop, the paint and the flush to the display, however little it
# draws). See bench/lib/idle_figures.sh. Build a Release tree first, as for bench/launch.sh:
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

. "$here/lib/idle_figures.sh"

log="$work/app-idle.log"
"$app" >"$log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for "QLLAUNCH first content (" 30 "$log" || fail "the warm start painted no first content"
window=$(xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1)
decline_connect_sheet
sleep 5  # the launch's own work (refreshes, bakes) settles
measure_yardstick "$seconds"
idle_figures "$pid" "$window" "$seconds" "idle"
# QL_IDLE_PROFILE=file: a profile (perf) of the shown window's idle seconds, for `perf report -i file`.
if [ -n "${QL_IDLE_PROFILE:-}" ]; then
  xdotool windowmap --sync "$window" 2>/dev/null; sleep 1
  perf record -F "${QL_IDLE_PROFILE_HZ:-4000}" --call-graph dwarf,16384 -o "$QL_IDLE_PROFILE" -p "$pid" -- sleep "${QL_IDLE_PROFILE_SECONDS:-4}" >/dev/null 2>&1 || true
fi
