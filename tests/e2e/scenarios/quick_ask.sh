#!/usr/bin/env bash
# Quick ask: a start with --quick-ask opens the running application's quick-ask panel; a question
# typed there goes out as a chat turn, the stand-in streams its scripted answer, and the panel grows
# to show it. The stand-in's admin view must list the turn as done, with an answer stream that
# carried it to its end.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin --pace 0.25
signed_in_client

question="Compare green coffee prices from our two suppliers"
"$app" --quick-ask >>"$artifacts/app-handoff.log" 2>&1 || fail "the --quick-ask start did not reach the running application"
panel=$(find_window '^Quick ask$' 20) || true
[ -n "$panel" ] || fail "the quick-ask panel did not show"
panel_height() { xdotool getwindowgeometry --shell "$panel" | sed -n 's/^HEIGHT=//p'; }
closed_height=$(panel_height)
timeout 5 xdotool windowfocus --sync "$panel" 2>/dev/null || true
xdotool type --delay 15 "$question"
xdotool key Return

# The stand-in got the turn, played its answer to the end and streamed it whole to the client.
turn_streamed() {
  admin "/standin/turns" |
    grep -q "\"message\":\"$question\",\"reply\":{[^}]*\"state\":\"done\",\"streamsFinished\":[1-9]"
}
poll 40 turn_streamed || { admin "/standin/turns" >&2; fail "the turn was not answered and streamed to its end"; }
grep -q "^POST /api/world/ask/thread 200" "$artifacts/standin.log" || fail "no turn was posted"
grep -q "^GET /api/world/ask/stream 200" "$artifacts/standin.log" || fail "no answer stream was served"
# The panel grows from its one field to the answer (taller than a working row with a spinner).
answer_shown() { [ "$(panel_height)" -ge $((closed_height + 150)) ]; }
poll 20 answer_shown || fail "the quick-ask panel did not show the answer (height $(panel_height), closed $closed_height)"
shot quickask
echo "e2e $scenario: sent \"$question\"; the answer streamed and shows (panel $closed_height -> $(panel_height) px); screenshot $artifacts/quickask.png"
