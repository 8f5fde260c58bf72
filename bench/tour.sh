#!/usr/bin/env bash
# The whole application's figures over one warm start under Xvfb against the local stand-in: resident
# memory after the launch, the idle figures (bench/lib/idle_figures.sh), then a tour that opens every
# place once as the sidebar does (its shortcuts Ctrl+1 ... Ctrl+9, and a click on its Settings button)
# with the time each took from the pick to its first painted content (its first paint once the
# requests its screen started were answered by the stand-in: the application's "QLPLACE" lines,
# logged while its places category is on), resident memory with every place visited and again 5 s and
# 60 s after they were left for the place the launch showed, and the idle figures after the tour; then a
# second warm start tours the places again with the stall monitor on for the longest stall per place. Build a
# Release tree first, as for bench/launch.sh:
#
#   bench/tour.sh build/rel/Quorlith/Quorlith build/rel/standin/quorlith-standin [SECONDS]
set -euo pipefail
bench_name="tour bench"
. "$(cd "$(dirname "$0")" && pwd)/lib/warm_app.sh"
# The figures are only as good as the machine was quiet: its load before and after.
load() { printf 'machine load (1, 5, 15 min) %s: %s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }
load before

rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Two warm starts: the first without the stall monitor, whose probe wakes the GUI thread 100 times a
# second and would count in the idle figures, takes the places' times, the memory and the idle figures;
# the second tours the places again with the monitor on, for the longest stall per place.
log="$work/app-tour.log"
start_warm_app "$log" "QT_LOGGING_RULES=*.debug=false;com.kovsolutions.quorlith.places.debug=true"
launch_place=$(grep -m1 -o 'main view shown: place [a-z]*' "$log" | awk '{ print $NF }')
launched_mb=$(rss_mb "$pid")
printf 'resident memory after the launch: %s MB (target < 120)\n' "$launched_mb"

measure_yardstick "$seconds"
idle_figures "$pid" "$window" "$seconds" "idle before the tour"

places=(chat home inbox mind leads agents automations computer connectors settings)
# Settings has no key of its own in the main window (Ctrl+, opens its separate window): its sidebar
# button, pinned at the sidebar's foot, is clicked.
keys=(ctrl+1 ctrl+2 ctrl+3 ctrl+4 ctrl+5 ctrl+6 ctrl+7 ctrl+8 ctrl+9 sidebar-settings)
# open_place I: presses the place's key and waits (20 s at most) for its "QLPLACE" content line, which
# it prints (nothing when none came).
open_place() {
  local mark line
  mark=$(wc -l <"$log")
  if [ "${keys[$1]}" = sidebar-settings ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" 60 $((HEIGHT - 28)) click 1
    xdotool mousemove 1380 880  # back off every face
  else
    xdotool key "${keys[$1]}"
  fi
  for _ in $(seq 1 100); do
    line=$(tail -n +"$((mark + 1))" "$log" | grep -m1 "QLPLACE ${places[$1]} content" || true)
    [ -n "$line" ] && break
    sleep 0.2
  done
  echo "$line"
}
# tour_places: opens every place once, printing each one's time and the memory once it has settled;
# counts in `slow` the places over 100 ms.
tour_places() {
give_keyboard "$window"
slow=0
for i in "${!places[@]}"; do
  place=${places[$i]}
  # The launch's place has its screen already: another place first, so that it is opened afresh.
  if [ "$place" = "$launch_place" ]; then
    open_place $(( (i + 1) % 9 )) >/dev/null
    sleep 0.5
  fi
  mark=$(wc -l <"$log")
  line=$(open_place "$i")
  first=$(tail -n +"$((mark + 1))" "$log" | grep -m1 -o "QLPLACE $place first paint [0-9]* ms" | grep -o '[0-9]* ms' || true)
  if [ -z "$line" ]; then
    printf 'open %-12s no screen of its own in the main window (nothing painted within 20 s)\n' "$place"
    continue
  fi
  ms=$(echo "$line" | grep -o '[0-9]* ms$' | grep -o '[0-9]*')
  case "$line" in *"not answered"*) state="answers still missing after" ;; *) state="first painted content" ;; esac
  [ "$ms" -lt 100 ] || slow=$((slow + 1))
  printf 'open %-12s %s %4d ms (first paint %s; target < 100 ms)\n' "$place" "$state" "$ms" "${first:-?}"
  sleep 1
  # Where the memory of the tour goes: the resident size once each place has settled.
  printf '  resident memory with %s open: %s MB\n' "$place" "$(rss_mb "$pid")"
done
}
tour_places
echo "places over 100 ms: $slow"
visited_mb=$(rss_mb "$pid")
# QL_TOUR_MAPS=file: the process's memory map with every place visited (/proc/PID/smaps), to see where it goes.
[ -z "${QL_TOUR_MAPS:-}" ] || cp "/proc/$pid/smaps" "$QL_TOUR_MAPS"
printf 'resident memory with every place visited: %s MB (target < 120)\n' "$visited_mb"

# Back to the launch's place.
give_keyboard "$window"
for i in "${!places[@]}"; do
  [ "${places[$i]}" = "$launch_place" ] && xdotool key "${keys[$i]}"
done
# Five seconds after, and again a minute after: what a left place holds for a while (the graph's
# drawing context, released half a minute after the graph was last shown) must be given back by then.
sleep 5
left_mb=$(rss_mb "$pid")
printf 'resident memory 5 s after the places were left: %s MB, %s MB above the launch\n' "$left_mb" \
  "$(awk -v a="$left_mb" -v b="$launched_mb" 'BEGIN { printf "%.1f", a - b }')"
sleep 55
left_mb=$(rss_mb "$pid")
printf 'resident memory 60 s after the places were left: %s MB, %s MB above the launch (target <= 10)\n' "$left_mb" \
  "$(awk -v a="$left_mb" -v b="$launched_mb" 'BEGIN { printf "%.1f", a - b }')"
idle_figures "$pid" "$window" "$seconds" "idle after the tour"

# The second start, with the stall monitor on: the same tour, for the stalls only.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
log="$work/app-stalls.log"
start_warm_app "$log" "QT_LOGGING_RULES=*.debug=false;com.kovsolutions.quorlith.places.debug=true;com.kovsolutions.quorlith.stalls.debug=true"
launch_place=$(grep -m1 -o 'main view shown: place [a-z]*' "$log" | awk '{ print $NF }')
tour_places >/dev/null
# The stall monitor's lines: the longest pause of the GUI thread per place (target: none over 50 ms).
for place in "${places[@]}"; do
  # (A place without a stall line has no match: that is not a failure of the bench.)
  worst=$({ grep -o "QLSTALL [0-9]* ms in $place\$" "$log" || true; } | awk '{ print $2 }' | sort -n | tail -n 1)
  if [ -n "$worst" ]; then stall="$worst ms"; else stall="none of 50 ms or more"; fi
  printf 'longest GUI stall in %-12s %s\n' "$place" "$stall"
done
load after
