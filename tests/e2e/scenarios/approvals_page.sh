#!/usr/bin/env bash
# The approvals page on the Inbox place: the waiting approvals in their sections; one is denied from
# its row (its Deny button), the question is opened from the list (a click on its row) and answered on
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
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1) || true
[ -n "$window" ] || fail "no main window on the display"
sleep 1
shot waiting

decisions() { admin "/standin/approvals"; }
# The first row ("Runs out soon": the milk supplier's invoice) is denied with its own Deny button.
# Places on the window (1400 x 900 display, the window at its top left): that row's Deny button, and
# after the reload the question's row, the third (it moves up by the section that went away).
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
before=$(reads)
click_at 1085 179
denied() { decisions | grep -q '"approvalId":"apr-2001"[^}]*"decision":"reject"'; }
poll 30 denied || { decisions >&2; fail "the row's deny did not reach the service"; }

reloaded() { [ "$(reads)" -gt "$before" ]; }
poll 30 reloaded || fail "the list did not load again after the deny"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
click_at 612 354
sleep 1
shot detail
# The detail page puts the keyboard on the card's first answer.
xdotool key Return
answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 answered || { decisions >&2; fail "the question was not answered from its detail page"; }

# The detail page closes once its card is done; History lists what was decided.
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
before=$(reads)
click_at 372 72  # the History segment
history_read() { [ "$(reads)" -gt "$before" ]; }
poll 30 history_read || fail "the History tab did not ask for the decided approvals"
sleep 1
shot history
decisions | grep -q '"apr-2001"' && decisions | grep -q '"apr-1002"' || { decisions >&2; fail "the admin view does not show both decisions"; }
echo "e2e $scenario: denied apr-2001 from its row, answered apr-1002 on its page"
