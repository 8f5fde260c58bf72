# The opening the idle and tour benchmarks share, sourced by the caller with its own arguments
# (APP STANDIN [SECONDS]) and `bench_name` set: re-runs the caller under a private session bus with an
# unlocked secret service and a display of its own, makes the warm start's set-up (warm_start.sh) and
# loads the idle figures (idle_figures.sh). Sets `app`, `standin`, `seconds` and `here`; defines
# start_warm_app.
usage="$(basename "$0") APP STANDIN [SECONDS]"
app=$(realpath "${1:?usage: $usage}")
standin=$(realpath "${2:?usage: $usage}")
seconds=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${QL_BENCH_INSIDE:-}" ]; then
  export QL_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
. "$here/lib/warm_start.sh"
. "$here/lib/idle_figures.sh"

# start_warm_app LOG [NAME=VALUE ...]: starts the application warm, its output in LOG and the given
# variables in its environment; waits for its first content and its window, declines the connect sheet
# and lets the launch's own work (refreshes, bakes) settle. Sets `pid` and `window`.
start_warm_app() {
  local out=$1
  shift
  env "$@" "$app" >"$out" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for "QLLAUNCH first content (" 30 "$out" || fail "the warm start painted no first content"
  window=$(xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1)
  decline_connect_sheet
  sleep 5
}
