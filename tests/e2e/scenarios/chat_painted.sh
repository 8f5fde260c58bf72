#!/usr/bin/env bash
# What the chat draws, not only what it lists: a turn sent in the main chat and one sent in a bot's
# own conversation (Ledger) each come as rows the accessibility bus lists, and the window's picture of
# the place those rows take must show them painted (text and bubbles), not the bare background. A list
# whose rows exist but are never drawn fails here, however long it is given. Screenshots: each
# conversation after its turn, and the crops of the rows checked. The main chat's turns must also still
# be there, painted, after another chat was opened in between.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin --pace 0.1
start_app app.log -QLPlace chat
sign_in
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window
find_control --timeout 30 "text" "Message Juno"

# How many colours the picture of a row's place holds. A painted row (antialiased words, a bubble on
# the page) has dozens; the bare background has one or two.
colours_at() {
  local box=$1 name=$2
  import -window root -crop "$box" +repage "$artifacts/$name.png" 2>/dev/null || fail "no picture of $name"
  convert "$artifacts/$name.png" -format %k info: 2>/dev/null || echo 0
}
# The row ("list item" named by PATTERN) shows and is painted on the screen, within SECONDS.
row_painted() {
  local pattern=$1 name=$2 seconds=$3 box colours=0
  find_control --timeout 30 "list item" "$pattern"
  painted_now() {
    box=$(atspi box "list item" "$pattern" 2>/dev/null) || return 1
    settled
    colours=$(colours_at "$box" "$name")
    [ "$colours" -ge 12 ]
  }
  poll "$seconds" painted_now ||
    fail "the row \"$pattern\" is listed (at $box) but its place on the screen is not painted ($colours colours, $name.png)"
  echo "e2e $scenario: $name painted ($colours colours at $box)"
}
turn_done() {
  admin "/standin/turns" | grep -q "\"message\":\"$1\",\"reply\":{[^}]*\"state\":\"done\""
}

# 1. The main chat: a turn sent with Return; once the stand-in has answered, the question's row and
# the reply's row are painted where they lie.
question="What is on for today?"
type_into text "Message Juno" "$question"
xdotool key Return
poll 60 turn_done "$question" || { admin "/standin/turns" >&2; fail "the main chat's turn was not answered"; }
poll 20 grep -q "reply row shown: .* done" "$log" || fail "the main chat's reply row did not show the finished answer"
shot main_chat
row_painted "~$question" main_question 20

# A second turn in the same chat: the rows that come after the first are painted too.
again="And what about tomorrow?"
before=$(mark)
type_into text "Message Juno" "$again"
xdotool key Return
poll 60 turn_done "$again" || { admin "/standin/turns" >&2; fail "the second turn was not answered"; }
poll 20 eval 'since "$before" | grep -q "reply row shown: .* done"' || fail "the second reply row did not show the finished answer"
shot main_chat_again
row_painted "~$again" main_again 20

# Another chat, then the main chat again: the two turns are still there, and painted.
click --in "list:Sidebar" "list item" "Supplier invoices"
main_window
wait_gone --timeout 30 "list item" "~$again"
click --in "list:Sidebar" "list item" "Earlier"
main_window
find_control --timeout 30 "list item" "~$question"
row_painted "~$again" main_back 20

# 2. A bot's own conversation: Ledger, from the sidebar.
click --in "list:Sidebar" "list item" "Ledger"
main_window
find_control --timeout 30 "text" "Message Ledger"
find_control --timeout 30 "*" "~How do the books look for this month"
ask="Which invoices are still open?"
type_into text "Message Ledger" "$ask"
xdotool key Return
poll 60 turn_done "$ask" || { admin "/standin/turns" >&2; fail "Ledger's turn was not answered"; }
shot bot_conversation
row_painted "~$ask" bot_question 20
echo "e2e $scenario: the main chat's two turns (also after another chat) and Ledger's turn were painted where the bus lists them"
