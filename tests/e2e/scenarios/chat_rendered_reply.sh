#!/usr/bin/env bash
# A rendered reply on the chat screen: a question about prices in the main chat gets the stand-in's
# answer with a heading and a table, drawn as Markdown with its work summary ("Worked for" or "Used")
# under it. While that reply still runs, scrolling the list up far from the bottom brings the jump
# pill. The quick-ask panel then shows its answer rendered the same way. Screenshots: the pill while
# the reply streams, the settled reply with its table, and the quick-ask panel.
. "$(dirname "$0")/../harness.sh" "$@"

# Whether the jump pill shows is a debug line of the chat screen.
export QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.chatscreen.debug=true"
signed_in_client
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window

# The main chat has its history above, so the list can be scrolled far from its newest row. The
# composer's field takes the words.
before=$(mark)
question="Can Scout compare green coffee prices per kilo again?"
type_into text "~^Message " "$question"
xdotool key Return
working() { since "$before" | grep -q "reply row shown: .* working"; }
poll 20 working || fail "no working reply row showed"
reply=$(since "$before" | grep -o "reply row shown: [^ ]* working" | tail -n 1 | awk '{print $4}')

# Scrolled up by the wheel over the middle of the chat's list, a notch at a time, until the pill
# shows. The list holds a long chat: walking it for its place can take a while on a loaded machine.
point --timeout 60 list "Conversation"
pill_shown() { since "$before" | grep -q "jump pill shown"; }
scroll_up_until_pill() {
  pill_shown && return 0
  xdotool click 4
  return 1
}
poll 15 scroll_up_until_pill || fail "scrolling up while the reply ran did not show the jump pill"
still_running() { ! since "$before" | grep -q "reply row shown: $reply done"; }
still_running || echo "e2e $scenario: note: the reply ended while the list was scrolled"
import -window root "$artifacts/jump_pill.png" 2>/dev/null || fail "no screenshot jump_pill"

# Back down to the newest row (the pill goes), then the settled reply with its table and summary.
pill_gone() { since "$before" | grep "jump pill" | tail -n 1 | grep -q hidden; }
scroll_down_until_bottom() {
  pill_gone && return 0
  xdotool click 5
  return 1
}
rendered() { since "$before" | grep -Eq "reply rendered in chat: [^ ]* blocks [a-z,]*table[a-z,]*; (Worked for|Used) "; }
poll 60 rendered || fail "the prices reply was not rendered with its table and work summary"
poll 20 scroll_down_until_bottom || fail "scrolling down did not bring the list back to its newest row"
shot prices_reply
line=$(since "$before" | grep -E "reply rendered in chat: .*table" | tail -n 1)

# The quick-ask panel: its answer row renders the same way.
before=$(mark)
"$app" --quick-ask >>"$artifacts/app-handoff.log" 2>&1 || fail "the --quick-ask start did not reach the running application"
panel=$(find_window '^Quick ask$' 20) || true
[ -n "$panel" ] || fail "the quick-ask panel did not show"
timeout 5 xdotool windowfocus --sync "$panel" 2>/dev/null || true
xdotool type --delay 10 "What do green coffee prices per kilo look like?"
xdotool key Return
quick_rendered() { since "$before" | grep -Eq "reply rendered in quick ask: [^ ]* blocks [a-z,]*table"; }
poll 60 quick_rendered || fail "the quick-ask panel did not render its answer with the table"
shot quickask_rendered
echo "e2e $scenario: $line; pill shown while reply $reply ran; quick ask rendered its answer"
