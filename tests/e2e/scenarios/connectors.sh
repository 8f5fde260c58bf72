#!/usr/bin/env bash
# The Connectors place: the demo's connectors as best picks, Gmail's sheet and its "Connect", which
# opens the provider's sign-in page in the (stand-in) browser; the page sends the browser back to the
# client, the list is loaded again and Gmail's tile says "Connected". Then "See all", a search, and the
# sharing page with the demo's shares. Last, from the settings page: Account, "Delete account", a copy
# of the data, the workspace's name typed, and the sign-in screen names the day of the deletion.
# Screenshots of each.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace connectors
sign_in

count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
listed() { [ "$(count GET /api/world/connectors)" -ge 1 ]; }
poll 30 listed || fail "the Connectors place did not ask for the connectors"
main_window
find_control --timeout 30 "push button" "Gmail, Needs sign-in"
find_control "push button" "QuickBooks, Sign in again"
shot connectors

press "push button" "Gmail, Needs sign-in"
find_control --timeout 20 "dialog" "Gmail"
shot gmail_sheet
press "push button" "Connect"
ticketed() { [ "$(count POST /api/world/connectors/gmail/oauth/ticket)" -ge 1 ]; }
poll 30 ticketed || fail "Connect did not ask for a sign-in ticket"
signed() { [ "$(grep -c "^GET /standin/connectors/signin" "$artifacts/standin.log")" -ge 1 ]; }
poll 30 signed || fail "the browser did not open the sign-in page"
find_control --timeout 30 "*" "Connected"
shot gmail_connected
xdotool key Escape
wait_gone "dialog" "Gmail"
main_window
find_control --timeout 20 "push button" "Gmail, Connected"

press "push button" "~^See all [0-9]+ tools$"
find_control --timeout 20 "heading" "Payments"
type_into "text" "Search tools" "stripe"
find_control --timeout 20 "push button" "Stripe, Needs a key"
shot search

press "push button" "Share part of an account"
find_control --timeout 20 "heading" "You shared"
find_control "push button" "~^Google Calendar calendar .Deliveries., Waiting for your OK$"
shot sharing

press "push button" "Settings"
find_control --timeout 30 "push button" "Account"
press "push button" "Account"
find_control --timeout 30 "push button" "Delete account"
press "push button" "Delete account"
find_control --timeout 20 "push button" "Get a copy of my data first"
press "push button" "Get a copy of my data first"
find_control --timeout 30 "push button" "Save your copy"
shot delete_copy
press "push button" "Continue"
find_control --timeout 20 "text" "Workspace name"
type_into "text" "Workspace name" "Harbor & Pine Coffee"
press "push button" "Delete my account"
# With a copy saved, the flow says where it stays, and "Done" leaves for the sign-in screen.
find_control --timeout 30 "*" "~^Your account will be deleted on .+\\. (Your copy of your data stays in .+|Sign in before then to stop it)\\.$"
if atspi find --timeout 2 "push button" "Done" >/dev/null 2>&1; then
  press "push button" "Done"
fi
find_control --timeout 30 "*" "~^Your account will be deleted on .+\\. Sign in before then to stop it\\.$"
shot deletion_signin
echo "e2e $scenario: connected Gmail through the browser, opened sharing and deleted the account from settings"
