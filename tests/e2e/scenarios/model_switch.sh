#!/usr/bin/env bash
# The chat's model from the composer: "use opus" typed and sent with Return switches the model the
# model button shows and sends no turn; the model button opens the popover with the model catalog.
# Screenshots: the chat after the switch, and the open popover.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
signed_in_client
log="$artifacts/app.log"
wait_for "chat screen shown:" 30 "$log" || fail "the chat place did not show the chat screen"
wait_for "chat model shown:" 30 "$log" || fail "the model button never showed a model"

main_window

# The composer's field ("Message" and the bot's name) has the keyboard on a new chat.
xdotool key ctrl+n
wait_for "chat shows the empty hero" 20 "$log" || fail "the new chat did not show the empty hero"
wait_state text "~^Message " focused
xdotool type --delay 15 "use opus"
xdotool key Return
poll 20 grep -qi "chat model shown: .*opus" "$log" || fail "the model button did not switch to Opus"
shot model_switched
# Nothing went out as a turn.
turns=$(admin "/standin/turns")
if printf '%s' "$turns" | grep -q '"message":"use opus"'; then
  echo "$turns" >&2
  fail "the switch was sent as a turn"
fi

# The model button ("Model, " and the model's name) sits in the composer's capsule; the popover opens
# over it with the catalog.
press "push button" "~^Model, .*Opus"
poll 10 grep -q "model popover shown" "$log" || fail "the model button did not open the popover"
shot model_popover
echo "e2e $scenario: \"use opus\" switched the model without a turn; popover shown; screenshots in $artifacts"
