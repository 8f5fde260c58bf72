#!/usr/bin/env bash
# Signing in at once from the welcome flow on a freshly signed-up workspace: nothing was given to keep,
# so the signed-in first run opens in the window (with Back and Later, no Sign in).
. "$(dirname "$0")/../harness.sh" "$@"

start_standin --fresh-workspace
start_app app.log
log="$artifacts/app.log"
wait_for "window shows: sign-in" 60 "$log" || fail "the signed-out screen did not show"
press --timeout 30 "push button" "Sign in"
wait_for "window shows: first run" 60 "$log" || fail "the signed-in first run did not open"
find_control "push button" "Continue"
find_control "push button" "Later"
shot signed_in_birth
press "push button" "Later"
wait_for "window shows: main" 30 "$log" || fail "Later did not lead to the main window"
echo "e2e $scenario: the signed-in first run on a fresh workspace; screenshot $artifacts/signed_in_birth.png"
