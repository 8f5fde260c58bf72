# The harness of the end-to-end scenarios: the real application under a display of its own, against
# the local stand-in of the service, with a private session bus, secret service and home. Each
# scenario in scenarios/ sources it first thing:
#
#   . "$(dirname "$0")/../harness.sh" "$@"      # args: APP STANDIN STANDIN_BROWSER ARTIFACTS_DIR
#
# and then uses the helpers below. Screenshots and the logs of both programs are kept in the
# artifacts folder (one per scenario); on failure a screenshot of the moment and the ends of the logs
# are kept and printed.
#
# Helpers:
#   start_standin [options]    the stand-in on a free port; sets $origin; admin routes on (`admin PATH`)
#   start_app LOG [args]       the application, output to $artifacts/LOG; sets $app_pid
#   sign_in                    drives the sign-in screen of the application just started to the main window
#                              (and declines the connect sheet unless QL_E2E_CONNECT_SHEET is set)
#   signed_in_client           start_standin (if not running) + start_app app.log + sign_in
#   stop_app                   ends the application started last and waits for it
#   shot NAME                  a screenshot once the screen stops changing, as $artifacts/NAME.png
#   chat_screen_client         signed_in_client on the chat place with the chat screen's debug lines (where
#                              its controls sit) in $log; sets $window, focused
#   mark, since MARK           the app log's line count now; its lines written after such a mark
#   wait_for PATTERN SECONDS FILE, poll SECONDS COMMAND..., fail MESSAGE
set -euo pipefail
app=${1:?application}
standin=${2:?stand-in}
browser=${3:?stand-in browser}
artifacts=${4:?artifacts folder}
scenario=$(basename "$0" .sh)
e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e_root/../../scripts/lib/wait_for.sh"

# A private session bus for the secret service; the scenario runs again inside it.
if [ -z "${QL_E2E_INSIDE:-}" ]; then
  export QL_E2E_INSIDE=1
  exec dbus-run-session -- "$0" "$@"
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/*.log
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e $scenario: $*" >&2
  import -window root "$artifacts/failure.png" 2>/dev/null || true
  local log
  for log in "$artifacts"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 30 "$log" >&2
  done
  exit 1
}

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

# A display of our own. The server picks a free number itself and names it, so scenarios run side
# by side without racing for one.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display_named() { [ -s "$work/display" ]; }
poll 20 display_named || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# A home of its own, and its throwaway keyring (an empty password would make the daemon ask on screen
# before it creates the login collection).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
echo -n "quorlith-e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
export ASAN_OPTIONS=detect_leaks=0 QT_LOGGING_RULES="*.debug=false"

origin=""
admin_key=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
start_standin() {
  QL_STANDIN_ADMIN_KEY="$admin_key" "$standin" --port 0 --exit-with-parent "$@" >"$artifacts/standin.log" 2>&1 &
  pids+=($!)
  wait_for "listening on" 20 "$artifacts/standin.log" || fail "the stand-in did not start"
  origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$artifacts/standin.log" | head -n 1)
  export QLAPIBaseURL="$origin" QLSignInBaseURL="$origin" QLWorkOSClientID=client_quorlith_standin
  # No desktop browser: the stand-in browser follows the sign-in page and hands the callback back.
  export BROWSER="$browser" QL_RUN_APP="$app"
}
# The stand-in's admin routes answer only to this run's key.
admin() { curl -s --max-time 5 -H "x-standin-key: $admin_key" "$origin$1"; }

app_pid=""
start_app() {
  local log=$1
  shift
  "$app" "$@" >"$artifacts/$log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
}
stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# The first start of a fresh home shows the sign-in screen; Return is its default button. The
# stand-in's page signs the demo person in at once and the window moves to the main view.
sign_in() {
  local log="$artifacts/app.log"
  wait_for "window shows: sign-in" 60 "$log" || fail "the sign-in screen did not show"
  shot signin
  local window
  window=$(timeout 20 xdotool search --sync --name '^quorlith$' | head -n 1) || true
  [ -n "$window" ] || fail "no main window on the display"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Return
  wait_for "window shows: main" 60 "$log" || fail "signing in did not reach the main window"
  wait_for "main view shown:" 30 "$log" || fail "the main view was not painted"
  # A first sign-in offers to connect this computer. Scenarios about something else put the offer
  # aside with "Not now" on each of its steps; QL_E2E_CONNECT_SHEET=1 leaves it to the scenario.
  [ -n "${QL_E2E_CONNECT_SHEET:-}" ] || decline_connect_sheet
}

# "Not now" (Escape) on every step of the connect sheet until it closes; nothing when it does not show.
decline_connect_sheet() {
  local sheet
  sheet=$(timeout 15 xdotool search --sync --onlyvisible --name '^Connect this computer$' | head -n 1) || true
  [ -n "$sheet" ] || return 0
  for _ in $(seq 1 20); do
    xdotool search --onlyvisible --name '^Connect this computer$' >/dev/null 2>&1 || return 0
    xdotool windowfocus --sync "$sheet" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
  done
  fail "the connect sheet did not close with Not now"
}

signed_in_client() {
  [ -n "$origin" ] || start_standin
  start_app app.log
  sign_in
}

# A screenshot once two pictures a fifth of a second apart are the same (at most 10 s: a spinner
# never rests).
shot() {
  local name=$1 previous="" now
  for _ in $(seq 1 50); do
    now=$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum) || now=""
    [ -n "$now" ] && [ "$now" = "$previous" ] && break
    previous=$now
    sleep 0.2
  done
  import -window root "$artifacts/$name.png" 2>/dev/null || fail "no screenshot $name"
  [ -s "$artifacts/$name.png" ] || fail "empty screenshot $name"
}

chat_screen_client() {
  export QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.chatscreen.debug=true"
  signed_in_client
  wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1) || true
  [ -n "$window" ] || fail "no main window on the display"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

log="$artifacts/app.log"
mark() { wc -l <"$log"; }
since() { tail -n +"$(($1 + 1))" "$log"; }
