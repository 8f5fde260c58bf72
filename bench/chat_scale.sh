#!/usr/bin/env bash
# The main chat of the real application at a measured size, under Xvfb against the local stand-in
# started with that many made-up to-dos, waiting approvals and main-chat messages (its --demo-size):
# a warm start with the stall monitor on opens at the main chat, which reads its whole thread; printed,
# RUNS times: every GUI stall of 50 ms or more from the start until the chat has settled (the
# monitor's "QLSTALL N ms in PLACE" lines; target: none) and the longest. Build a Release tree first,
# as for bench/launch.sh:
#
#   bench/chat_scale.sh build/rel/Quorlith/Quorlith build/rel/standin/quorlith-standin [TASKS,APPROVALS,MESSAGES] [RUNS]
set -euo pipefail
bench_name="chat scale bench"
. "$(cd "$(dirname "$0")" && pwd)/lib/scale_bench.sh" "$@"
load before
for run in $(seq 1 "$runs"); do
  log="$work/app-chat-$run.log"
  asked=$(grep -c 'GET /api/world/ask/thread' "$work/standin.log" || true)
  start_warm_app "$log" "QT_LOGGING_RULES=*.debug=false;com.kovsolutions.quorlith.stalls.debug=true"
  sleep 3
  stalls=$({ grep -o 'QLSTALL [0-9]* ms in .*$' "$log" || true; } | awk '$2 >= 50' | tr '\n' ';')
  longest=$({ grep -o 'QLSTALL [0-9]* ms' "$log" || true; } | awk '{ print $2 }' | sort -n | tail -n 1)
  asked=$(( $(grep -c 'GET /api/world/ask/thread' "$work/standin.log" || true) - asked ))
  printf 'launch %d: longest stall %s ms (target < 50); of 50 ms or more: %s; thread read %d time(s)\n' "$run" "${longest:-0}" \
    "${stalls:-none}" "$asked"
  # QL_CHAT_SHOT=file: a picture of the window once the chat has settled.
  [ -z "${QL_CHAT_SHOT:-}" ] || import -window root "$QL_CHAT_SHOT.$run.png"
  [ -z "${QL_CHAT_LOG:-}" ] || cp "$log" "$QL_CHAT_LOG.$run"
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
load after
