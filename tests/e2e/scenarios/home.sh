#!/usr/bin/env bash
# Home: the greeting, the figures and "See all" over what needs the owner; "Collected" opens the money
# detail with the invoices; the business menu switches to "Annex Studio", whose Home shows only its own
# bots, and back. Screenshots of Home, the money detail and each business.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace home
sign_in

# The app's windows on the display: the business menu is one more while it is open.
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
read_home() { [ "$(count GET /api/world/home)" -ge 1 ]; }
poll 30 read_home || fail "Home did not ask for the home page"
main_window
find_control --timeout 30 "*" "~^Good (morning|afternoon|evening)"
find_control --timeout 30 "push button" "~^See all [0-9]+$"
find_control --timeout 20 "push button" "~, Collected$"
find_control --timeout 20 "push button" "~^Ledger, "
shot home

press "push button" "~, Collected$"
find_control --timeout 20 "*" "~Paid in the last 30 days"
find_control --timeout 20 "*" "~^Ember Café"
shot money
# Back to Home: Escape leaves the pushed page.
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
find_control --timeout 20 "push button" "~^See all [0-9]+$"

# The switch: the menu names the business; Annex's Home shows its two bots and none of the roaster's.
# The menu is worked from the keyboard: its businesses are listed first, in the service's order
# (Annex Studio, then the roaster).
before=$(windows)
press "push button" "Business, Harbor & Pine Coffee"
menu_open() { [ "$(windows)" -gt "$before" ]; }
poll 20 menu_open || fail "the business menu did not open"
xdotool key Down Return
find_control --timeout 40 "push button" "Business, Annex Studio"
find_control --timeout 30 "push button" "~^Pen, "
wait_gone --timeout 20 "push button" "~^Ledger, "
shot annex

before=$(windows)
press "push button" "Business, Annex Studio"
poll 20 menu_open || fail "the business menu did not open again"
xdotool key Down Down Return
find_control --timeout 40 "push button" "Business, Harbor & Pine Coffee"
find_control --timeout 30 "push button" "~^Ledger, "
shot harbor
echo "e2e $scenario: Home showed its sections, the money detail, and switched businesses both ways"
