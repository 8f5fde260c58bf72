#!/usr/bin/env bash
# The Inbox of the real application at a measured size, under Xvfb against the local stand-in started
# with that many made-up to-dos, waiting approvals and main-chat messages (its --demo-size): a warm
# start with the stall monitor on opens the Inbox (Ctrl+3) and waits for its painted content, then
# reloads it as F5 does, RUNS times; printed: the longest GUI stall as the Inbox fills and on each
# reload (the monitor's "QLSTALL N ms in inbox" lines; target: none of 50 ms or more), and the resident
# memory once it has filled and after the reloads. Build a Release tree first, as for bench/launch.sh:
#
#   bench/inbox_scale.sh build/rel/Quorlith/Quorlith build/rel/standin/quorlith-standin [TASKS,APPROVALS,MESSAGES] [RUNS]
set -euo pipefail
bench_name="inbox scale bench"
. "$(cd "$(dirname "$0")" && pwd)/lib/scale_bench.sh" "$@"
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# worst_since LINE: the longest stall in the Inbox logged after that line of the log (0: none).
worst_since() {
  tail -n +"$(($1 + 1))" "$log" | { grep -o 'QLSTALL [0-9]* ms in inbox$' || true; } | awk '{ print $2 }' | sort -n |
    tail -n 1 | awk 'END { print ($1 == "" ? 0 : $1) }'
}
load before
log="$work/app-inbox.log"
start_warm_app "$log" "QT_LOGGING_RULES=*.debug=false;com.kovsolutions.quorlith.places.debug=true;com.kovsolutions.quorlith.stalls.debug=true"
printf 'workspace of %s to-dos, approvals and messages; resident after the launch: %s MB\n' "$size" "$(rss_mb "$pid")"
give_keyboard "$window"
mark=$(wc -l <"$log")
xdotool key ctrl+3
wait_for "QLPLACE inbox content" 60 "$log" || fail "the Inbox painted no content"
line=$(tail -n +"$((mark + 1))" "$log" | grep -m1 -o 'QLPLACE inbox content.*')
sleep 3
printf 'fill: %s; longest stall %s ms (target < 50); resident %s MB\n' "$line" "$(worst_since "$mark")" "$(rss_mb "$pid")"
# A reload as F5 makes it, by a click on the Inbox's Refresh button (at the header's end, left of the
# settings button; the key goes to the Inbox only while the keyboard is in it, which a click on a
# tool button does not give).
eval "$(xdotool getwindowgeometry --shell "$window")"
for run in $(seq 1 "$runs"); do
  mark=$(wc -l <"$log")
  asked=$(grep -c 'GET /api/world/tasks ' "$work/standin.log" || true)
  xdotool mousemove --window "$window" $((WIDTH - 65)) 43 click 1
  xdotool mousemove 1380 880
  sleep 4
  asked=$(( $(grep -c 'GET /api/world/tasks ' "$work/standin.log" || true) - asked ))
  printf 'reload %d: longest stall %s ms (target < 50), to-dos read again %d time(s); resident %s MB\n' "$run" "$(worst_since "$mark")" \
    "$asked" "$(rss_mb "$pid")"
done
printf 'resident after the reloads: %s MB (target: 200 at 20000,2000,20000, 100 at 2000,200,2000)\n' "$(rss_mb "$pid")"
# QL_INBOX_LOG=file: the application's log of the run, to see when each stall came.
[ -z "${QL_INBOX_LOG:-}" ] || cp "$log" "$QL_INBOX_LOG"
load after
