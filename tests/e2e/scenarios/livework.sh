#!/usr/bin/env bash
# Live work under a reply: "tidy" asks for a job the stand-in plays itself; its card shows the orb and
# what the bot does now, then the summary of the steps once the job is done. The card's row (reached
# with Tab, as a row widget of the chat's list) opens the step list, and the edited file's step opens
# on its page with the coloured diff; Escape closes the sheet. A second run is stopped from its card's
# menu while it still thinks and reads "Stopped". Screenshots of the working card, the finished card,
# the step list, the diff step and the stopped run.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
signed_in_client
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
main_window

jobs() { admin "/standin/jobs"; }
reads() { grep -c "^GET /api/world/home-jobs/job-[0-9]* 200" "$artifacts/standin.log" || true; }

xdotool key ctrl+n
wait_state --timeout 20 text "~^Message " focused
xdotool type --delay 15 "Please tidy the menu files"
xdotool key Return

# While the job works the card reads it again and again, and says what the bot does.
followed() { [ "$(reads)" -ge 2 ]; }
poll 40 followed || fail "the card did not follow its job"
shot card_working

# The admin view lists a job's fields in name order: "machine" comes just before "state".
done_job() { jobs | grep -q '"machine":"standin-played","state":"done"'; }
poll 90 done_job || fail "the stand-in's job did not end done"

# Done: the row's name is the summary of the steps; Return on it opens the step list.
tab_to --timeout 90 "push button" "~^Used .* tools?, read .* files"
shot card_done
xdotool key Return
find_control --timeout 20 "list" "Steps"
shot step_list
# The fifth shown step is the edit.
wait_state --timeout 20 list "Steps" focused
xdotool key Home Down Down Down Down Return
find_control --timeout 20 "push button" "Back"
find_control --timeout 20 "text" "Change"
shot diff_step
xdotool key Escape
wait_gone --timeout 20 "list" "Steps"

# A second run, stopped from its card's menu while it still thinks.
main_window
focus text "~^Message "
before=$(reads)
xdotool type --delay 15 "Tidy them once more"
xdotool key Return
again() { [ "$(reads)" -gt "$before" ]; }
poll 40 again || fail "the second card did not follow its job"
tab_to --timeout 40 "push button" "Planning the tidy-up"
# The next stop after the row is its own menu (its tasks button shows only for sub-tasks).
tab_to --timeout 10 "push button" "More for this run"
xdotool key space
tab_to --timeout 20 "*" "Stop this run" Down
xdotool key Return
stopped() { jobs | grep -q '"machine":"standin-played","state":"canceled"'; }
poll 20 stopped || fail "the stop did not reach the stand-in"

# The reply reads its end and the card's state.
find_control --timeout 40 "list item" "~Stopped before it finished.*Stopped$"
shot stopped
echo "e2e $scenario: followed a played job to its summary, opened its diff step, stopped a second run"
