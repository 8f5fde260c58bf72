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
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1) || true
[ -n "$window" ] || fail "no main window on the display"
shot list

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+shift+n
sleep 1
# The form puts the keyboard in the name; Return there moves on to the purpose, Return there creates.
xdotool type --delay 40 "Atlas"
shot form
states_before=$(count GET /api/world/state)
xdotool key Return
sleep 0.3
xdotool key Return
made() { [ "$(count POST /api/world/hires)" -ge 1 ]; }
poll 30 made || fail "Create did not reach the service"
reloaded() { [ "$(count GET /api/world/state)" -gt "$states_before" ]; }
poll 30 reloaded || fail "the bots were not loaded again after the create"
sleep 1
shot made
# Back to the list, where Atlas now has a row.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
sleep 1
shot listed
echo "e2e $scenario: made Atlas from the Bots place"
