#!/usr/bin/env bash
# The settings place: the header says "You" until a name is chosen; "Your name" takes "Avery" with
# Return and the header shows it; "Main bot" makes Ledger the main bot; "Contact support" finds no mail
# app on this display and opens the sheet that copies the address and the details. Screenshots of each.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace settings
sign_in
main_window
find_control --timeout 30 "push button" "Your name"
find_control "push button" "Contact support"
shot settings

press "push button" "Your name"
find_control --timeout 20 "text" "Your name"
type_into "text" "Your name" "Avery"
keys "text" "Your name" Return
named() { [ "$(grep -c '^PUT /api/world/account/name 200' "$artifacts/standin.log")" -ge 1 ]; }
poll 30 named || fail "Return did not send the name"
shot your_name
keys "text" "Your name" Escape
find_control --timeout 20 "*" "Avery"
shot header_named

press "push button" "Main bot"
find_control --timeout 20 "check box" "Ledger"
press "check box" "Ledger"
wait_state --timeout 20 "check box" "Ledger" "checked"
shot main_bot
keys "check box" "Ledger" Escape
find_control --timeout 20 "push button" "Contact support"

press "push button" "Contact support"
find_control --timeout 20 "dialog" "Write to us"
press "push button" "Copy address and details"
find_control --timeout 20 "push button" "Copied"
shot support_fallback
echo "e2e $scenario: named the user, picked Ledger and opened the support sheet"
