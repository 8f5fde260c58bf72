#!/usr/bin/env bash
# The waiting approvals on the Inbox place: the first card (the milk supplier's invoice, which runs out
# soonest) is skipped with its own button; the question is opened on its approval page ("Take a look" in
# the card's context menu) and answered there; the Done list then shows what was decided. The
# stand-in's admin view has both decisions. Screenshots of the Inbox, the approval page and Done.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace inbox
sign_in

# The stand-in logs paths without their queries: the Inbox's reads are counted.
reads() { grep -c "^GET /api/world/approvals 200" "$artifacts/standin.log"; }
listed() { [ "$(reads)" -ge 1 ]; }
poll 30 listed || fail "the Inbox place did not ask for the waiting approvals"
main_window
find_control --timeout 30 "push button" "Skip"
shot waiting

decisions() { admin "/standin/approvals"; }
before=$(reads)
press "push button" "Skip"
denied() { decisions | grep -q '"approvalId":"apr-2001"[^}]*"decision":"reject"'; }
poll 30 denied || { decisions >&2; fail "the card's skip did not reach the service"; }

# The finished card has the Inbox read again a moment later.
reloaded() { [ "$(reads)" -gt "$before" ]; }
poll 30 reloaded || fail "the Inbox did not load again after the skip"
# The question's card has no "Take a look" of its own: its menu (Shift+F10 on one of its answers) has.
# The Inbox makes only the cards near the view: the keyboard walks down to it, as a person's would.
tab_to --timeout 90 "push button" "Meet our new Sidamo"
keys "push button" "Meet our new Sidamo" shift+F10
tab_to "*" "Take a look" Down
xdotool key Return
find_control --timeout 20 "push button" "Spring is in the cup"
shot detail
press "push button" "Spring is in the cup"
answered() { decisions | grep -q '"approvalId":"apr-1002"[^}]*"decision":"answer:'; }
poll 30 answered || { decisions >&2; fail "the question was not answered on its approval page"; }

# The page closes once its card is done; Done lists what was decided.
wait_gone --timeout 20 "push button" "Spring is in the cup"
settled() { grep -c "^GET /api/world/approvals/settled 200" "$artifacts/standin.log"; }
press "push button" "Done"
done_read() { [ "$(settled)" -ge 1 ]; }
poll 30 done_read || fail "the Done list did not ask for the settled approvals"
# Decisions made minutes ago fall under "Yesterday" just after midnight.
find_control --timeout 20 "heading" "~^(Today|Yesterday)$"
shot done
decisions | grep -q '"apr-2001"' && decisions | grep -q '"apr-1002"' || { decisions >&2; fail "the admin view does not show both decisions"; }
echo "e2e $scenario: skipped apr-2001 from its card, answered apr-1002 on its page, Done listed them"
