# The harness of the end-to-end scenarios: the real application under a display of its own, against
# the local stand-in of the service, with a private session bus, accessibility bus, secret service and
# home. Each scenario in scenarios/ sources it first thing:
#
#   . "$(dirname "$0")/../harness.sh" "$@"      # args: APP STANDIN STANDIN_BROWSER ARTIFACTS_DIR
#
# and then uses the helpers below. Screenshots and the logs of both programs are kept in the
# artifacts folder (one per scenario); on failure a screenshot of the moment, the ends of the logs and
# the application's accessible tree are kept and printed.
#
# Helpers:
#   start_standin [options]    the stand-in on a free port; sets $origin; admin routes on (`admin PATH`)
#   start_app LOG [args]       the application, output to $artifacts/LOG; sets $app_pid
#   sign_in                    drives the sign-in screen of the application just started to the main window
#                              (and declines the connect sheet unless QL_E2E_CONNECT_SHEET is set)
#   signed_in_client           start_standin (if not running) + start_app app.log + sign_in
#   stop_app                   ends the application started last and waits for it
#   main_window                the main window on the display, focused; sets $window
#   shot NAME                  a screenshot once the screen stops changing, as $artifacts/NAME.png
#   settled                    waits until the screen stops changing
#   mark, since MARK           the app log's line count now; its lines written after such a mark
#   start_sound_server         a private sound server whose microphone is a pipe (before start_app);
#   say FILE                   speaks a recording into that microphone at the pace of speech
#   wait_for PATTERN SECONDS FILE, poll SECONDS COMMAND..., fail MESSAGE
#
# Controls are reached as a screen reader reaches them, through the accessibility bus (atspi.py): ROLE
# is AT-SPI's role name ("push button", "text", "list item", "page tab", "*"), NAME the accessible name
# as it stands, "~REGEX" for a pattern in it, or "*". Options go first: --timeout SECONDS (20 unless
# told), --in ROLE:NAME (only under the first such control; twice for one inside the other). A control
# that does not come fails the scenario with what was looked for.
#   find_control ROLE NAME      waits until it shows
#   press ROLE NAME             its Press action (a screen reader's "activate")
#   focus ROLE NAME             the keyboard on it, its window focused
#   keys ROLE NAME KEY...       focus, then keys (xdotool's names: Return, ctrl+a)
#   type_into ROLE NAME TEXT    focus, then the text typed on the keyboard
#   wait_state ROLE NAME STATE  until one is focused, checked, ...; "focused,!multi-line": this, not that
#   wait_gone ROLE NAME         until it no longer shows
#   set_value ROLE NAME VALUE   a number, min or max (a scroll bar's place)
#   tab_to ROLE NAME [KEY]      Tab (or KEY) until the keyboard is on it; reaches a list's row widgets too
#   point ROLE NAME             the pointer onto its middle (a screen reader's "route the pointer"),
#                               for the wheel; click ROLE NAME: point and a left click
set -euo pipefail
app=${1:?application}
standin=${2:?stand-in}
browser=${3:?stand-in browser}
artifacts=${4:?artifacts folder}
scenario=$(basename "$0" .sh)
e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e_root/../../scripts/lib/wait_for.sh"
# Debian's AT-SPI bindings (python3-pyatspi) are its own Python's, which a Python first on PATH may not see.
debian_python=/usr/bin/python3

# A private session bus for the secret service and the accessibility bus; the scenario runs again
# inside it.
if [ -z "${QL_E2E_INSIDE:-}" ]; then
  export QL_E2E_INSIDE=1
  exec dbus-run-session -- "$0" "$@"
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/*.log "$artifacts"/*.txt
work=$(mktemp -d)
pids=()
# True while the process runs and is still this shell's child (an ended child that was not waited for
# yet does not count). A child once waited for (the client after stop_app) leaves its id free; on a busy
# machine the id soon names another process, such as another scenario's display server, which must not
# be ended with this one.
running() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] && [ "${fields[1]}" = "$$" ]
}
# Asks each process to end and waits for them (all are this shell's children); a watchdog ends one
# still there after ten seconds outright.
end_processes() {
  local pid live=() dog
  for pid in "$@"; do running "$pid" && live+=("$pid"); done
  [ ${#live[@]} -gt 0 ] || return 0
  kill "${live[@]}" 2>/dev/null || true
  (sleep 10 && kill -9 "${live[@]}" 2>/dev/null) &
  dog=$!
  wait "${live[@]}" 2>/dev/null || true
  kill "$dog" 2>/dev/null || true
  wait "$dog" 2>/dev/null || true
  return 0
}
longest_stall() {
  local line
  line=$(cat "$artifacts"/*.log 2>/dev/null | grep -o 'QLSTALL [0-9]* ms in [A-Za-z-]*' | sort -k2,2n | tail -n 1 || true)
  if [ -n "$line" ]; then
    echo "e2e $scenario: longest GUI stall ${line#QLSTALL }"
  else
    echo "e2e $scenario: no GUI stall of 50 ms or more"
  fi
}
cleanup() {
  longest_stall
  end_processes "${pids[@]}"
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

app_pid=""
fail() {
  echo "e2e $scenario: $*" >&2
  import -window root "$artifacts/failure.png" 2>/dev/null || true
  local log
  for log in "$artifacts"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 30 "$log" >&2
  done
  # What a screen reader had at that moment: the controls that showed, their roles, names and states.
  if [ -n "$app_pid" ] && timeout 60 "$debian_python" "$e2e_root/atspi.py" dump >"$artifacts/failure-tree.txt" 2>&1; then
    echo "--- the application's accessible tree (failure-tree.txt)" >&2
    cat "$artifacts/failure-tree.txt" >&2
  fi
  exit 1
}

# Waits up to $1 seconds until the command after it succeeds.
poll() {
  # A deadline in wall time: a check that itself takes a second (an accessibility walk on a loaded
  # machine) must not stretch the wait five times over.
  local deadline=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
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
# The stall monitor's lines ("QLSTALL <N> ms in <place>") go to the app's logs; the scenario's longest
# is printed at its end (reported, not gated: the machines are shared).
export ASAN_OPTIONS=detect_leaks=0:handle_abort=1 QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.stalls.debug=true"

# The accessibility bus on this run's session bus, as a desktop session starts it for its screen
# reader, marked as in use. Qt turns its bridge on by itself only when a screen reader says it runs;
# the application here has it on from its start. The bus's socket goes under this run's runtime
# folder: a bus the session bus started on demand would have its environment from before this
# harness set it, and scenarios side by side would share one socket under the real home.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY ||
  fail "the session bus did not take this run's environment"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
pids+=($!)
# Asked without starting one on demand.
a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
poll 20 a11y_bus_up || fail "the accessibility bus did not start: $(cat "$work/a11y-bus.log")"
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
  fail "the accessibility bus did not take IsEnabled"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

origin=""
admin_key=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
start_standin() {
  QL_STANDIN_ADMIN_KEY="$admin_key" "$standin" --port 0 --exit-with-parent "$@" >"$artifacts/standin.log" 2>&1 &
  pids+=($!)
  wait_for "listening on" 20 "$artifacts/standin.log" || fail "the stand-in did not start"
  origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$artifacts/standin.log" | head -n 1)
  export QLAPIBaseURL="$origin" QLSignInBaseURL="$origin" QLWorkOSClientID=client_quorlith_standin
  # The remote desktop's session service is the stand-in too, as scripts/run sets it.
  export QLDeskSessionURL="$origin/session"
  # No desktop browser: the stand-in browser follows the sign-in page and hands the callback back.
  export BROWSER="$browser" QL_RUN_APP="$app"
}
# The stand-in's admin routes answer only to this run's key.
admin() { curl -s --max-time 5 -H "x-standin-key: $admin_key" "$origin$1"; }

start_app() {
  local log=$1
  shift
  "$app" "$@" >"$artifacts/$log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  # The accessibility tool looks for this process's controls.
  export QL_E2E_APP_PID=$app_pid
}
stop_app() {
  end_processes "$app_pid"
  wait "$app_pid" 2>/dev/null || true
}

atspi() { "$debian_python" "$e2e_root/atspi.py" "$@"; }
# One atspi.py command; its complaint fails the scenario.
atspi_or_fail() {
  local out
  out=$(atspi "$@" 2>&1) || fail "${out:-atspi.py $* failed}"
  [ -z "$out" ] || echo "$out"
}
find_control() { atspi_or_fail find "$@" >/dev/null; }
press() { atspi_or_fail press "$@" >/dev/null; }
focus() { atspi_or_fail focus "$@" >/dev/null; }
keys() { atspi_or_fail key "$@" >/dev/null; }
type_into() { atspi_or_fail type "$@" >/dev/null; }
wait_state() { atspi_or_fail wait-state "$@" >/dev/null; }
wait_gone() { atspi_or_fail wait-gone "$@" >/dev/null; }
set_value() { atspi_or_fail set-value "$@" >/dev/null; }
tab_to() { atspi_or_fail tab-to "$@" >/dev/null; }
point() { atspi_or_fail point "$@" >/dev/null; }
click() { atspi_or_fail click "$@" >/dev/null; }

# The main window ("quorlith") on the display, with the keyboard: $window.
window=""
# The first shown window whose title matches PATTERN, within SECONDS (empty when none came). The search
# waits for the window itself (--sync); one that meets a window going away meanwhile (the sign-in
# screen's, say) ends with an X error, and is asked again until the time is up.
find_window() {
  local pattern=$1 until=$((SECONDS + $2)) found=""
  while [ -z "$found" ] && [ "$SECONDS" -lt "$until" ]; do
    found=$(timeout "$((until - SECONDS > 0 ? until - SECONDS : 1))" xdotool search --sync --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
  done
  echo "$found"
}
main_window() {
  window=$(find_window '^quorlith$' 20)
  [ -n "$window" ] || fail "no main window on the display"
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# The first start of a fresh home shows the sign-in screen; its "Sign in" button is pressed. The
# stand-in's page signs the demo person in at once and the window moves to the main view.
sign_in() {
  local log="$artifacts/app.log"
  wait_for "window shows: sign-in" 60 "$log" || fail "the sign-in screen did not show"
  shot signin
  # A fresh home opens on the welcome flow's first run, whose header button bears the same name.
  press --timeout 30 "push button" "Sign in"
  wait_for "window shows: main" 60 "$log" || fail "signing in did not reach the main window"
  wait_for "main view shown:" 30 "$log" || fail "the main view was not painted"
  # A first sign-in offers to connect this computer. Scenarios about something else put the offer
  # aside with "Not now" on each of its steps; QL_E2E_CONNECT_SHEET=1 leaves it to the scenario.
  [ -n "${QL_E2E_CONNECT_SHEET:-}" ] || decline_connect_sheet
}

# "Not now" (Escape) on every step of the connect sheet until it closes; nothing when it does not show.
# A step may come late on a loaded machine, so Escape goes to whichever step shows.
decline_connect_sheet() {
  local sheet
  sheet=$(find_window '^Connect this computer$' 15) || true
  [ -n "$sheet" ] || return 0
  sheet_closed() {
    xdotool search --onlyvisible --name '^Connect this computer$' >/dev/null 2>&1 || return 0
    timeout 5 xdotool windowfocus --sync "$sheet" 2>/dev/null || true
    xdotool key Escape
    return 1
  }
  poll 20 sheet_closed || fail "the connect sheet did not close with Not now"
}

signed_in_client() {
  [ -n "$origin" ] || start_standin
  start_app app.log
  sign_in
}

# Waits until two pictures of the screen taken one after the other are the same (at most 50 looks:
# a spinner never rests).
settled() {
  local previous="" now
  for _ in $(seq 1 50); do
    now=$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum) || now=""
    [ -n "$now" ] && [ "$now" = "$previous" ] && return 0
    previous=$now
  done
}
# A screenshot once the screen has settled.
shot() {
  local name=$1
  settled
  import -window root "$artifacts/$name.png" 2>/dev/null || fail "no screenshot $name"
  [ -s "$artifacts/$name.png" ] || fail "empty screenshot $name"
}

# A private sound server whose default microphone is a pipe (scripts/lib/sound_server.sh): the
# application started after it hears what `say` writes into it.
start_sound_server() {
  . "$e2e_root/../../scripts/lib/sound_server.sh"
  start_private_sound_server "$work/sound" || fail "the private sound server did not start: $(tail -n 5 "$work/sound/pulse.log")"
  pids+=("$sound_server_pid")
}
say() { say_into_microphone "$1" || fail "could not speak $1 into the microphone"; }

log="$artifacts/app.log"
mark() { wc -l <"$log"; }
since() { tail -n +"$(($1 + 1))" "$log"; }
