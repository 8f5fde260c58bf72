#!/usr/bin/env bash
# The approvals page on the Inbox place: the waiting approvals in their sections; one is denied from
# its row (its Deny button), the question is opened from the list (Return on its row) and answered on
# its detail page (Return on its first answer); the stand-in's admin view has both
# decisions. Screenshots of Waiting, the detail page and History.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace inbox
sign_in

# The stand-in logs paths without their queries: the page's reads are counted.
reads() { grep -c "^GET /api/world/approvals 200" "$artifacts/standin.log"; }
listed() { [ "$(reads)" -ge 1 ]; }
poll 30 listed || fail "the Inbox place did not ask for the waiting approvals"
main_window
find_control --timeout 30 "push button" "Deny"
shot waiting

decisions() { admin "/standin/approvals"; }
# The first row ("Runs out soon": the milk supplier's invoice) is denied with its own Deny button, the
# first of the list.
before=$(reads)
press "push button" "Deny"
denied() { decisions | grep -q '"approvalId":"apr-2001"[^}]*"decision":"reject"'; }
poll 30 denied || { decisions >&2; fail "the row's deny did not reach the service"; }

reloaded() { [ "$(reads)" -gt "$before" ]; }
poll 30 reloaded || fail "the list did not load again after the deny"
# The question's row, named by what it asks, opens with Return.
keys "*" "~Which subject line should Quill use\?" Return
# The detail page puts the keyboard on the card's first answer.
wait_state "push button" "Spring is in the cup" focused
shot detail
xdotool key Return
answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 answered || { decisions >&2; fail "the question was not answered from its detail page"; }

# The detail page closes once its card is done; History lists what was decided.
wait_gone --timeout 20 "push button" "Spring is in the cup"
before=$(reads)
keys "*" "History" space
history_read() { [ "$(reads)" -gt "$before" ]; }
poll 30 history_read || fail "the History tab did not ask for the decided approvals"
shot history
decisions | grep -q '"apr-2001"' && decisions | grep -q '"apr-1002"' || { decisions >&2; fail "the admin view does not show both decisions"; }
echo "e2e $scenario: denied apr-2001 from its row, answered apr-1002 on its page"
