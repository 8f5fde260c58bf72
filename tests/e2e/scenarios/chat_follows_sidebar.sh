#!/usr/bin/env bash
# The chat follows the sidebar as a person clicks through it: a bot (Ledger), then one of the main
# bot's chats (Spring blend launch), then the main bot's row at the top. After each click the header
# names the bot that speaks, the composer asks for a message to that bot, and the conversation is the
# one opened; the composer's field is also compared, picture against picture, with how it looked when
# it last asked for that bot, so a field that kept painting the last bot's name fails.
# Screenshots of each step.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace chat
sign_in
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window
find_control --timeout 30 "text" "Message Juno"
find_control --timeout 30 "list item" "~Two things need you: a supplier payment"

# A screenshot NAME and, taken right after it (the screen has rested), a picture of the composer's field
# "$1" alone (its place from the accessibility bus) as NAME_field.
shot_with_field() {
  local box
  box=$(atspi box "text" "$1") || fail "no composer field \"$1\" on the screen"
  shot "$2"
  import -window root -crop "$box" +repage "$artifacts/$2_field.png" 2>/dev/null || fail "no picture of the composer ($2)"
}
# The same field painted the same as before (a blinking cursor aside: the field is not focused here).
same_picture() {
  [ "$(compare -metric AE "$artifacts/$1_field.png" "$artifacts/$2_field.png" null: 2>&1 || true)" = "0" ]
}
# Clicks a sidebar row; the keyboard is taken off the composer so its field shows the prompt alone.
open_row() {
  click --in "list:Sidebar" "list item" "$1"
  main_window
}
shot_with_field "Message Juno" main_chat

# 1. A bot: its own conversation.
open_row "Ledger"
find_control "push button" "Ledger"
find_control "text" "Message Ledger"
wait_gone "text" "Message Juno"
find_control "*" "~How do the books look for this month"
shot_with_field "Message Ledger" bot
same_picture main_chat bot && fail "the composer still looks as it did for Juno"

# 2. One of the main bot's chats: the main bot speaks again, in that chat. The chat was never open, so
# it is read first; it never counts as empty on the way (the log would say it shows the empty hero).
before=$(mark)
open_row "Spring blend launch"
find_control "push button" "Juno"
find_control "text" "Message Juno"
wait_gone "text" "Message Ledger"
find_control "*" "~Let's plan the launch email for the spring blend"
wait_gone "*" "~How do the books look for this month"
shot_with_field "Message Juno" spring_chat
same_picture main_chat spring_chat || fail "the composer does not show \"Message Juno\" as it did before (a stale prompt)"
since "$before" | grep -q "chat shows the empty hero" && fail "the chat said it shows the empty hero while the Spring blend chat shows"

# 3. The main bot's row: the chat place, where the chat that is open stays open and nothing changes.
before=$(mark)
open_row "Juno"
find_control "push button" "Juno"
find_control "text" "Message Juno"
find_control "*" "~Let's plan the launch email for the spring blend"
shot_with_field "Message Juno" main_bot_row
since "$before" | grep -q "chat shows the empty hero" && fail "the chat said it shows the empty hero after the main bot's row"
same_picture main_chat main_bot_row || fail "the composer does not show \"Message Juno\" after the main bot's row"
echo "e2e $scenario: bot, chat and main bot; header, composer and conversation followed each click"
