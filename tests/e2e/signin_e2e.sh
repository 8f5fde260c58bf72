#!/usr/bin/env bash
# End to end: the real application under Xvfb against the local stand-in of the service. It starts on
# the sign-in screen, signs in through the stand-in browser (the hosted page's redirect handed back to
# the running application by a second start, as the desktop's URL handler would), and must then show
# the main window with its sidebar. A screenshot of that window is kept in the artifacts folder.
#
# usage: signin_e2e.sh APP STANDIN STANDIN_BROWSER ARTIFACTS_DIR
set -euo pipefail
app=${1:?application}
standin=${2:?stand-in}
browser=${3:?stand-in browser}
artifacts=${4:?artifacts folder}

# A private session bus with an unlocked secret service, and a display of our own.
if [ -z "${QL_E2E_INSIDE:-}" ]; then
  export QL_E2E_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The throwaway keyring of this run's temporary home; an empty password would make the daemon ask on
# screen before it creates the login collection.
echo -n "quorlith-e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 QT_LOGGING_RULES="*.debug=false"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  import -window root "$artifacts/e2e-failure.png" 2>/dev/null || true
  echo "--- application output" >&2; tail -n 40 "$artifacts/app.log" >&2 || true
  echo "--- stand-in output" >&2; tail -n 20 "$artifacts/standin.log" >&2 || true
  exit 1
}

# Waits up to $2 seconds for the pattern $1 in file $3.
wait_for() {
  local pattern=$1 seconds=$2 file=$3
  for _ in $(seq 1 $((seconds * 10))); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$standin" --port 0 --pace 0.05 --exit-with-parent >"$artifacts/standin.log" 2>&1 &
pids+=($!)
wait_for "listening on" 20 "$artifacts/standin.log" || fail "the stand-in did not start"
origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$artifacts/standin.log" | head -n 1)

export QLAPIBaseURL="$origin" QLSignInBaseURL="$origin" QLWorkOSClientID=client_quorlith_standin
export BROWSER="$browser" QL_RUN_APP="$app"
"$app" >"$artifacts/app.log" 2>&1 &
pids+=($!)

wait_for "window shows: sign-in" 60 "$artifacts/app.log" || fail "the sign-in screen did not show"
import -window root "$artifacts/e2e-signin.png" 2>/dev/null || true
window=$(xdotool search --sync --name '^quorlith$' | head -n 1)
[ -n "$window" ] || fail "no main window on the display"
# Return is the sign-in screen's default button: focus the window and type it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return

wait_for "window shows: main" 60 "$artifacts/app.log" || fail "signing in did not reach the main window"
wait_for "main view shown:" 30 "$artifacts/app.log" || fail "the main view was not painted"
wait_for "QLLAUNCH first content (" 10 "$artifacts/app.log" || fail "no first-content line"
# Give the sidebar a moment to fill from the service's answers.
wait_for "bots, \([2-9]\|[1-9][0-9]\+\) chats" 20 "$artifacts/app.log" || fail "the sidebar did not list the workspace's chats"
sleep 1
import -window root "$artifacts/e2e-main.png" || fail "no screenshot"
[ -s "$artifacts/e2e-main.png" ] || fail "empty screenshot"

grep -m1 "main view shown:" "$artifacts/app.log"
grep "sidebar: " "$artifacts/app.log" | tail -n 1
grep -m1 "QLLAUNCH" "$artifacts/app.log"
echo "e2e: signed in and saw the main window with its sidebar; screenshot $artifacts/e2e-main.png"

# A second start finds the saved sign-in and the launch snapshots: straight to the main window.
kill "${pids[1]}"
wait "${pids[1]}" 2>/dev/null || true
"$app" >"$artifacts/app-warm.log" 2>&1 &
pids+=($!)
wait_for "QLLAUNCH first content (main from snapshot)" 60 "$artifacts/app-warm.log" ||
  fail "a warm start did not paint the main window from the snapshot"
grep -q "window shows: sign-in" "$artifacts/app-warm.log" && fail "a warm start asked to sign in again"
sleep 1
echo "e2e: warm start $(grep -m1 -o 'QLLAUNCH.*' "$artifacts/app-warm.log"); resident $(grep VmRSS /proc/$!/status | tr -s ' ')"
echo "1 passed, 0 failed"
