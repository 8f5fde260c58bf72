# The common start of the benches at a measured workspace size (bench/inbox_scale.sh, bench/chat_scale.sh),
# sourced with the application, the stand-in, [TASKS,APPROVALS,MESSAGES] and [RUNS] as they were given, and
# `bench_name` set: the bench runs again under a private session bus and Xvfb, the stand-in starts with that
# many made-up records (its --demo-size), the warm application is ready, and `load` prints the machine's load.
if [ -z "${QL_BENCH_INSIDE:-}" ]; then
  export QL_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
size=${3:-20000,2000,20000}
runs=${4:-3}
export QL_BENCH_STANDIN_ARGS="--demo-size $size"
. "$(dirname "${BASH_SOURCE[0]}")/warm_app.sh" "$1" "$2"
load() { printf 'machine load (1, 5, 15 min) %s: %s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }
