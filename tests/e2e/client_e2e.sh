#!/usr/bin/env bash
# End to end: the real application under Xvfb against the local stand-in of the service.
#  1. It starts on the sign-in screen and signs in through the stand-in browser (the hosted page's
#     redirect handed back to the running application by a second start, as the desktop's URL handler
#     would); it must then show the main window with its sidebar.
#  2. A third start with --quick-ask opens the running application's quick-ask panel; a question typed
#     there goes out as a chat turn, the stand-in streams its scripted answer, and the panel must grow
#     to show the answer. The stand-in's admin view must list the turn as done, with an answer stream
#     that carried it to its end.
#  3. A second start of the application goes straight to the main window from the saved sign-in.
# Screenshots of each stage are kept in the artifacts folder, with the logs of both programs.
#
# usage: client_e2e.sh APP STANDIN STANDIN_BROWSER ARTIFACTS_DIR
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
rm -f "$artifacts"/*.png "$artifacts"/*.log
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
  echo "--- stand-in output" >&2; tail -n 30 "$artifacts/standin.log" >&2 || true
  exit 1
}

. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/wait_for.sh"

# Waits up to $1 seconds until the command after it succeeds.
poll() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# The stand-in's admin routes answer only to this run's key.
admin_key=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
QL_STANDIN_ADMIN_KEY="$admin_key" "$standin" --port 0 --pace 0.25 --exit-with-parent >"$artifacts/standin.log" 2>&1 &
pids+=($!)
wait_for "listening on" 20 "$artifacts/standin.log" || fail "the stand-in did not start"
origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$artifacts/standin.log" | head -n 1)
admin() { curl -s --max-time 5 -H "x-standin-key: $admin_key" "$origin$1"; }

export QLAPIBaseURL="$origin" QLSignInBaseURL="$origin" QLWorkOSClientID=client_quorlith_standin
export BROWSER="$browser" QL_RUN_APP="$app"
"$app" >"$artifacts/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

# 1. Sign in.
wait_for "window shows: sign-in" 60 "$artifacts/app.log" || fail "the sign-in screen did not show"
import -window root "$artifacts/e2e-signin.png" 2>/dev/null || true
window=$(timeout 20 xdotool search --sync --name '^quorlith$' | head -n 1) || true
[ -n "$window" ] || fail "no main window on the display"
# Return is the sign-in screen's default button: focus the window and type it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return

wait_for "window shows: main" 60 "$artifacts/app.log" || fail "signing in did not reach the main window"
wait_for "main view shown:" 30 "$artifacts/app.log" || fail "the main view was not painted"
wait_for "QLLAUNCH first content (" 10 "$artifacts/app.log" || fail "no first-content line"
wait_for "sidebar: [1-9][0-9]* bots, \([2-9]\|[1-9][0-9]\+\) chats" 20 "$artifacts/app.log" ||
  fail "the sidebar did not list the workspace's bots and chats"
# The log line comes when the rows are made; the picture is painted a moment later.
sleep 1
import -window root "$artifacts/e2e-main.png" || fail "no screenshot"
[ -s "$artifacts/e2e-main.png" ] || fail "empty screenshot"

grep -m1 "main view shown:" "$artifacts/app.log"
grep "sidebar: " "$artifacts/app.log" | tail -n 1
grep -m1 "QLLAUNCH" "$artifacts/app.log"
echo "e2e: signed in and saw the main window with its sidebar; screenshot $artifacts/e2e-main.png"

# 2. A chat turn from the quick-ask panel, answered by a stream.
question="Compare green coffee prices from our two suppliers"
"$app" --quick-ask >>"$artifacts/app-handoff.log" 2>&1 || fail "the --quick-ask start did not reach the running application"
panel=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quick ask$' | head -n 1) || true
[ -n "$panel" ] || fail "the quick-ask panel did not show"
panel_height() { xdotool getwindowgeometry --shell "$panel" | sed -n 's/^HEIGHT=//p'; }
closed_height=$(panel_height)
xdotool windowfocus --sync "$panel" 2>/dev/null || true
xdotool type --delay 15 "$question"
xdotool key Return

# The stand-in got the turn, played its answer to the end and streamed it whole to the client.
turn_streamed() {
  admin "/standin/turns" |
    grep -q "\"message\":\"$question\",\"reply\":{[^}]*\"state\":\"done\",\"streamsFinished\":[1-9]"
}
poll 40 turn_streamed || { admin "/standin/turns" >&2; fail "the turn was not answered and streamed to its end"; }
grep -q "^POST /api/world/ask/thread 200" "$artifacts/standin.log" || fail "no turn was posted"
grep -q "^GET /api/world/ask/stream 200" "$artifacts/standin.log" || fail "no answer stream was served"
# The panel grows from its one field to the answer (taller than a working row with a spinner).
answer_shown() { [ "$(panel_height)" -ge $((closed_height + 150)) ]; }
poll 20 answer_shown || fail "the quick-ask panel did not show the answer (height $(panel_height), closed $closed_height)"
# The answer is written out at a reading pace after it arrives: the picture waits until the panel
# keeps its size for a second.
last_height=0
height_settled() {
  local now
  now=$(panel_height)
  [ "$now" = "$last_height" ] && return 0
  last_height=$now
  return 1
}
poll_every() { local seconds=$1 step=$2; shift 2; for _ in $(seq 1 $((seconds / step))); do "$@" && return 0; sleep "$step"; done; return 1; }
poll_every 10 1 height_settled || true
import -window root "$artifacts/e2e-quickask.png" || fail "no screenshot of the answer"
echo "e2e: quick ask sent \"$question\"; the answer streamed and shows (panel $closed_height -> $(panel_height) px); screenshot $artifacts/e2e-quickask.png"

# 3. A second start finds the saved sign-in and the launch snapshots: straight to the main window.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
"$app" >"$artifacts/app-warm.log" 2>&1 &
pids+=($!)
wait_for "QLLAUNCH first content (main from snapshot)" 60 "$artifacts/app-warm.log" ||
  fail "a warm start did not paint the main window from the snapshot"
grep -q "window shows: sign-in" "$artifacts/app-warm.log" && fail "a warm start asked to sign in again"
echo "e2e: warm start $(grep -m1 -o 'QLLAUNCH.*' "$artifacts/app-warm.log"); resident $(grep VmRSS /proc/$!/status | tr -s ' ')"
import -window root "$artifacts/e2e-warm.png" 2>/dev/null || true
echo "1 passed, 0 failed"
