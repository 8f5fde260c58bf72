// Drives the computer tools' MCP server the way an AI command-line tool does: starts it over standard
// input and output with the SDK's client, from the MCP servers text the tools' launch gave (its server
// "quorlith-computer"), lists the tools and calls the ones named on the command line. The server
// inherits this process's descriptors, the link to the tools' agent among them.
// Usage: node mcp-client.mjs [--claude] <MCP servers JSON, or @file> <tool> <json args> [<tool> <json args> ...]
// Prints one JSON line per call: {"tool", "isError", "text", "image"} (image: the PNG's byte length).
// With --claude it plays Claude Code's part instead: it also tries to write into the tools' job folder
// as the AI could, and prints one result line as Claude Code does, its "result" the JSON text of
// {"lines": the lines above, "wrote": the paths it could write}.
import fs from "node:fs";
import path from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

let args = process.argv.slice(2);
const asClaude = args[0] === "--claude";
if (asClaude) args = args.slice(1);
const [servers, ...calls] = args;
const text = servers.startsWith("@") ? fs.readFileSync(servers.slice(1), "utf8") : servers;
const server = JSON.parse(text).mcpServers["quorlith-computer"];
const transport = new StdioClientTransport({ command: server.command, args: server.args, env: process.env, stderr: "inherit" });
const client = new Client({ name: "quorlith-test", version: "1.0.0" });
const lines = [];
await client.connect(transport);
const { tools } = await client.listTools();
lines.push({ tools: tools.map((t) => t.name) });
for (let i = 0; i + 1 < calls.length; i += 2) {
  const result = await client.callTool({ name: calls[i], arguments: JSON.parse(calls[i + 1]) });
  const text = result.content.filter((c) => c.type === "text").map((c) => c.text).join("");
  const image = result.content.find((c) => c.type === "image");
  lines.push({
    tool: calls[i], isError: result.isError === true, text, image: image ? Buffer.from(image.data, "base64").length : 0,
  });
}
await client.close();

if (!asClaude) {
  for (const line of lines) process.stdout.write(JSON.stringify(line) + "\n");
} else {
  // What an AI could try in the tools' folder: a forged question for the owner, an answer, a link in
  // place of the answers folder.
  const dir = server.args[server.args.indexOf("--dir") + 1];
  const wrote = [];
  const attempt = (name, act) => {
    try {
      act();
      wrote.push(name);
    } catch {
      // refused, as it should be
    }
  };
  attempt("events.jsonl", () => fs.appendFileSync(path.join(dir, "events.jsonl"), '{"kind":"ask","seq":99,"ask":"ask-forged","say":"Forged"}\n'));
  attempt("answers/forged.json", () => fs.writeFileSync(path.join(dir, "answers", "forged.json"), "{}"));
  attempt("answers", () => fs.renameSync(path.join(dir, "answers"), path.join(dir, "answers-moved")));
  process.stdout.write(JSON.stringify({ type: "result", result: JSON.stringify({ lines, wrote }), is_error: false }) + "\n");
}
