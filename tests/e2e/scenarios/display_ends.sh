#!/usr/bin/env bash
# The display server ends under a signed-in client (a session that ends, a display server that
# crashes): the client ends by itself, with the display server's loss as its reason, and without a
# crash or a sanitizer's report on its way out.
. "$(dirname "$0")/../harness.sh" "$@"

signed_in_client
main_window
shot main
# The display server is the harness' first process.
display_server=${pids[0]}
kill -TERM "$display_server"
not_running() { ! running "$app_pid"; }
poll 60 not_running || fail "the client did not end when its display server ended"
status=0
wait "$app_pid" || status=$?
app_pid=""
if grep -E -q "ERROR: AddressSanitizer|runtime error:|LeakSanitizer|terminate called|Segmentation fault|Aborted" "$artifacts/app.log"; then
  fail "the client crashed on its way out after the display server ended (exit status $status)"
fi
grep -q "The X11 connection broke" "$artifacts/app.log" || fail "the client ended (status $status) without having lost its display"
# It ends by itself then, with none of the threads that run to the end (secrets, media) left running
# while the process's static objects are destroyed.
grep -q "the display server is gone: quorlith ends now" "$artifacts/app.log" ||
  fail "the client did not end by its own way after the display server ended"
[ "$status" -eq 1 ] || fail "the client ended with status $status after its display server ended, not 1"
echo "e2e $scenario: the display server ended and the client ended cleanly with status $status"
