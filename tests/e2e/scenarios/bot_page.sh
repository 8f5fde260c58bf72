#!/usr/bin/env bash
# A bot's own page, from the Bots place: Ledger's row opens its page, its "What I help with" row opens
# the purpose page, a new purpose is typed there and saved. The page then shows the bot's answer under
# its name and the new purpose, and the stand-in holds it. Rows and buttons are pressed by their
# names. Screenshots: the page, the purpose page, the saved page.
. "$(dirname "$0")/../harness.sh" "$@"

# The page's header line is a debug line of the bots' category.
export QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.bots.debug=true"
start_standin
start_app app.log -QLPlace agents
sign_in
main_window

header() { grep -o "bot page header in finance: .*" "$log" | tail -n 1; }
served() { grep -q "^$1 $2 200" "$artifacts/standin.log"; }

press --timeout 60 "push button" "Ledger"
loaded() { served GET /api/world/bots/finance && header | grep -q 'purpose "Books, invoices and payments"'; }
poll 30 loaded || fail "Ledger's page did not load its record: $(header)"
shot ledger_page

# The row stands in the right column of the book, or below the fold in one column; pressed by its
# name either way.
press --timeout 30 "push button" "What I help with"
# The field holds the keyboard when the page shows; the old purpose is replaced by the new.
wait_state --timeout 30 text "*" focused,multi-line
find_control "push button" "Save"
purpose="Books, invoices, payments and the bank feed"
xdotool key ctrl+a
xdotool type --delay 15 "$purpose"
shot purpose_page
press "push button" "Save"

poll 30 served PATCH /api/world/bots/finance || fail "the new purpose did not reach the service"
said() { header | grep -q "purpose \"$purpose\", said \"Got it. That is what I will help with.\""; }
poll 30 said || fail "the page did not show the new purpose and the bot's answer: $(header)"
held() { admin "/standin/bots/finance" | grep -q "\"purpose\":\"$purpose\""; }
poll 10 held || { admin "/standin/bots/finance" >&2; fail "the stand-in does not hold the new purpose"; }
shot purpose_saved
echo "e2e $scenario: Ledger's purpose saved from its page: $(header)"
