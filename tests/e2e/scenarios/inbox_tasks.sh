#!/usr/bin/env bash
# The Inbox's to-dos: a to-do typed in one sentence on the quick line ("Have Ledger call the supplier
# tomorrow") is made for Ledger, due tomorrow; a to-do ticked done reaches the service after its undo
# window; the Done list shows the settled approvals. Screenshots of the Inbox, the quick line, the
# tick and Done.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace inbox
sign_in

count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
listed() { [ "$(count GET /api/world/tasks)" -ge 1 ]; }
poll 30 listed || fail "the Inbox place did not ask for the tasks"
main_window
find_control --timeout 30 "push button" "New task"
find_control --timeout 30 "list item" "~^Call the roaster about the late beans"
shot inbox

# The round button opens the quick line and gives it the keyboard.
press "push button" "New task"
wait_state --timeout 20 text "New to-do" focused
xdotool type --delay 30 "Have Ledger call the supplier tomorrow"
find_control --timeout 10 "*" "Ledger"
shot quick_line
xdotool key Return
tasks() { admin "/standin/tasks"; }
tomorrow=$(date -d tomorrow +%Y-%m-%d)
# Whether the admin view holds a task with these members.
holds() { tasks | /usr/bin/python3 -c 'import json, sys
want = dict(arg.split("=", 1) for arg in sys.argv[1:])
sys.exit(0 if any(all(t.get(k) == v for k, v in want.items()) for t in json.load(sys.stdin)["tasks"]) else 1)' "$@"; }
made() { holds title="call the supplier" assigneeId=finance due="$tomorrow"; }
poll 30 made || { tasks >&2; fail "the quick line did not make the task for Ledger, due tomorrow"; }

# A tick shows at once; the service hears "done" when the undo window has passed. The to-dos are a
# list, one stop for Tab after the approval cards: entering it puts its current row on the first
# to-do (the one that needs the owner); Down moves to the roaster's call, and Space ticks it. The
# list's current row is the one an item reports as focused.
entered() { atspi wait-state --timeout 1 --in "list:Inbox" "list item" "Pick the photo for the newsletter" focused >/dev/null 2>&1; }
for _ in $(seq 80); do
  entered && break
  xdotool key Tab
done
entered || fail "Tab never reached the Inbox's to-dos"
xdotool key Down
wait_state --timeout 10 --in "list:Inbox" "list item" "Call the roaster about the late beans" focused
xdotool key space
# The undo window lives 1.5 s; on a loaded machine it may be over before the tick is looked for, and
# then the service must already have heard "done".
if atspi wait-state --timeout 5 "list item" "Call the roaster about the late beans" checked >/dev/null 2>&1; then shot ticked; fi
done_t1() { holds id=t-1 state=done; }
poll 20 done_t1 || { tasks >&2; fail "the ticked to-do was not marked done"; }

settled() { count GET /api/world/approvals/settled; }
press "push button" "Done"
done_read() { [ "$(settled)" -ge 1 ]; }
poll 30 done_read || fail "the Done list did not ask for the settled approvals"
# The stand-in settles its approvals minutes before now, so shortly after midnight the newest
# ones fall under "Yesterday".
find_control --timeout 20 "heading" "~^(Today|Yesterday)$"
shot done
echo "e2e $scenario: made a to-do for Ledger due tomorrow, ticked one done, read Done"
