#!/usr/bin/env bash
# The screens' own settings and their tips. The Leads place shows the "Enrich a lead" tip; its gear
# opens "Lead settings", without its "Enrich a company" until a company has been enriched. The Computer
# place's gear opens "Computer settings" with the workspace's computers; the live screen shows "Watch
# it work" next to "Take control". The chat shows the microphone's tip, which Escape puts away.
# Screenshots of each.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace leads
sign_in
main_window
find_control --timeout 30 "push button" "Enrich a company"
find_control --timeout 20 "*" "Enrich a lead"
shot leads_tip

press "push button" "Settings for this screen"
find_control --timeout 20 --in "dialog:Lead settings" "push button" "Where leads come from"
# The sheet links to the enrichment form only once the service is known to offer enrichment: no
# company has been enriched yet, so the link is not there.
wait_gone --timeout 20 --in "dialog:Lead settings" "push button" "Enrich a company"
shot lead_settings
press --in "dialog:Lead settings" "push button" "Done"
wait_gone --timeout 20 "dialog" "Lead settings"

# The Computer place (Ctrl+8): its gear, the computers in the sheet.
keys "push button" "Enrich a company" ctrl+8
find_control --timeout 30 "push button" "Watch the live screen"
press "push button" "Settings for this screen"
find_control --timeout 20 --in "dialog:Computer settings" "push button" "Integrations"
find_control --timeout 30 --in "dialog:Computer settings" "push button" "~^Studio, "
shot computer_settings
press --in "dialog:Computer settings" "push button" "Done"
wait_gone --timeout 20 "dialog" "Computer settings"

press "push button" "Watch the live screen"
find_control --timeout 30 "push button" "Take control"
find_control --timeout 20 "*" "Watch it work"
shot live_screen_tip
press "push button" "Close tip"
wait_gone --timeout 20 "*" "Watch it work"
keys "push button" "Take control" Escape
wait_gone --timeout 20 "push button" "Take control"

# The chat (Ctrl+1): the microphone's tip, put away by Escape on the microphone.
keys "push button" "Watch the live screen" ctrl+1
find_control --timeout 30 "*" "Talk instead of typing"
shot composer_tip
keys "push button" "Talk" Escape
wait_gone --timeout 20 "*" "Talk instead of typing"
echo "e2e $scenario: the screens' settings sheets, their rows and the tips of leads, live screen and chat"
