#!/usr/bin/env bash
# A chat turn on the chat screen: a new chat shows the empty hero; words typed into the composer and
# sent with Return go out as a turn, the stand-in streams its answer to the end and the reply row
# shows it; a turn the stand-in's script fails ends as a failed reply row. Screenshots: the empty
# chat, a streaming answer, and the failed turn.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin --pace 0.25
signed_in_client
log="$artifacts/app.log"
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"

main_window

# A new chat (File > New Chat) is empty: the hero shows and the composer's field takes the keyboard.
xdotool key ctrl+n
wait_for "chat shows the empty hero" 20 "$log" || fail "the new chat did not show the empty hero"
wait_state text "~^Message " focused
shot empty_chat

replies_shown() { grep -c "reply row shown: .* $1\$" "$log" || true; }
question="What is on for today?"
xdotool type --delay 15 "$question"
xdotool key Return
poll 20 grep -q "reply row shown: .* working" "$log" || fail "no working reply row showed"
# Taken once the stand-in has written the answer's first words, and at once: a streaming answer never
# rests for the settled screenshot.
words_written() { admin "/standin/turns" | grep -q "\"message\":\"$question\",\"reply\":{[^}]*\"length\":[1-9]"; }
poll 20 words_written || { admin "/standin/turns" >&2; fail "the stand-in wrote no words of the answer"; }
import -window root "$artifacts/streaming_answer.png" 2>/dev/null || fail "no screenshot streaming_answer"

turn_streamed() {
  admin "/standin/turns" |
    grep -q "\"message\":\"$question\",\"reply\":{[^}]*\"state\":\"done\",\"streamsFinished\":[1-9]"
}
poll 60 turn_streamed || { admin "/standin/turns" >&2; fail "the turn was not answered and streamed to its end"; }
poll 20 grep -q "reply row shown: .* done" "$log" || fail "the reply row did not show the finished answer"

failing="Try the payout report, it may fail"
xdotool type --delay 15 "$failing"
xdotool key Return
turn_failed() { admin "/standin/turns" | grep -q "\"message\":\"$failing\",\"reply\":{[^}]*\"state\":\"failed\""; }
poll 60 turn_failed || { admin "/standin/turns" >&2; fail "the stand-in did not fail the turn"; }
poll 20 grep -q "reply row shown: .* failed" "$log" || fail "the failed reply row did not show"
shot failed_turn
echo "e2e $scenario: sent \"$question\" (streamed, done) and \"$failing\" (failed); screenshots in $artifacts"
