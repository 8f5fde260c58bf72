#!/usr/bin/env bash
# The first run before sign-in, on a freshly signed-up workspace: signed out, the welcome flow names
# the bot and picks its face, shows the business by a link and reads it (stages tick, rows arrive),
# "Save my bot" leads to the sign-up screen that names the bot, and signing in moves the setup in:
# the stand-in sees the read and the bot's identity, and Home shows the first run's card.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin --fresh-workspace
start_app app.log -QLPlace home
log="$artifacts/app.log"
wait_for "window shows: sign-in" 60 "$log" || fail "the signed-out screen did not show"
grep -q "welcome shows: first run" "$log" || fail "the welcome flow did not open on its first run"
find_control "push button" "Continue"
shot birth

keys text "Name" ctrl+a
type_into text "Name" "Pip"
find_control "*" "I am Pip."
press "*" "Cat"
press "push button" "Continue"
find_control text "Website, Instagram or any link"
shot show

type_into text "Website, Instagram or any link" "sunnybakery.test"
press "push button" "Go"
# The stand-in reads at once: the stages may be done before a look could catch them.
find_control --timeout 90 "push button" "Save my bot"
find_control "*" "~^You are sunnybakery"
find_control "*" "What I will do the moment you are in"
shot work_done

press "push button" "Save my bot"
wait_for "welcome shows: sign-up" 20 "$log" || fail "saving the bot did not lead to sign-up"
find_control "*" "Save Pip."
shot signup

press "push button" "Sign in"
wait_for "window shows: main" 60 "$log" || fail "signing in did not reach the main window"
wait_for "move-in: done" 90 "$log" || fail "the move-in did not finish"
decline_connect_sheet
find_control --timeout 30 "*" "~^I read .* and made your first Page\.$"
shot home_card

sent=$(admin "/standin/firstrun?business=biz_harbor")
echo "$sent" | grep -q '"kind":"read"' || fail "the stand-in saw no read: $sent"
echo "$sent" | grep -q 'sunnybakery' || fail "the read did not carry the website: $sent"
echo "$sent" | grep -q '"Pip"' || fail "the bot's identity did not arrive: $sent"
echo "e2e $scenario: welcome, birth, show, work, sign-up, move-in and the Home card; screenshots in $artifacts"
