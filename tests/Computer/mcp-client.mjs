// Drives the computer tools' MCP server the way an AI command-line tool does: starts it over standard
// input and output with the SDK's client, lists the tools and calls the ones named on the command line.
// Usage: node mcp-client.mjs <node> <agent> <dir> <job> <tool> <json args> [<tool> <json args> ...]
// Prints one JSON line per call: {"tool", "isError", "text", "image"} (image: the PNG's byte length).
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [node, agent, dir, job, ...calls] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: node,
  args: [agent, "computer-mcp", "--dir", dir, "--job", job],
  env: process.env,
  stderr: "inherit",
});
const client = new Client({ name: "quorlith-test", version: "1.0.0" });
await client.connect(transport);
const { tools } = await client.listTools();
process.stdout.write(JSON.stringify({ tools: tools.map((t) => t.name) }) + "\n");
for (let i = 0; i + 1 < calls.length; i += 2) {
  const result = await client.callTool({ name: calls[i], arguments: JSON.parse(calls[i + 1]) });
  const text = result.content.filter((c) => c.type === "text").map((c) => c.text).join("");
  const image = result.content.find((c) => c.type === "image");
  process.stdout.write(JSON.stringify({
    tool: calls[i], isError: result.isError === true, text, image: image ? Buffer.from(image.data, "base64").length : 0,
  }) + "\n");
}
await client.close();
