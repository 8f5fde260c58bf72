#!/bin/sh
# A stand-in for Claude Code in a job with computer control: it starts the computer tools' MCP server
# from the MCP servers file it was handed, as Claude Code does (through the test's MCP client, which
# also tries what an AI could do to the tools' folder), has the tools take a screenshot, and answers.
prev=""
config=""
for a in "$@"; do
  [ "$prev" = "--mcp-config" ] && config="$a"
  prev="$a"
done
cat > /dev/null
exec node "$(dirname "$0")/mcp-client.mjs" --claude "@$config" screenshot '{}'
