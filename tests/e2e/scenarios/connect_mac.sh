#!/usr/bin/env bash
# Connecting this computer: after the sign-in the connect sheet offers itself; "Connect this computer"
# registers the computer with the stand-in, whose job queue then sees its runner check in. The owner
# skips the other steps (a signed-in AI command-line tool is on the application's PATH, so no AI step
# follows) and asks, through quick ask, for a job on the computer: the stand-in queues it, the real
# application's runner claims it and runs it with the stand-in tool, and the answer shows in the
# panel. Screenshots of the connect sheet and of the This Mac page in the settings window.
. "$(dirname "$0")/../harness.sh" "$@"

# A stand-in AI command-line tool: signed in, and a recorded answer for any job.
tools="$HOME/.local/bin"
mkdir -p "$tools"
cat >"$tools/claude" <<'TOOL'
#!/bin/sh
if [ "$1" = auth ]; then echo '{"loggedIn":true}'; exit 0; fi
cat > /dev/null
cat <<'EOF_OUT'
{"type":"system","subtype":"init"}
{"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"du -sh ~/Downloads/*"}}]}}
{"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"2.1G film.mov"}]}}
{"type":"result","result":"The largest file in Downloads is film.mov (2.1 GB).","is_error":false,"usage":{"input_tokens":10,"output_tokens":5}}
EOF_OUT
TOOL
chmod 755 "$tools/claude"
export PATH="$tools:$PATH"

start_standin --pace 0.25
QL_E2E_CONNECT_SHEET=1
signed_in_client

# The sheet offers itself once the main window is up; its first step's button connects.
sheet=$(find_window '^Connect this computer$' 30) || true
[ -n "$sheet" ] || fail "the connect sheet did not show after signing in"
shot connect_sheet
press "push button" "Connect this computer"

# The stand-in registered the computer and its runner checks in.
machine_seen() { admin "/standin/jobs" | grep -q '"lastSeenAt":"20[^"]*","name":"[^"]*","revoked":false'; }
poll 30 machine_seen || { admin "/standin/jobs" >&2; fail "the computer did not connect and check in"; }
# The stand-in logs a request once it has answered it, which can come after the check-in above.
poll 10 grep -q "^POST /api/world/home-base/machines 201" "$artifacts/standin.log" || fail "no connect request"

# The rest of the sheet is skipped: permissions, then folders; the signed-in tool closes it. A step
# may come late on a loaded machine, so Not now is pressed until the sheet is gone.
decline_connect_sheet

# A job for the computer, asked through quick ask.
question="Have my computer find the largest files in Downloads"
"$app" --quick-ask >>"$artifacts/app-handoff.log" 2>&1 || fail "the --quick-ask start did not reach the running application"
panel=$(find_window '^Quick ask$' 20) || true
[ -n "$panel" ] || fail "the quick-ask panel did not show"
panel_height() { xdotool getwindowgeometry --shell "$panel" | sed -n 's/^HEIGHT=//p'; }
closed_height=$(panel_height)
timeout 5 xdotool windowfocus --sync "$panel" 2>/dev/null || true
xdotool type --delay 15 "$question"
xdotool key Return

job_done() { admin "/standin/jobs" | grep -q '"state":"done"'; }
poll 90 job_done || { admin "/standin/jobs" >&2; fail "the job was not claimed and finished by the application's runner"; }
admin "/standin/jobs" | grep -q '"ok":true' || { admin "/standin/jobs" >&2; fail "the job did not end well"; }
grep -q "^POST /api/home-base/jobs/claim 200" "$artifacts/standin.log" || fail "no claim from the application's runner"
admin "/standin/jobs" | grep -q '"output":"The largest file in Downloads is film.mov (2.1 GB)."' ||
  { admin "/standin/jobs" >&2; fail "the job's result is not the tool's answer"; }
# The chat reply that followed the job ended with it and was streamed to the client.
turn_answered() {
  admin "/standin/turns" |
    grep -q "\"message\":\"$question\",\"reply\":{[^}]*\"state\":\"done\",\"streamsFinished\":[1-9]"
}
poll 30 turn_answered || { admin "/standin/turns" >&2; fail "the job's answer did not reach the chat reply"; }
# The panel grows from its one field to the reply (the bot's line and the tool's answer).
answer_shown() { [ "$(panel_height)" -ge $((closed_height + 100)) ]; }
poll 30 answer_shown || fail "the quick-ask panel did not show the answer (height $(panel_height), closed $closed_height)"
shot answer

# The This Mac page, in the settings window's second tab.
xdotool key Escape
main=$(find_window '^quorlith$' 20) || true
timeout 5 xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key ctrl+comma
settings=$(find_window '^Settings$' 20) || true
[ -n "$settings" ] || fail "the settings window did not open"
timeout 5 xdotool windowfocus --sync "$settings" 2>/dev/null || true
xdotool key ctrl+Tab
wait_state "page tab" "This Mac" focused
shot this_mac

echo "e2e $scenario: connected this computer from the connect sheet; the job \"$question\" ran on it and its answer shows; screenshots $artifacts/connect_sheet.png, $artifacts/answer.png, $artifacts/this_mac.png"
