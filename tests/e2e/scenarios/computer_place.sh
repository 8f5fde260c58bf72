#!/usr/bin/env bash
# The Computer place: the home base's status, the workspace's computers and the ways to connect one.
# "Watch the live screen" opens the live screen, which paints the stand-in's pictures; "Take control"
# hands the computer to the owner and a click on the picture reaches the stand-in's input log. "Your
# own server" makes an install line (Return in its name field). Rows and buttons are pressed by their
# names. Screenshots of the place, the live screen before and after taking control, and the server's
# line.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace computer
sign_in

log="$artifacts/standin.log"
seen() { grep -c "^$1 $2 $3" "$log" || true; }
loaded() {
  [ "$(seen GET /api/world/home-base 200)" -ge 1 ] && [ "$(seen GET /api/world/ops-tasks 200)" -ge 1 ] &&
    [ "$(seen GET /api/world/home-base/machines 200)" -ge 1 ] && [ "$(seen GET /api/world/machines 200)" -ge 1 ]
}
poll 30 loaded || fail "the Computer place did not load the status and the computers"
main_window
find_control --timeout 30 "push button" "Watch the live screen"
shot computer_place

press "push button" "Watch the live screen"

# The live screen: titled by the bot and the computer it shows once the list answered.
live=$(find_window ' on office-linux$' 30) || true
[ -n "$live" ] || fail "the live screen did not open on the stand-in's live computer"
frames() { grep -c "^GET /api/world/computer/screen 200" "$log" || true; }
before=$(frames)
painted() { [ "$(frames)" -ge $((before + 2)) ]; }
poll 30 painted || fail "the live screen did not keep asking for pictures"
shot live_screen

timeout 5 xdotool windowfocus --sync "$live" 2>/dev/null || true
# "Take control" is the one button under the picture.
press --in "*:~ on office-linux$" "push button" "Take control"
taken() { [ "$(seen POST /api/world/computer/screen 200)" -ge 1 ]; }
poll 20 taken || fail "taking control did not reach the service"
# Once the owner drives, the button hands control back; a click lands in the middle of the picture,
# where the pointer is routed to it.
find_control --timeout 30 --in "*:~ on office-linux$" "push button" "Hand back to the bot"
click --in "*:~ on office-linux$" "*" "Live screen"
clicked() { admin "/standin/screen-inputs" | grep -q '"kind":"click"'; }
poll 20 clicked || { admin "/standin/screen-inputs" >&2; fail "the click did not reach the input log"; }
shot live_control
xdotool key Escape
gone() { ! xdotool search --onlyvisible --name ' on office-linux$' >/dev/null 2>&1; }
poll 10 gone || fail "the live screen did not close"

# A server: the sheet starts with its name field ready; Return asks for the line.
main_window
press "push button" "Your own server"
sheet=$(find_window '^Connect your own server$' 20) || true
[ -n "$sheet" ] || fail "the server sheet did not open"
timeout 5 xdotool windowfocus --sync "$sheet" 2>/dev/null || true
wait_state --in "*:Connect your own server" text "*" focused
xdotool key Return
sheet_gone() { ! xdotool search --onlyvisible --name '^Connect your own server$' >/dev/null 2>&1; }
made() { [ "$(seen POST /api/world/home-base/machines/codes 201)" -ge 1 ]; }
poll 20 made || fail "the server's install line was not asked for"
shot server_line
xdotool key Escape
poll 10 sheet_gone || fail "the server sheet did not close"

# Further down: the computers the stand-in knows (this one, an offline Windows PC, a Linux server)
# and the jobs the home base just did; the screen's scroll bar goes to its end.
main_window
set_value "scroll bar" "*" max
shot computers
echo "e2e $scenario: status, computers and connect rows shown; live pictures painted; a click logged; a server line made"
