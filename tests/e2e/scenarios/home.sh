#!/usr/bin/env bash
# Home: the greeting, the figures and "See all" over what needs the owner; "Collected" opens the money
# detail with the invoices; the business menu switches to "Annex Studio", whose Home shows only its own
# bots, and back. Screenshots of Home, the money detail and each business.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace home
sign_in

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
press "push button" "Home"
find_control --timeout 20 "push button" "~^See all [0-9]+$"

# The switch: the menu names the business; Annex's Home shows its two bots and none of the roaster's.
press "push button" "Business, Harbor & Pine Coffee"
press --timeout 20 "menu item" "Annex Studio"
find_control --timeout 40 "push button" "Business, Annex Studio"
find_control --timeout 30 "push button" "~^Pen, "
wait_gone --timeout 20 "push button" "~^Ledger, "
shot annex

press "push button" "Business, Annex Studio"
press --timeout 20 "menu item" "Harbor & Pine Coffee"
find_control --timeout 40 "push button" "Business, Harbor & Pine Coffee"
find_control --timeout 30 "push button" "~^Ledger, "
shot harbor
echo "e2e $scenario: Home showed its sections, the money detail, and switched businesses both ways"
