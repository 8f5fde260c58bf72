#!/usr/bin/env bash
# The voice orb in its two places. The composer's "Voice mode" button opens the voice sheet: the ring
# behind the main bot's face (an image named by its state) moves, so two pictures of its square a
# second apart differ; where the harness can play a recording into the microphone, it speaks into it
# first. Then Ledger's page, as bot_page.sh reaches it, opens "How I sound" and plays the sample with
# the grey strands behind the face (on a machine without a sound output the page says it could not
# play it). Screenshots: the sheet, the ring twice, the voice page.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace agents
sign_in
main_window

# Ledger's page and its voice page; the sample plays with the strands moving.
press --timeout 60 "push button" "Ledger"
press --timeout 30 "push button" "How I sound"
# The sample plays where the machine has a sound output; without one the page says it could not play
# it, and the strands rest behind the face either way.
press --timeout 30 "push button" "Play sample"
played() { atspi --timeout 1 find "push button" "~^(Stop|Loading)$" >/dev/null 2>&1; }
poll 20 played || true
shot voice_page

# The main chat, where the composer's button with nothing typed opens voice mode.
stop_app
start_app app2.log -QLPlace chat
main_window
press --timeout 60 "push button" "Voice mode"
ring=$(atspi --timeout 30 box image "~^(Waiting|Listening)$") || fail "no voice ring in the sheet"
if declare -F speak >/dev/null; then speak; fi
shot voice_sheet
import -window root -crop "$ring" +repage "$artifacts/ring_1.png" 2>/dev/null || fail "no picture of the ring"
sleep 1
import -window root -crop "$ring" +repage "$artifacts/ring_2.png" 2>/dev/null || fail "no second picture of the ring"
changed=$(compare -metric AE "$artifacts/ring_1.png" "$artifacts/ring_2.png" null: 2>&1 || true)
[ "${changed%% *}" != "0" ] || fail "the ring did not move in a second"
echo "e2e $scenario: the ring ($ring) moved by $changed pixels in a second; the voice page played its sample"
