#!/usr/bin/env bash
# Answers given inside chat replies: asked to book a meeting, the stand-in answers with a card that
# asks for a time; a time is picked in its date field and the card's "Book it" button pressed. The
# stand-in's admin view holds the card's answer and the card settles into its "You set …" line. Then
# the newsletter question of the main chat's history is answered from its choice row, and the admin
# view of approvals holds that answer. Controls are pressed where the chat screen's log says they are.
# Screenshots: the card before and after, and the answered question.
. "$(dirname "$0")/../harness.sh" "$@"

# The chat screen's debug lines say where its controls sit on the display.
chat_screen_client

# The centre of a control of a reply, from the newest line that names it: "X Y", or nothing.
control_at() {
  local reply=$1 label=$2
  since "$3" | grep "row controls in chat: $reply " | tail -n 1 |
    grep -o "\"$label\" at [0-9-]* [0-9-]*" | awk '{print $(NF-1), $NF}'
}
press() { xdotool mousemove "$1" "$2" click 1; }

wait_for "composer field at " 20 "$log" || fail "the composer did not say where its field is"
wait_for "chat timeline at " 20 "$log" || fail "the chat list did not say where it is"
read -r fx fy < <(grep -o "composer field at [0-9-]* [0-9-]*" "$log" | tail -n 1 | awk '{print $4, $5}')
press "$fx" "$fy"

# --- The meeting card
before=$(mark)
xdotool type --delay 10 "Can you book a meeting with Northwind's account manager?"
xdotool key Return
working() { since "$before" | grep -q "reply row shown: .* working"; }
poll 20 working || fail "no working reply row showed"
reply=$(since "$before" | grep -o "reply row shown: [^ ]* working" | tail -n 1 | awk '{print $4}')
card_shown() { [ -n "$(control_at "$reply" "Book it" "$before")" ] && [ -n "$(control_at "$reply" "date picker" "$before")" ]; }
poll 60 card_shown || fail "the reply did not show its card with a date field and \"Book it\""
shot meeting_card

# A time: the field takes the keyboard where it is clicked, and Up moves the part under the caret on.
read -r dx dy < <(control_at "$reply" "date picker" "$before")
press "$dx" "$dy"
xdotool key Up
read -r bx by < <(control_at "$reply" "Book it" "$before")
press "$bx" "$by"
answers() { admin "/standin/card-answers"; }
answered() { answers | grep -q '"datetime.set"\|datetime\.set'; }
poll 30 answered || { answers >&2; fail "the card's answer did not reach the service"; }
settled() { since "$before" | grep -q "card settled in chat: $reply You set "; }
poll 30 settled || fail "the card did not settle into its \"You set\" line"
shot meeting_settled
card_line=$(since "$before" | grep -o "card settled in chat: $reply .*" | tail -n 1)

# --- The newsletter question, further up the main chat: scrolled into view a notch at a time.
read -r tx ty tw th < <(grep -o "chat timeline at [0-9-]* [0-9-]* [0-9]* [0-9]*" "$log" | tail -n 1 | awk '{print $4, $5, $6, $7}')
question=$(grep -o "row controls in chat: [^ ]* \"Spring is in the cup\"" "$log" | tail -n 1 | awk '{print $5}')
[ -n "$question" ] || fail "the newsletter question's choice row was never drawn"
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2))
in_view() {
  local at
  at=$(control_at "$question" "Spring is in the cup" 0)
  [ -n "$at" ] || return 1
  local y=${at#* }
  [ "$y" -gt $((ty + 20)) ] && [ "$y" -lt $((ty + th - 20)) ]
}
scroll_to_question() {
  in_view && return 0
  xdotool click 4
  return 1
}
poll 30 scroll_to_question || fail "the newsletter question did not scroll into view"
# Pressed once the list rests: the control's place reads the same twice in a row.
last_at=""
at_rest() {
  local now
  now=$(control_at "$question" "Spring is in the cup" 0)
  [ "$now" = "$last_at" ] && return 0
  last_at=$now
  return 1
}
poll 10 at_rest || fail "the list did not come to rest"
read -r sx sy <<<"$last_at"
press "$sx" "$sy"
decisions() { admin "/standin/approvals"; }
question_answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 question_answered || { decisions >&2; fail "the newsletter question was not answered from its choice row"; }
shot newsletter_answered
echo "e2e $scenario: $card_line; the newsletter question ($question) answered from its choice row"
