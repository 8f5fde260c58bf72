#!/usr/bin/env bash
# The Leads place: the demo's eight leads and "Enrich a company"; the form takes a website typed on the
# keyboard and "Enrich" looks it up; the result shows its facts, each with where it came from, and "How
# this was found" opens the list of sources. Screenshots of the leads, the form and the result.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace leads
sign_in

count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
listed() { [ "$(count GET /api/world/leads)" -ge 1 ]; }
poll 30 listed || fail "the Leads place did not ask for the leads"
main_window
find_control --timeout 30 "push button" "Enrich a company"
find_control --timeout 20 "list item" "~^Tidewater Bakery"
shot leads

press "push button" "Enrich a company"
type_into --timeout 20 text "Website, like bluepipeplumbing.com" "tidewater.test"
shot form
press "push button" "Enrich"
enriched() { [ "$(count POST /api/world/enrich)" -ge 1 ]; }
poll 40 enriched || fail "Enrich did not reach the service"
# Every fact names its source: the website's line opens the page it came from.
find_control --timeout 30 "push button" "From: What you entered"
find_control --timeout 20 "push button" "Google Maps listing, at most \$0.12"
press "*" "How this was found"
find_control --timeout 20 "*" "~^Checked .*nothing spent\\.$"
shot result
echo "e2e $scenario: enriched a company from the Leads place"
