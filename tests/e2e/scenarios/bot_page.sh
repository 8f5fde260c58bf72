#!/usr/bin/env bash
# A bot's own page, from the Bots place: Ledger's row opens its page, its "What I help with" row opens
# the purpose page, a new purpose is typed there and saved. The page then shows the bot's answer under
# its name and the new purpose, and the stand-in holds it. Rows have no keyboard path: they are pressed
# where the bots' debug lines say they sit. Screenshots: the page, the purpose page, the saved page.
. "$(dirname "$0")/../harness.sh" "$@"

export QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.bots.debug=true"
start_standin
start_app app.log -QLPlace agents
sign_in
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quorlith$' | head -n 1) || true
[ -n "$window" ] || fail "no main window on the display"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# The centre of a named control from the newest line of a screen ("bots list", "bot page"): "X Y", or
# nothing while the control is not shown.
control_at() {
  grep "$1 controls in $2: " "$log" | tail -n 1 | grep -o "\"$3\" at [0-9-]* [0-9-]*" | awk '{print $(NF-1), $NF}'
}
# The place of a control once it reads the same twice in a row (the screen has settled): "X Y".
settled_at() {
  local last="" now
  for _ in $(seq 1 $(($4 * 5))); do
    now=$(control_at "$1" "$2" "$3")
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      echo "$now"
      return 0
    fi
    last=$now
    sleep 0.2
  done
  return 1
}
press_control() {
  local at
  at=$(settled_at "$@") || return 1
  xdotool mousemove ${at% *} ${at#* } click 1
}
header() { grep -o "bot page header in finance: .*" "$log" | tail -n 1; }
served() { grep -q "^$1 $2 200" "$artifacts/standin.log"; }

press_control "bots list" agents "agents.open.finance" 60 || fail "Ledger's row never showed in the Bots place"
loaded() { served GET /api/world/bots/finance && header | grep -q 'purpose "Books, invoices and payments"'; }
poll 30 loaded || fail "Ledger's page did not load its record: $(header)"
shot ledger_page

# In the book the row stands in the right column; in one column (a narrow window) it may sit below the
# fold, so the page is scrolled a notch at a time until the row is on screen.
talk=$(settled_at "bot page" finance "botpage.talk" 20) || fail "the page showed no Talk button"
purpose_row_shown() {
  [ -n "$(control_at "bot page" finance "botpage.purposeRow")" ] && return 0
  xdotool mousemove ${talk% *} $((${talk#* } + 200)) click 5
  return 1
}
poll 30 purpose_row_shown || fail "the page showed no \"What I help with\" row"
press_control "bot page" finance "botpage.purposeRow" 30 || fail "the \"What I help with\" row did not settle"
settled_at "bot page" finance "botpurpose.save" 30 >/dev/null || fail "the purpose page did not open"
# The field holds the keyboard when the page shows; the old purpose is replaced by the new.
purpose="Books, invoices, payments and the bank feed"
xdotool key ctrl+a
xdotool type --delay 15 "$purpose"
shot purpose_page
press_control "bot page" finance "botpurpose.save" 20 || fail "the purpose page lost its Save button"

poll 30 served PATCH /api/world/bots/finance || fail "the new purpose did not reach the service"
said() { header | grep -q "purpose \"$purpose\", said \"Got it. That is what I will help with.\""; }
poll 30 said || fail "the page did not show the new purpose and the bot's answer: $(header)"
held() { admin "/standin/bots/finance" | grep -q "\"purpose\":\"$purpose\""; }
poll 10 held || { admin "/standin/bots/finance" >&2; fail "the stand-in does not hold the new purpose"; }
shot purpose_saved
echo "e2e $scenario: Ledger's purpose saved from its page: $(header)"
