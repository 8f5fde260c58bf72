#!/usr/bin/env bash
# Answers given inside chat replies: asked to book a meeting, the stand-in answers with a card that
# asks for a time; a time is picked in its date field and the card's "Book it" button pressed. The
# stand-in's admin view holds the card's answer and the card settles into its "You set …" line. Then
# the newsletter question of the main chat's history is answered from its choice row, and the admin
# view of approvals holds that answer. The controls inside the chat's rows are reached with Tab, as
# from the keyboard. Screenshots: the card before and after, and the answered question.
. "$(dirname "$0")/../harness.sh" "$@"

signed_in_client
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window

# --- The meeting card
before=$(mark)
type_into text "~^Message " "Can you book a meeting with Northwind's account manager?"
xdotool key Return
working() { since "$before" | grep -q "reply row shown: .* working"; }
poll 20 working || fail "no working reply row showed"
reply=$(since "$before" | grep -o "reply row shown: [^ ]* working" | tail -n 1 | awk '{print $4}')

# A time: Tab brings the keyboard to the card's date field (on its first part), and Up moves that
# part on. Tab goes on to "Book it", and Space presses it.
tab_to --timeout 90 "spin button" "*"
shot meeting_card
xdotool key Up
tab_to --timeout 30 "push button" "Book it"
xdotool key space
answers() { admin "/standin/card-answers"; }
answered() { answers | grep -q '"datetime.set"\|datetime\.set'; }
poll 30 answered || { answers >&2; fail "the card's answer did not reach the service"; }
settled() { since "$before" | grep -q "card settled in chat: $reply You set "; }
poll 30 settled || fail "the card did not settle into its \"You set\" line"
shot meeting_settled
card_line=$(since "$before" | grep -o "card settled in chat: $reply .*" | tail -n 1)

# --- The newsletter question, further up the main chat: its first choice, reached with Tab and
# pressed with Return.
tab_to --timeout 90 "push button" "Spring is in the cup"
xdotool key Return
decisions() { admin "/standin/approvals"; }
question_answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 question_answered || { decisions >&2; fail "the newsletter question was not answered from its choice row"; }
shot newsletter_answered
echo "e2e $scenario: $card_line; the newsletter question answered from its choice row"
