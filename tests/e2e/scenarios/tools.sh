#!/usr/bin/env bash
# The tool belt, a fix and the process audits. From the Computer place "Tools your bots can use" opens
# the tool belt; the website audit runs on an address typed on the keyboard and its findings show, and
# the run is kept among the past audits. On a task page the failed run's proposed fix asks first:
# "Approve fix" opens the new instructions and "Approve" in that sheet sends the decision. Processes
# (from the Automations place): an audit answered twice, then finished into
# a checklist. Screenshots of each.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace computer
sign_in

log="$artifacts/standin.log"
seen() { grep -c "^$1 $2 $3" "$log" || true; }
main_window
find_control --timeout 30 "push button" "Tools your bots can use"
press "push button" "Tools your bots can use"
listed() { [ "$(seen GET /api/world/tools 200)" -ge 1 ]; }
poll 30 listed || fail "the tool belt did not ask for the tools"
find_control --timeout 20 "push button" "Website audit"
shot tool_belt

press "push button" "Website audit"
type_into --timeout 20 text "Website" "example.com"
find_control --timeout 10 "push button" "Run"
shot tool_run_page
press "push button" "Run"
ran() { [ "$(seen POST /api/world/tools/website_audit 200)" -ge 1 ]; }
poll 30 ran || fail "Run did not reach the service"
find_control --timeout 20 "heading" "What to fix"
find_control --timeout 20 "*" "~^The page title is 9 characters"
shot tool_result
xdotool key Escape
stop_app

# A task whose run failed: its proposed fix, approved through the sheet.
start_app app2.log -QLPlace inbox
main_window
find_control --timeout 30 "list item" "~^Update the opening hours online"
# The to-do is a row of the Today list: Tab enters the list (its current row reports as focused),
# Down goes to the row, and Ctrl+Return opens the task's page.
on_row() { atspi wait-state --timeout 1 --in "list:Today" "list item" "$1" focused >/dev/null 2>&1; }
for _ in $(seq 80); do
  on_row "*" && break
  xdotool key Tab
done
on_row "*" || fail "Tab never reached the Today list"
for _ in $(seq 10); do
  on_row "~^Update the opening hours online" && break
  xdotool key Down
done
on_row "~^Update the opening hours online" || fail "Down never reached the failed task's row"
xdotool key ctrl+Return
fixes() { [ "$(seen GET /api/world/heal 200)" -ge 1 ]; }
poll 30 fixes || fail "the task page did not ask for the proposed fixes"
find_control --timeout 20 "push button" "Approve fix"
shot task_fix
press "push button" "Approve fix"
find_control --timeout 20 --in "dialog:Approve fix" "push button" "Approve"
shot fix_sheet
[ "$(seen POST /api/world/heal/fix-1 200)" -eq 0 ] || fail "the fix was sent before it was confirmed"
press --in "dialog:Approve fix" "push button" "Approve"
approved() { [ "$(seen POST /api/world/heal/fix-1 200)" -ge 1 ]; }
poll 30 approved || fail "Approve did not send the decision"
find_control --timeout 20 "*" "Fix approved."
shot fix_approved
stop_app

# Processes, from the Automations place.
start_app app3.log -QLPlace automations
main_window
press --timeout 20 "push button" "Processes"
audits() { [ "$(seen GET /api/world/process-audits 200)" -ge 1 ]; }
poll 30 audits || fail "Processes did not ask for the audits"
find_control --timeout 20 "push button" "Map a process"
shot processes
press "push button" "~^New client onboarding"
find_control --timeout 20 "heading" "Question 3 of 5"
type_into --timeout 10 text "Your answer" "Ana checks the contract"
press "push button" "Next"
find_control --timeout 20 "heading" "Question 4 of 5"
press "push button" "Finish with what I answered"
find_control --timeout 20 "*" "Ana checks the contract"
find_control --timeout 20 "*" "~^To automate a step"
shot checklist
echo "e2e $scenario: ran the website audit, approved a task's fix, finished a process audit"
