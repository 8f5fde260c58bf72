#!/usr/bin/env bash
# The approvals page on the Inbox place: the waiting approvals in their sections; one is denied from
# its row (Delete on the focused row), the question is opened from the list (Down, Return) and
# answered on its detail page (Return on its first answer); the stand-in's admin view has both
# decisions. Screenshots of Waiting, the detail page and History.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace inbox
sign_in

# The stand-in logs paths without their queries: the page's reads are counted.
reads() { grep -c "^GET /api/world/approvals 200" "$artifacts/standin.log"; }
listed() { [ "$(reads)" -ge 1 ]; }
poll 30 listed || fail "the Inbox place did not ask for the waiting approvals"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1) || true
[ -n "$window" ] || fail "no main window on the display"
sleep 1
shot waiting

decisions() { admin "/standin/approvals"; }
# The first row ("Runs out soon": the milk supplier's invoice) has the keyboard: Delete denies it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
before=$(reads)
xdotool key Delete
denied() { decisions | grep -q '"approvalId":"apr-2001"[^}]*"decision":"reject"'; }
poll 30 denied || { decisions >&2; fail "the row's deny did not reach the service"; }

# After the reload the keyboard is on the first row again; the question is the third row.
reloaded() { [ "$(reads)" -gt "$before" ]; }
poll 30 reloaded || fail "the list did not load again after the deny"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Down Down Return
sleep 1
shot detail
xdotool key Return
answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 answered || { decisions >&2; fail "the question was not answered from its detail page"; }

# The detail page closes once its card is done; History lists what was decided.
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
before=$(reads)
xdotool key alt+2
history_read() { [ "$(reads)" -gt "$before" ]; }
poll 30 history_read || fail "the History tab did not ask for the decided approvals"
sleep 1
shot history
decisions | grep -q '"apr-2001"' && decisions | grep -q '"apr-1002"' || { decisions >&2; fail "the admin view does not show both decisions"; }
echo "e2e $scenario: denied apr-2001 from its row, answered apr-1002 on its page"
