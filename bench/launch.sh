#!/usr/bin/env bash
# Launch figures of the real application under Xvfb against the local stand-in of the service, beside
# two floors started the same way in the same run: a minimal Qt Widgets window (bench/minimal_window.cpp,
# a main window with one label), and the same window shown only once it has read one keyring item over
# the secret service, through the application's own secret store (a signed-in first screen cannot be
# drawn before the saved sign-in is read, so this is the fair floor); and the application's first
# content as a ratio to each floor's median:
#   - process start to first content painted, from a warm launch snapshot (the application's own
#     "QLLAUNCH first content (main from snapshot) N ms" line; the start is the kernel's record of the
#     process start), median of RUNS warm starts;
#   - resident memory (VmRSS) two seconds after that first paint, median of the same starts;
#   - where the warm starts spend their time: the median of each launch stage the application marks
#     ("QLLAUNCH stage <name> N ms", on the same clock) when its launch-stages category is on.
# One cold start signs in through the stand-in browser first, so that the sign-in is saved and the
# snapshots are written; every warm start then finds both. Build a Release tree for the figures:
#
#   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_TESTS=OFF
#   cmake --build build/rel --target Quorlith quorlith-standin
#   bench/launch.sh build/rel/Quorlith/Quorlith build/rel/standin/quorlith-standin [RUNS]
set -euo pipefail
app=$(realpath "${1:?usage: launch.sh APP STANDIN [RUNS]}")
standin=$(realpath "${2:?usage: launch.sh APP STANDIN [RUNS]}")
runs=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)

# A private session bus with an unlocked secret service, and a display of our own.
if [ -z "${QL_BENCH_INSIDE:-}" ]; then
  export QL_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi

bench_name="launch bench"
# The figures are only as good as the machine was quiet: its load before and after.
load() { printf 'machine load (1, 5, 15 min) %s: %s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }
load before
. "$here/lib/warm_start.sh"

# The yardsticks, built here with the same Qt and optimisation as a release build.
minimal="$work/minimal_window"
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -fPIC "$here/minimal_window.cpp" -o "$minimal" $(pkg-config --cflags --libs Qt6Widgets) ||
  fail "the minimal window did not build"
keyring="$work/keyring_window"
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -fPIC -DQL_FLOOR_KEYRING -I"$here/.." -I/usr/include/qcoro6 "$here/minimal_window.cpp" \
  "$here/../Quorlith/Platform/SecretStore.cpp" -o "$keyring" $(pkg-config --cflags --libs Qt6Widgets) \
  -lqt6keychain -lQCoro6Core || fail "the keyring window did not build"
# The item the application reads before its first signed-in screen: the saved sign-in the cold start left.
secret_service=com.kovsolutions.quorlith
secret_account=kov.workos.session

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The application and the minimal window take turns, so that both see the same moments of a busy
# machine.
times=()
memory=()
minimal_times=()
keyring_times=()
stages="$work/stages"
for run in $(seq 1 "$runs"); do
  log="$work/app-$run.log"
  QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.launch.stages.debug=true" "$app" >"$log" 2>&1 &
  pid=$!
  wait_for "QLLAUNCH first content (" 30 "$log" || fail "run $run painted no first content"
  line=$(grep -m1 -o 'QLLAUNCH first content (.*) [0-9]* ms' "$log")
  case "$line" in *"main from snapshot"*) ;; *) fail "run $run did not paint from the snapshot: $line" ;; esac
  ms=$(echo "$line" | grep -o '[0-9]* ms$' | grep -o '[0-9]*')
  sleep 2
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  grep -o 'QLLAUNCH stage [a-z-]* [0-9]* ms' "$log" | awk '{ print $3, $4 }' >>"$stages" || true
  times+=("$ms")
  memory+=("$rss")

  mlog="$work/minimal-$run.log"
  "$minimal" >"$mlog" 2>&1 &
  pid=$!
  wait_for "MINIMAL first paint" 30 "$mlog" || fail "the minimal window did not paint (run $run)"
  minimal_ms=$(grep -m1 -o '[0-9]* ms$' "$mlog" | grep -o '[0-9]*')
  minimal_times+=("$minimal_ms")
  kill "$pid"
  wait "$pid" 2>/dev/null || true

  klog="$work/keyring-$run.log"
  "$keyring" --read-secret "$secret_service" "$secret_account" >"$klog" 2>&1 &
  pid=$!
  wait_for "MINIMAL first paint" 30 "$klog" || fail "the keyring window did not paint (run $run)"
  grep -q "MINIMAL secret read ok" "$klog" || fail "the keyring window found no saved sign-in (run $run)"
  keyring_ms=$(grep -m1 -o 'first paint [0-9]* ms$' "$klog" | grep -o '[0-9]*')
  keyring_times+=("$keyring_ms")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  printf 'run %2d: first content %4d ms, resident %6.1f MB; minimal window %4d ms, with the keyring read %4d ms\n' \
    "$run" "$ms" "$(awk -v kb="$rss" 'BEGIN { print kb / 1024 }')" "$minimal_ms" "$keyring_ms"
done

# QL_LAUNCH_PROFILE=file: one more warm start under perf (for `perf report -i file`), up to its first content.
if [ -n "${QL_LAUNCH_PROFILE:-}" ]; then
  log="$work/app-profile.log"
  QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.launch.stages.debug=true" \
    perf record -F 20000 --call-graph dwarf,16384 -o "$QL_LAUNCH_PROFILE" -- "$app" >"$log" 2>&1 &
  pid=$!
  wait_for "QLLAUNCH first content (" 60 "$log" || fail "the profiled start painted no first content"
  sleep 0.3
  # The application is perf's child: it ends as a signal ends it, and perf with it.
  child=$(pgrep -P "$pid" | head -n 1 || true)
  [ -z "$child" ] || kill -INT "$child" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Its stages on the same clock, to find them in the profile.
  grep -o 'QLLAUNCH stage [a-z-]* [0-9]* ms' "$log" | sed 's/^/profiled start: /' || true
fi

time_median=$(printf '%s\n' "${times[@]}" | median)
minimal_median=$(printf '%s\n' "${minimal_times[@]}" | median)
keyring_median=$(printf '%s\n' "${keyring_times[@]}" | median)
ratio() { awk -v a="$1" -v m="$2" 'BEGIN { if (m > 0) printf "%.2f", a / m; else print "?" }'; }
rss_median=$(printf '%s\n' "${memory[@]}" | median)
printf 'warm launch, %d runs: first content median %s ms (target < 150), resident median %.1f MB (target < 120)\n' \
  "$runs" "$time_median" "$(awk -v kb="$rss_median" 'BEGIN { print kb / 1024 }')"
if [ -s "$stages" ]; then
  printf 'warm launch stages, median ms after the process started:'
  # The stages in the order they were first reached.
  for name in $(awk '!seen[$1]++ { print $1 }' "$stages"); do
    printf ' %s %s' "$name" "$(awk -v n="$name" '$1 == n { print $2 }' "$stages" | median)"
  done
  printf '\n'
fi
printf 'plain floor (minimal Qt window), %d runs: first paint median %s ms; the application takes %s times as long\n' \
  "$runs" "$minimal_median" "$(ratio "$time_median" "$minimal_median")"
printf 'keyring floor (the window after one secret-service read), %d runs: first paint median %s ms; the application takes %s times as long (target <= 1.3)\n' \
  "$runs" "$keyring_median" "$(ratio "$time_median" "$keyring_median")"
load after
