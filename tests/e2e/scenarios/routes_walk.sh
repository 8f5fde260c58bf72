#!/usr/bin/env bash
# Pages one area opens in another, walked as a person would from the chat: the main chat's header
# opens its chat settings; a bot's chat header opens the bot's page, whose "I run on" opens a maker's
# page with its ways to connect, one of which opens the add-your-AI sheet; the header's menu
# ("Settings for this bot") opens the chat settings, whose "Logs" opens the bot's detail view; a
# reply's menu opens "What I knew"; the Computer place's desktop row opens the remote desktop; Mind's
# Skills door opens the tool belt. Every step by
# accessible name or by keyboard, with a screenshot of each page.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace chat
sign_in
main_window
find_control --timeout 30 "text" "~^Message "

# Escape closes what is presented over the window, one sheet or page at a time.
dismiss() {
  xdotool key Escape
  wait_gone "$@"
  main_window
}

# The main bot's header: the service's own main bot has no page of its own here, so its settings.
press "push button" "Juno"
find_control "push button" "All settings"
shot main_chat_settings
dismiss "push button" "All settings"

# A bot's chat: its header opens the bot's page.
press "list item" "Ledger"
find_control "text" "Message Ledger"
press "push button" "Ledger"
find_control "heading" "What I have learned"
shot bot_page
# The bot's model, then a maker it has no way to run yet: its connect rows open add-your-AI.
press "push button" "I run on"
find_control "heading" "Makers"
press "push button" "Gemini"
find_control "*" "Connect one way to run these."
shot maker_page
press "push button" "Add a Google AI key"
find_control "dialog" "Connect an AI"
shot add_your_ai
dismiss "dialog" "Connect an AI"
# Back out of the maker's page, then out of the catalog by Escape to the bot's page; opened again, the
# catalog leaves by the back control of the bot page's own stack (named for the page under it). Then
# off the bot's page.
press "push button" "Back"
find_control "heading" "Makers"
keys --in "dialog:Ledger" "push button" "Auto" Escape
wait_gone "heading" "Makers"
find_control "heading" "What I have learned"
press "push button" "I run on"
find_control "heading" "Makers"
click --in "dialog:Ledger" "push button" "Ledger"
wait_gone "heading" "Makers"
find_control "heading" "What I have learned"
press "push button" "Done"
wait_gone "heading" "What I have learned"
main_window

# The header's menu (Shift+F10): "Settings for this bot", then its "Logs" opens the detail view.
keys "push button" "Ledger" shift+F10
tab_to "*" "Settings for this bot" Down
xdotool key Return
find_control "dialog" "Ledger"
find_control "push button" "Everything about this bot"
shot bot_chat_settings
press "push button" "Logs"
find_control "page tab" "Approval history"
wait_state "page tab" "Logs" selected
shot bot_detail
# Escape goes back to the settings, whose "Done" closes them.
xdotool key Escape
find_control "push button" "Everything about this bot"
press "push button" "Done"
wait_gone "dialog" "Ledger"
main_window

# A reply's menu: "What I knew".
# The conversation is one list, the Tab stop before the composer: its rows take the keyboard as the
# list moves through them.
focus "text" "Message Ledger"
tab_to "list" "Conversation" shift+Tab
tab_to "*" "~^Ledger, Clean so far" Up
xdotool key shift+F10
tab_to "*" "What I knew" Down
xdotool key Return
find_control "dialog" "What I knew"
shot what_i_knew
dismiss "dialog" "What I knew"

# The Computer place: its desktop row opens the remote desktop.
press "list item" "Computer"
find_control "heading" "Connect a computer"
press "push button" "Office PC"
find_control "dialog" "Team desktop"
shot desk_session
press "push button" "Close"
wait_gone "dialog" "Team desktop"
main_window

# The Computer place's tools: the tool belt, whose read records that the service offers the bots'
# tools.
press "list item" "Computer"
press "push button" "Tools your bots can use"
find_control --timeout 20 "push button" "Website audit"
shot computer_tools

# Mind: its doors, the skills among them now that the service is known to offer the bots' tools; that
# door opens the tool belt.
press "list item" "Mind"
find_control "push button" "Business and rules"
find_control --timeout 10 "push button" "Skills"
shot mind_doors
press "push button" "Skills"
find_control --timeout 20 "push button" "Website audit"
shot mind_skills
echo "e2e $scenario: every page of the walk opened"
