#!/usr/bin/env bash
# The Automations place: the stand-in's repeat jobs and routines on a schedule; a repeat job's page with
# its steps and run history, Run now, and a past run's page; then "New Automation": a daily job at
# 9 AM created from the form, which the stand-in keeps with its UTC cron. Screenshots of the list, the
# job, the run, the form and the list with the new job.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace automations
sign_in

count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
listed() { [ "$(count GET /api/world/saved-jobs)" -ge 1 ] && [ "$(count GET /api/world/schedules)" -ge 1 ]; }
poll 30 listed || fail "the Automations place did not ask for the repeat jobs and the routines"
main_window
find_control --timeout 30 "push button" "~^Morning inbox check"
find_control --timeout 20 "push button" "~^Weekly sales report, Paused"
find_control --timeout 20 "push button" "Routine choices"
shot list

press "push button" "~^Morning inbox check"
find_control --timeout 20 "push button" "Run now"
find_control --timeout 20 "*" "~^2\\. Pick what matters, Judgment step"
shot job
press "push button" "Run now"
ran() { grep -q "^POST /api/world/saved-jobs/sj-inbox 200" "$artifacts/standin.log"; }
poll 30 ran || fail "Run now did not reach the service"
# The answered job shows its new manual run first.
find_control --timeout 20 "push button" "~^Passed, Run now, "
press "push button" "~^Failed, On schedule, "
find_control --timeout 20 "*" "~^Result: Failed"
find_control --timeout 20 "*" "The model could not be reached."
shot run

# Back to the list through the page bar's back buttons (each named by the page below), then a new
# automation: a name, a daily trigger at 9 AM picked from the trigger menu, instructions, Create.
press "push button" "Repeat job"
find_control --timeout 20 "push button" "Run now"
press "push button" "Automations"
press "push button" "New Automation"
type_into --timeout 20 text "Automation name" "Morning summary"
press "push button" "Add trigger"
# The menu's items read their label, then the sentence the trigger would make.
find_control --timeout 20 "menu item" "~^Once"
shot trigger_menu
press "menu item" "~^Daily"
find_control --timeout 20 "*" "When"
find_control --timeout 20 "push button" "Change trigger"
type_into --timeout 20 text "Instructions" "Sum up what happened overnight."
shot form
press "push button" "Create"
made() { grep -q "^POST /api/world/saved-jobs 200" "$artifacts/standin.log"; }
poll 30 made || fail "Create did not reach the service"
find_control --timeout 30 "push button" "~^Morning summary"
cron=$(admin /standin/saved-jobs | "$debian_python" -c 'import json,sys; d=json.load(sys.stdin); print(d["made"][0]["cron"])')
[ -n "$cron" ] || fail "the stand-in kept no cron for the new job"
shot created
echo "e2e $scenario: listed repeat jobs and routines, ran a job, opened a run, created a daily job (UTC cron $cron)"
