#!/usr/bin/env bash
# Signing in and the main window: a fresh start shows the sign-in screen; signing in through the
# stand-in's page (its redirect handed back to the running application by a second start, as the
# desktop's URL handler would) reaches the main window, which lists the workspace's bots and chats
# in its sidebar and logs its first content. A SIGTERM (a logout, a kill) then ends it while the first
# sign-in's offer to connect this computer stands open in a window of its own (a window that keeps
# itself open must not hold the application).
. "$(dirname "$0")/../harness.sh" "$@"

QL_E2E_CONNECT_SHEET=1 signed_in_client
wait_for "QLLAUNCH first content (" 10 "$artifacts/app.log" || fail "no first-content line"
wait_for "sidebar: [1-9][0-9]* bots, \([2-9]\|[1-9][0-9]\+\) chats" 20 "$artifacts/app.log" ||
  fail "the sidebar did not list the workspace's bots and chats"
shot main

grep -m1 "main view shown:" "$artifacts/app.log"
grep "sidebar: " "$artifacts/app.log" | tail -n 1
grep -m1 "QLLAUNCH" "$artifacts/app.log"
find_window '^Connect this computer$' 30 >/dev/null || fail "the first sign-in offered no connect sheet"
not_running() { ! running "$app_pid"; }
kill -TERM "$app_pid"
poll 10 not_running || fail "the application did not end on SIGTERM with the connect sheet open"
echo "e2e $scenario: signed in and saw the main window with its sidebar, then SIGTERM ended it; screenshot $artifacts/main.png"
