#!/usr/bin/env bash
# Warm start: once signed in, a second start finds the saved sign-in and the launch snapshots and
# goes straight to the main window, painted from the snapshot, without asking to sign in again.
. "$(dirname "$0")/../harness.sh" "$@"

signed_in_client
# The snapshot the main window starts from (the workspace's state) is written in the background once
# its answer arrives; it is found by its name anywhere in the cache folder.
state_snapshot=$(printf '%s' /api/world/state | base64 -w0 | tr '+/' '-_' | tr -d '=').json
snapshots_saved() { find "$XDG_CACHE_HOME" -name "$state_snapshot" -size +0 2>/dev/null | grep -q .; }
poll 30 snapshots_saved || fail "no launch snapshots were saved"

stop_app
start_app app-warm.log
wait_for "QLLAUNCH first content (main from snapshot)" 60 "$artifacts/app-warm.log" ||
  fail "a warm start did not paint the main window from the snapshot"
grep -q "window shows: sign-in" "$artifacts/app-warm.log" && fail "a warm start asked to sign in again"
shot warm
echo "e2e $scenario: $(grep -m1 -o 'QLLAUNCH.*' "$artifacts/app-warm.log"); resident $(grep VmRSS /proc/$app_pid/status | tr -s ' ')"
