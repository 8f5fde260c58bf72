# The set-up the launch and idle benchmarks share, sourced once the caller has re-run itself under a
# private session bus and display and set `app`, `standin`, `here` and `bench_name`: a fresh home with an
# unlocked secret service, the stand-in of the service, and one cold start that signs in through the
# stand-in's page and leaves the saved sign-in and the launch snapshots for warm starts. Defines
# `work`, `pids`, `fail` and `wait_for`.
browser="$here/../scripts/standin-browser"
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
echo -n "quorlith-bench" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="*.debug=false"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$bench_name: $*" >&2
  tail -n 30 "$work"/app*.log >&2 2>/dev/null || true
  exit 1
}

. "$here/../scripts/lib/wait_for.sh"

# QL_BENCH_STANDIN_ARGS: more of the stand-in's options (a workspace of a measured size, say).
# shellcheck disable=SC2086
"$standin" --port 0 --exit-with-parent ${QL_BENCH_STANDIN_ARGS:-} >"$work/standin.log" 2>&1 &
pids+=($!)
wait_for "listening on" 20 "$work/standin.log" || fail "the stand-in did not start"
origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/standin.log" | head -n 1)
export QLAPIBaseURL="$origin" QLSignInBaseURL="$origin" QLWorkOSClientID=client_quorlith_standin
export BROWSER="$browser" QL_RUN_APP="$app"

# The cold start: sign in, let the main view load its answers (which writes the snapshots), quit.
"$app" >"$work/app-cold.log" 2>&1 &
cold=$!
wait_for "window shows: sign-in" 60 "$work/app-cold.log" || fail "the sign-in screen did not show"
window=$(xdotool search --sync --name '^quorlith$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
# A fresh home opens on the welcome flow's first run, in front of the sign-in screen: its "Sign in" is Alt+S.
if grep -q "welcome shows: first run" "$work/app-cold.log"; then xdotool key alt+s; else xdotool key Return; fi
wait_for "window shows: main" 60 "$work/app-cold.log" || fail "signing in did not reach the main window"
wait_for "bots, \([2-9]\|[1-9][0-9]\+\) chats" 30 "$work/app-cold.log" || fail "the main view did not load"
sleep 2
kill "$cold"
wait "$cold" 2>/dev/null || true
ls "$XDG_CACHE_HOME"/*/snapshots/*.json >/dev/null 2>&1 || ls "$XDG_CACHE_HOME"/*/*/snapshots/*.json >/dev/null 2>&1 ||
  fail "the cold start left no launch snapshots"
