#!/usr/bin/env bash
# Runs a test under its own display with the accessibility bus up, as a screen reader's desktop has
# it, inside the session bus dbus-run-session gave it.
#   with_reader_bus.sh <at-spi-bus-launcher> <xvfb-run> <test executable> [arguments...]
set -euo pipefail
launcher="$1"
xvfb_run="$2"
shift 2

"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill "$bus" 2>/dev/null || true' EXIT
bus_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
# The bus is waited for as long as it takes to come up (the test fails on its own if it never does).
for _ in $(seq 1 200); do
  bus_up && break
  sleep 0.1
done
"$xvfb_run" -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
