#!/usr/bin/env bash
# Dictation into the chat composer: "Talk" opens the microphone (a private sound server's pipe), the
# recogniser's own recording "go forward ten meters" is spoken into it, the composer shows the
# waveform while it listens and then holds the words; "Done" stops listening and Return sends them as
# the chat's turn. Screenshots: listening with the waveform, and the composer holding the words.
. "$(dirname "$0")/../harness.sh" "$@"

[ -r /usr/share/pocketsphinx/test/data/goforward.raw ] || fail "the recording is missing: install pocketsphinx-testdata"
[ -d /usr/share/pocketsphinx/model/en-us ] || fail "the speech model is missing: install pocketsphinx-en-us"

start_sound_server
start_standin
signed_in_client
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window

xdotool key ctrl+n
wait_state --timeout 20 text "~^Message " focused
press "push button" "Talk"
wait_for "dictation listening with a recogniser" 20 "$log" || fail "dictation did not start listening with the recogniser"
find_control --timeout 20 "push button" "Done"
find_control --timeout 20 "*" "Listening"

recording="$work/goforward.wav"
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$recording"
say "$recording" &
speaking=$!
# The waveform moves while the words come; taken at once, as a moving meter never rests.
wait_for "dictation hears words" 30 "$log" || fail "no words were heard"
import -window root "$artifacts/listening.png" 2>/dev/null || fail "no screenshot listening"
wait "$speaking" || fail "the recording could not be spoken into the microphone"
wait_for "dictation heard a sentence: 4 words" 30 "$log" || fail "the recording was not heard as four words"
press "push button" "Done"
wait_state --timeout 20 text "~^Message " focused
shot words_in_composer

xdotool key Return
sent() { admin "/standin/turns" | grep -q '"message":"go forward ten meters"'; }
poll 30 sent || { admin "/standin/turns" >&2; fail "the dictated words were not sent as the turn"; }
echo "e2e $scenario: dictated \"go forward ten meters\" into the composer and sent it"
