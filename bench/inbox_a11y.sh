#!/usr/bin/env bash
# The Inbox's longest pauses and memory (bench_Inbox fillScrollReload) in a real window under Xvfb, once
# with the accessibility bridge off and once with it on (an accessibility bus on the run's session bus,
# marked in use, and Qt's bridge on from the start, as with a screen reader). Build a Release tree with
# the benchmarks first:
#
#   bench/inbox_a11y.sh build/rel/bench/bench_Inbox
set -euo pipefail
bench=$(realpath "${1:?usage: $(basename "$0") BENCH_INBOX}")
if [ -z "${QL_BENCH_INSIDE:-}" ]; then
  export QL_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
load() { printf 'machine load (1, 5, 15 min) %s: %s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }
work=$(mktemp -d)
bus=""
trap '[ -z "$bus" ] || kill "$bus" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="*.debug=false"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
figures() { "$bench" fillScrollReload 2>&1 | grep -o '[0-9]* tasks, [0-9]* approvals: longest pause.*' || echo "no figures (the bench failed)"; }

load before
printf 'bridge off: %s\n' "$(QT_ACCESSIBILITY=0 figures)"

dbus-update-activation-environment XDG_RUNTIME_DIR DISPLAY
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
bus=$!
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" && break
  sleep 0.2
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
printf 'bridge on:  %s\n' "$(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 figures)"
load after
