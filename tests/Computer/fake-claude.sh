#!/bin/sh
# A stand-in for Claude Code in a read-only job: it keeps what it was handed (the settings text, the
# MCP servers file and its mode) in the folder the runs share with the application (writable inside the
# fence: "jobs" in the private folder of the test's runtime folder), runs the settings' hook on a planned
# write as Claude Code would, and answers.
FAKE_OUT="$HOME/runtime/quorlith/jobs/fake-out"
prev=""
for a in "$@"; do
  [ "$prev" = "--settings" ] && printf '%s' "$a" > "$FAKE_OUT/settings"
  [ "$prev" = "--mcp-config" ] && { printf '%s' "$a" > "$FAKE_OUT/mcp-arg"; cat "$a" > "$FAKE_OUT/mcp"; stat -c %a "$a" > "$FAKE_OUT/mcp-mode"; }
  prev="$a"
done
hook=$(sed -n 's/.*"command":"\([^"]*\)".*/\1/p' "$FAKE_OUT/settings")
printf '%s' '{"tool_name":"Bash","tool_input":{"command":"ls > x"}}' | "$hook" 2> "$FAKE_OUT/hook-errors"
echo $? > "$FAKE_OUT/hook-status"
cat > /dev/null
echo '{"type":"result","result":"looked","is_error":false}'
