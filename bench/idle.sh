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
bench_name="idle bench"
. "$(cd "$(dirname "$0")" && pwd)/lib/warm_app.sh"

start_warm_app "$work/app-idle.log"
measure_yardstick "$seconds"
idle_figures "$pid" "$window" "$seconds" "idle"
# QL_IDLE_PROFILE=file: a profile (perf) of the shown window's idle seconds, for `perf report -i file`.
if [ -n "${QL_IDLE_PROFILE:-}" ]; then
  xdotool windowmap --sync "$window" 2>/dev/null; sleep 1
  perf record -F "${QL_IDLE_PROFILE_HZ:-4000}" --call-graph dwarf,16384 -o "$QL_IDLE_PROFILE" -p "$pid" -- sleep "${QL_IDLE_PROFILE_SECONDS:-4}" >/dev/null 2>&1 || true
fi
