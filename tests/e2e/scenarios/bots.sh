#!/usr/bin/env bash
# The Bots place: the list of the demo's bots (their states and waiting approvals); the new-bot form
# opened from the keyboard (Ctrl+Shift+N, the plus button's key), "Atlas" typed and created with
# Return; the form closes, the list reloads with Atlas in it and the new bot opens on the list's
# stack. Screenshots of the list, the form and the list after the create (going back with Escape).
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace agents
sign_in

count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
listed() { [ "$(count GET /api/world/threads)" -ge 1 ]; }
poll 30 listed || fail "the Bots place did not ask for the bots' threads"
main_window
find_control --timeout 30 "push button" "Ledger"
shot list

xdotool key ctrl+shift+n
# The form puts the keyboard in the name (a one-line field); Return there moves on to the purpose,
# Return there creates.
wait_state --timeout 20 text "*" focused,!multi-line
xdotool type --delay 40 "Atlas"
shot form
states_before=$(count GET /api/world/state)
xdotool key Return Return
made() { [ "$(count POST /api/world/hires)" -ge 1 ]; }
poll 30 made || fail "Create did not reach the service"
reloaded() { [ "$(count GET /api/world/state)" -gt "$states_before" ]; }
poll 30 reloaded || fail "the bots were not loaded again after the create"
shot made
# Back to the list, where Atlas now has a row.
main_window
xdotool key Escape
find_control --timeout 20 "push button" "Atlas"
shot listed
echo "e2e $scenario: made Atlas from the Bots place"
