#!/usr/bin/env node
// The computer tools of quorlith: through this script a job's AI sees the screen and uses the pointer
// and the keyboard of this computer, under the owner's eyes.
//
// Modes (the first argument):
//   computer-launch  prints, as its last "{" line, how the job's AI command-line tool is launched with
//                    the tools ({"computer","args","env","why"}) and ends with status 0.
//   computer-serve   started by the application for a command-line job: reads the job's answer key on
//                    standard input, then carries out the calls that come down the job folder's pipe
//                    "agent-requests", answering on "agent-answers", until its standard input closes.
//   computer-mcp     started by the AI command-line tool: a Model Context Protocol server on standard
//                    input and output whose tools are carried out by computer-serve, through the two
//                    pipes (named pipes the application made). No socket is opened: the AI tool's fence
//                    refuses local sockets, and the AI tool passes its children no descriptor.
//   computer-job     runs a whole job with a provider's model: the job document on standard input,
//                    result lines {"type":"result",...} on standard output, status 2 when refused (the
//                    reason is the last plain line of standard error).
//
// The job's folder is shared with the application: "permissions.json" (what the owner allows now),
// "events.jsonl" (one line for everything the owner should know), "asks/" and "answers/" (questions
// for the owner and the owner's answers) and "STOP" (present: stop at once, for the rest of the job).
// Only the application and this script's own modes write files there: the AI command-line tool sees
// the folder read-only (a pipe can still be written), so every event and question in it is this
// script's.
// An answer counts only when it carries the HMAC-SHA256 of the job's answer key, which reaches this
// script on standard input and nowhere else: the AI being watched runs as the same user and could
// otherwise write "approved" itself.
//
// This build acts under X11, with xdotool for the pointer and the keys and ImageMagick's import for
// screenshots.

import { execFile } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

process.umask(0o077);

const SERVER_NAME = "quorlith-computer";
const REQUESTS = "agent-requests";
const ANSWERS = "agent-answers";
// The longest line either side reads from a pipe (a screenshot's answer is a few megabytes), and the
// most answers computer-serve holds for a reader that does not read.
const MAX_LINE = 32 * 1024 * 1024;
const MAX_UNREAD = 64 * 1024 * 1024;
const MAX_SHOT_WIDTH = 1280;
const MAX_SHOT_HEIGHT = 800;
const ASK_WAIT_MS = 15 * 60 * 1000;
const POLL_MS = 250;
const MAX_TURNS = 60;

// --- Small helpers ---------------------------------------------------------------------------------

function parseOptions(args) {
  const options = {};
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (!arg.startsWith("--")) continue;
    const equals = arg.indexOf("=");
    if (equals > 2) {
      // "--name=value": the value is taken whole, whatever it starts with.
      options[arg.slice(2, equals)] = arg.slice(equals + 1);
      continue;
    }
    const name = arg.slice(2);
    const next = args[i + 1];
    if (next !== undefined && !next.startsWith("--")) {
      options[name] = next;
      i++;
    } else {
      options[name] = true;
    }
  }
  return options;
}

function fail(line, status = 1) {
  process.stderr.write(line + "\n");
  process.exit(status);
}

function findProgram(name) {
  for (const folder of (process.env.PATH || "").split(":")) {
    if (!folder) continue;
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      if (fs.statSync(candidate).isFile()) return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

function runProgram(program, args, { timeout = 20000, binary = false } = {}) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { timeout, maxBuffer: 64 * 1024 * 1024, encoding: binary ? "buffer" : "utf8" },
      (error, stdout, stderr) => {
        if (error) {
          const words = String(stderr || error.message || "").trim().split("\n").pop();
          reject(new Error(words || `${path.basename(program)} failed`));
        } else {
          resolve(stdout);
        }
      });
  });
}

function readStandardInput() {
  return new Promise((resolve) => {
    const chunks = [];
    process.stdin.on("data", (chunk) => chunks.push(chunk));
    process.stdin.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    process.stdin.on("error", () => resolve(Buffer.concat(chunks).toString("utf8")));
  });
}

// The first line of standard input, without waiting for the rest.
function readFirstLine() {
  return new Promise((resolve) => {
    let text = "";
    const onData = (chunk) => {
      text += chunk.toString("utf8");
      const end = text.indexOf("\n");
      if (end >= 0) {
        process.stdin.off("data", onData);
        process.stdin.pause();
        resolve(text.slice(0, end));
      }
    };
    process.stdin.on("data", onData);
    process.stdin.once("end", () => resolve(text));
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The file name of an id: letters, digits, "-" and "_" only (the application names answer files so).
export function safeName(id) {
  return Array.from(String(id)).filter((ch) => /[\p{L}\p{N}_-]/u.test(ch)).join("");
}

// The words of a question as an answer is bound to them: the SHA-256 of their UTF-8, in hex.
export function sayHash(say) {
  return crypto.createHash("sha256").update(String(say), "utf8").digest("hex");
}

// The text an answer's HMAC covers: the job, the question, the hash of the words the owner was shown
// and the decision, so that an answer cannot be moved to another question, turned around, or given to
// words other than the ones asked.
export function answerMessage(job, ask, hash, approved) {
  return `quorlith-answer/v2\n${job}\n${ask}\n${hash}\n${approved ? "approve" : "deny"}`;
}

export function answerMac(key, job, ask, hash, approved) {
  return crypto.createHmac("sha256", key).update(answerMessage(job, ask, hash, approved), "utf8").digest("hex");
}

// --- The desktop -----------------------------------------------------------------------------------

// Why this computer's desktop cannot be controlled, or null when it can.
function desktopProblem() {
  if (process.platform !== "linux") return "Computer control is not available on this system, so the job runs without it.";
  const session = (process.env.XDG_SESSION_TYPE || "").toLowerCase();
  if (session === "wayland" || (!process.env.DISPLAY && process.env.WAYLAND_DISPLAY)) {
    return "Computer control needs an X11 session on this computer; this one runs Wayland, so the job runs without it.";
  }
  if (!process.env.DISPLAY) return "Computer control needs a desktop session on this computer, so the job runs without it.";
  if (!findProgram("xdotool") || !findProgram("import")) {
    return "Computer control needs xdotool and ImageMagick on this computer, so the job runs without them.";
  }
  return null;
}

class Desktop {
  constructor() {
    this.xdotool = findProgram("xdotool");
    this.importer = findProgram("import");
    this.scale = 1; // screen pixels per screenshot pixel, from the last screenshot
  }

  async screenSize() {
    const text = await runProgram(this.xdotool, ["getdisplaygeometry"]);
    const [width, height] = text.trim().split(/\s+/).map((n) => parseInt(n, 10));
    if (!(width > 0 && height > 0)) throw new Error("the screen size could not be read");
    return { width, height };
  }

  // A PNG of the whole screen, shrunk to fit 1280 by 800; later coordinates are in its pixels.
  async screenshot() {
    const { width, height } = await this.screenSize();
    const factor = Math.min(1, MAX_SHOT_WIDTH / width, MAX_SHOT_HEIGHT / height);
    const args = ["-silent", "-window", "root"];
    if (factor < 1) args.push("-resize", `${Math.round(width * factor)}x${Math.round(height * factor)}!`);
    args.push("png:-");
    const png = await runProgram(this.importer, args, { binary: true, timeout: 30000 });
    if (!png || png.length < 8) throw new Error("the screenshot came back empty");
    this.scale = 1 / factor;
    return { png, width: Math.round(width * factor), height: Math.round(height * factor) };
  }

  point(x, y) {
    return [String(Math.round(x * this.scale)), String(Math.round(y * this.scale))];
  }

  async click(x, y, button, count) {
    const number = { left: "1", middle: "2", right: "3" }[button];
    await runProgram(this.xdotool, ["mousemove", ...this.point(x, y), "click", "--repeat", String(count), number]);
  }

  async move(x, y) {
    await runProgram(this.xdotool, ["mousemove", ...this.point(x, y)]);
  }

  async type(text) {
    await runProgram(this.xdotool, ["type", "--delay", "12", "--", text], { timeout: 120000 });
  }

  async keys(keys) {
    await runProgram(this.xdotool, ["key", "--", ...keys]);
  }

  async scroll(x, y, direction, amount) {
    const number = { up: "4", down: "5", left: "6", right: "7" }[direction];
    await runProgram(this.xdotool, ["mousemove", ...this.point(x, y), "click", "--repeat", String(amount), number]);
  }
}

// --- The tools -------------------------------------------------------------------------------------

const point = {
  x: { type: "integer", minimum: 0, description: "Pixels from the left edge of the last screenshot." },
  y: { type: "integer", minimum: 0, description: "Pixels from the top edge of the last screenshot." },
};

export const TOOLS = [
  {
    name: "screenshot",
    description: "Takes a screenshot of the whole screen. Coordinates of the other tools are pixels of the latest screenshot.",
    inputSchema: { type: "object", properties: {}, additionalProperties: false },
  },
  {
    name: "click",
    description: "Clicks at a point of the screen.",
    inputSchema: {
      type: "object",
      properties: {
        ...point,
        button: { type: "string", enum: ["left", "middle", "right"], description: "Default left." },
        double: { type: "boolean", description: "A double click." },
      },
      required: ["x", "y"],
      additionalProperties: false,
    },
  },
  {
    name: "move_pointer",
    description: "Moves the pointer to a point of the screen without clicking.",
    inputSchema: { type: "object", properties: { ...point }, required: ["x", "y"], additionalProperties: false },
  },
  {
    name: "type_text",
    description: "Types text with the keyboard where the focus is.",
    inputSchema: {
      type: "object",
      properties: { text: { type: "string", minLength: 1, maxLength: 4000 } },
      required: ["text"],
      additionalProperties: false,
    },
  },
  {
    name: "press_keys",
    description: "Presses keys or key combinations, one after another, for example [\"ctrl+l\", \"Return\"].",
    inputSchema: {
      type: "object",
      properties: { keys: { type: "array", items: { type: "string" }, minItems: 1, maxItems: 20 } },
      required: ["keys"],
      additionalProperties: false,
    },
  },
  {
    name: "scroll",
    description: "Scrolls at a point of the screen.",
    inputSchema: {
      type: "object",
      properties: {
        ...point,
        direction: { type: "string", enum: ["up", "down", "left", "right"] },
        amount: { type: "integer", minimum: 1, maximum: 30, description: "Steps, default 3." },
      },
      required: ["x", "y", "direction"],
      additionalProperties: false,
    },
  },
  {
    name: "ask_owner",
    description: "Asks the computer's owner a yes-or-no question and waits for the answer. Ask before anything that sends, buys, deletes or cannot be undone.",
    inputSchema: {
      type: "object",
      properties: { question: { type: "string", minLength: 1, maxLength: 300 } },
      required: ["question"],
      additionalProperties: false,
    },
  },
];

const INPUT_TOOLS = new Set(["click", "move_pointer", "type_text", "press_keys", "scroll"]);
const KEY_PATTERN = /^[A-Za-z0-9_]+(\+[A-Za-z0-9_]+)*$/;

class Stopped extends Error {
  constructor() {
    super("Stopped on this Mac.");
  }
}

// What a tool call gives back: text, and for a screenshot the PNG.
function textResult(text, isError = false) {
  return { ok: !isError, text, image: null };
}

function coordinate(value) {
  return Number.isInteger(value) && value >= 0 && value <= 100000;
}

// One job's control of this computer: the rules the owner set, the questions and answers, the stop,
// and the events that tell the owner what happened.
export class Session {
  constructor({ dir, job, mode, approvals, key }) {
    this.dir = dir;
    this.job = String(job || "");
    this.mode = ["recon", "clearance", "command", "full_ops"].includes(mode) ? mode : "clearance";
    this.approvals = Boolean(approvals);
    this.key = key;
    this.seq = 0;
    this.started = false;
    this.stopped = false;
    this.inputAllowed = false; // "command": the owner allowed the pointer and keys for this job
    this.desktop = new Desktop();
    this.queue = Promise.resolve();
  }

  emit(kind, fields = {}) {
    this.seq += 1;
    const line = JSON.stringify({ kind, seq: this.seq, ...fields }) + "\n";
    try {
      fs.appendFileSync(path.join(this.dir, "events.jsonl"), line, { mode: 0o600 });
    } catch {
      // the owner's view misses a line; the job goes on
    }
    return this.seq;
  }

  // True once "STOP" has been seen; it stays so even if the file goes away again.
  checkStop() {
    if (!this.stopped && fs.existsSync(path.join(this.dir, "STOP"))) {
      this.stopped = true;
      this.emit("stopped", { say: "Stopped by the owner", ok: true });
    }
    return this.stopped;
  }

  permissions() {
    try {
      const value = JSON.parse(fs.readFileSync(path.join(this.dir, "permissions.json"), "utf8"));
      return { screen: value.screenRecording === true, input: value.accessibility === true };
    } catch {
      return { screen: false, input: false };
    }
  }

  // Calls run one at a time, in the order they came.
  call(name, args) {
    const next = this.queue.then(() => this.callNow(name, args || {}));
    this.queue = next.catch(() => {});
    return next;
  }

  async callNow(name, args) {
    if (this.checkStop()) throw new Stopped();
    const tool = TOOLS.find((t) => t.name === name);
    if (!tool) return textResult(`There is no tool named ${name}.`, true);
    if (!this.started) {
      this.started = true;
      this.emit("start", { ok: true, say: "Control of this computer started" });
    }
    if (name === "ask_owner") {
      const question = String(args.question || "").trim().slice(0, 300);
      if (!question) return textResult("The question is empty.", true);
      const approved = await this.ask(question);
      return textResult(approved ? "The owner said yes." : "The owner said no.");
    }

    const problem = this.check(name, args);
    if (problem) return textResult(problem, true);
    const allowed = this.permissions();
    if (name === "screenshot" && !allowed.screen) {
      this.emit("refused", { tool: name, ok: false, say: "Could not look at the screen: screen capture is not allowed for quorlith" });
      return textResult("Screen capture is not allowed for quorlith on this computer.", true);
    }
    if (INPUT_TOOLS.has(name)) {
      if (!allowed.input) {
        this.emit("refused", { tool: name, ok: false, say: "Could not use the pointer or keys: input is not allowed for quorlith" });
        return textResult("Using the pointer and the keyboard is not allowed for quorlith on this computer.", true);
      }
      if (this.mode === "recon") {
        this.emit("refused", { tool: name, ok: false, say: `Not done in a look-only job: ${this.describe(name, args)}` });
        return textResult("This job may only look at the screen.", true);
      }
      const question = this.questionFor(name, args);
      if (question) {
        const approved = await this.ask(question);
        if (!approved) {
          this.emit("refused", { tool: name, ok: false, say: `The owner said no: ${this.describe(name, args)}` });
          return textResult("The owner said no, so this was not done.", true);
        }
        if (this.mode === "command") this.inputAllowed = true;
      }
    }
    if (this.checkStop()) throw new Stopped();

    try {
      const result = await this.perform(name, args);
      this.emit("action", { tool: name, ok: true, say: this.describe(name, args) });
      return result;
    } catch (error) {
      this.emit("action", { tool: name, ok: false, say: `Could not ${this.describe(name, args).toLowerCase()}` });
      return textResult(`That did not work: ${error.message}`, true);
    }
  }

  // Why the arguments cannot be used, or null.
  check(name, args) {
    if (["click", "move_pointer", "scroll"].includes(name) && !(coordinate(args.x) && coordinate(args.y))) {
      return "x and y must be whole numbers of pixels.";
    }
    if (name === "click" && args.button !== undefined && !["left", "middle", "right"].includes(args.button)) {
      return "button must be left, middle or right.";
    }
    if (name === "scroll") {
      if (!["up", "down", "left", "right"].includes(args.direction)) return "direction must be up, down, left or right.";
      if (args.amount !== undefined && !(Number.isInteger(args.amount) && args.amount >= 1 && args.amount <= 30)) {
        return "amount must be a whole number from 1 to 30.";
      }
    }
    if (name === "type_text" && !(typeof args.text === "string" && args.text.length > 0 && args.text.length <= 4000)) {
      return "text must hold 1 to 4000 characters.";
    }
    if (name === "press_keys") {
      if (!Array.isArray(args.keys) || args.keys.length < 1 || args.keys.length > 20) return "keys must list 1 to 20 keys.";
      if (!args.keys.every((k) => typeof k === "string" && KEY_PATTERN.test(k))) {
        return "Each key is a key name or a combination such as ctrl+s.";
      }
    }
    return null;
  }

  // The question for the owner before an input action, or null when none is needed.
  questionFor(name, args) {
    if (!this.approvals || this.mode === "full_ops") return null;
    if (this.mode === "command") {
      return this.inputAllowed ? null : "May I use the mouse and keyboard on this computer for this job?";
    }
    return `May I ${this.describe(name, args).replace(/^./, (c) => c.toLowerCase())}?`;
  }

  // The owner's sentence for an action. Typed text is never repeated: it may be a password.
  describe(name, args) {
    switch (name) {
      case "screenshot":
        return "Looked at the screen";
      case "click": {
        const button = args.button && args.button !== "left" ? `${args.button}-` : "";
        return `${args.double ? "Double-" : ""}${button}clicked at ${args.x}, ${args.y}`.replace(/^./, (c) => c.toUpperCase());
      }
      case "move_pointer":
        return `Moved the pointer to ${args.x}, ${args.y}`;
      case "type_text":
        return `Typed ${Array.from(String(args.text || "")).length} characters`;
      case "press_keys":
        return `Pressed ${(args.keys || []).join(", ")}`;
      case "scroll":
        return `Scrolled ${args.direction} at ${args.x}, ${args.y}`;
      default:
        return name;
    }
  }

  async perform(name, args) {
    const desktop = this.desktop;
    switch (name) {
      case "screenshot": {
        const shot = await desktop.screenshot();
        return { ok: true, text: `Screenshot of ${shot.width} by ${shot.height} pixels.`, image: shot.png.toString("base64") };
      }
      case "click":
        await desktop.click(args.x, args.y, args.button || "left", args.double ? 2 : 1);
        return textResult("Clicked.");
      case "move_pointer":
        await desktop.move(args.x, args.y);
        return textResult("Moved.");
      case "type_text":
        await desktop.type(args.text);
        return textResult("Typed.");
      case "press_keys":
        await desktop.keys(args.keys);
        return textResult("Pressed.");
      case "scroll":
        await desktop.scroll(args.x, args.y, args.direction, args.amount || 3);
        return textResult("Scrolled.");
      default:
        return textResult(`There is no tool named ${name}.`, true);
    }
  }

  // Asks the owner and waits for a signed answer; false when there is nobody to ask, on a "no", or
  // after 15 minutes without an answer. An answer without a valid HMAC is ignored; a signed answer
  // given to other words than this question's (someone else wrote a question under its id) is refused
  // and counts as a "no".
  async ask(question) {
    if (!this.approvals || !this.key) return false;
    // Random, so nobody can put words under the id of a question before it is asked.
    const id = `ask-${crypto.randomBytes(16).toString("hex")}`;
    const file = safeName(id);
    const hash = sayHash(question);
    try {
      fs.writeFileSync(path.join(this.dir, "asks", `${file}.json`), JSON.stringify({ id, say: question }), { mode: 0o600 });
    } catch {
      // the event below is what the application reads
    }
    this.emit("ask", { ask: id, say: question });
    const answerPath = path.join(this.dir, "answers", `${file}.json`);
    const deadline = Date.now() + ASK_WAIT_MS;
    let approved = null;
    while (approved === null && Date.now() < deadline) {
      if (this.checkStop()) break;
      const answer = this.readAnswer(answerPath, id);
      if (answer && answer.sayHash !== hash) {
        this.emit("refused", { ask: id, ok: false, say: "An answer given to other words than the question was refused" });
        approved = false;
      } else if (answer) {
        approved = answer.approved;
      } else {
        await sleep(POLL_MS);
      }
    }
    try {
      fs.unlinkSync(path.join(this.dir, "asks", `${file}.json`));
    } catch {
      // already gone
    }
    this.emit("answered", { ask: id, ok: approved === true });
    if (this.stopped) throw new Stopped();
    return approved === true;
  }

  // A validly signed answer file as {approved, sayHash}, or null (missing, unreadable or not signed
  // with the key).
  readAnswer(file, id) {
    let value;
    try {
      value = JSON.parse(fs.readFileSync(file, "utf8"));
    } catch {
      return null;
    }
    if (typeof value !== "object" || value === null || typeof value.approved !== "boolean" || typeof value.mac !== "string" ||
        typeof value.sayHash !== "string" || !/^[0-9a-f]{64}$/.test(value.sayHash)) {
      return null;
    }
    const expected = Buffer.from(answerMac(this.key, this.job, id, value.sayHash, value.approved), "hex");
    const given = Buffer.from(value.mac, "hex");
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
    return { approved: value.approved, sayHash: value.sayHash };
  }
}

// One of the job folder's pipes, opened without waiting (never a file or a link put in its place);
// throws when it is not there or, for writing, when nobody reads it.
function openPipe(dir, name, flags) {
  const fd = fs.openSync(path.join(dir, name), flags | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW);
  if (!fs.fstatSync(fd).isFIFO()) {
    fs.closeSync(fd);
    throw new Error(`${name} is not a pipe`);
  }
  return fd;
}

// A pipe read as a stream of lines of JSON: each whole line that holds an object goes to `onLine`.
function readLines(fd, onLine) {
  const link = new net.Socket({ fd, readable: true, writable: false });
  let buffer = "";
  let skipping = false; // inside a line longer than MAX_LINE: dropped up to its end
  link.setEncoding("utf8");
  link.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (skipping) {
        skipping = false;
        continue;
      }
      let value;
      try {
        value = JSON.parse(line);
      } catch {
        continue;
      }
      if (typeof value === "object" && value !== null) onLine(value);
    }
    if (buffer.length > MAX_LINE) {
      buffer = "";
      skipping = true;
    }
  });
  link.on("error", () => {});
  return link;
}

function readKey(text) {
  const hex = String(text || "").trim();
  if (!/^[0-9a-fA-F]{64}$/.test(hex)) return null;
  return Buffer.from(hex, "hex");
}

// --- computer-launch -------------------------------------------------------------------------------

function launch(options) {
  const provider = String(options.provider || "");
  const dir = String(options.dir || "");
  const job = String(options.job || "");
  const node = String(options.node || process.execPath);
  const agent = String(options.agent || process.argv[1]);
  const off = (why) => {
    process.stdout.write(JSON.stringify(why ? { computer: false, why } : { computer: false }) + "\n");
  };
  if (!dir || !job) return off(null);
  if (options.toolset !== undefined && options.toolset !== "full") return off(null);
  const problem = desktopProblem();
  if (problem) return off(problem);

  const serverArgs = [agent, "computer-mcp", "--dir", dir, `--job=${job}`];
  const server = { command: node, args: serverArgs };
  if (provider === "claude-code") {
    const config = JSON.stringify({ mcpServers: { [SERVER_NAME]: { type: "stdio", ...server } } });
    process.stdout.write(JSON.stringify({
      computer: true,
      args: ["--mcp-config", config, "--allowed-tools", `mcp__${SERVER_NAME}`],
    }) + "\n");
    return;
  }
  if (provider === "codex-cli") {
    // Codex reads "-c key=value" as TOML; a JSON string or array of strings is valid TOML.
    process.stdout.write(JSON.stringify({
      computer: true,
      args: [
        "-c", `mcp_servers.${SERVER_NAME}.command=${JSON.stringify(node)}`,
        "-c", `mcp_servers.${SERVER_NAME}.args=${JSON.stringify(serverArgs)}`,
      ],
    }) + "\n");
    return;
  }
  if (provider === "gemini-cli") {
    if (options.write !== true) return off(null);
    // Gemini CLI takes its servers from a settings file; this one lives in the job's private folder.
    const settings = path.join(dir, "gemini-settings.json");
    try {
      fs.writeFileSync(settings, JSON.stringify({ mcpServers: { [SERVER_NAME]: server } }), { mode: 0o600 });
    } catch {
      return off(null);
    }
    process.stdout.write(JSON.stringify({ computer: true, env: { GEMINI_CLI_SYSTEM_SETTINGS_PATH: settings } }) + "\n");
    return;
  }
  const names = { "grok-cli": "Grok CLI", "muse-code": "Muse Code" };
  return off(`Computer control is not offered to ${names[provider] || provider || "this AI"} on this computer yet, so the job runs without it.`);
}

// --- computer-serve --------------------------------------------------------------------------------

async function serve(options) {
  const dir = String(options.dir || "");
  const job = String(options.job || "");
  if (!dir || !job) fail("computer-serve needs --dir and --job.", 64);
  const key = readKey(await readFirstLine());
  if (!key) fail("No answer key was handed over.", 2);
  const session = new Session({ dir, job, mode: options.mode, approvals: options.approvals === true, key });

  // Both pipes are held open for reading and writing, so neither ends when a server on the other side
  // comes and goes: a call that finds this process gone fails at once instead.
  let answers;
  try {
    answers = new net.Socket({ fd: openPipe(dir, ANSWERS, fs.constants.O_RDWR), readable: false, writable: true });
    answers.on("error", () => {});
    // Answers nobody reads are dropped past a bound instead of piling up here.
    const answer = (record) => {
      if (answers.writableLength < MAX_UNREAD) answers.write(JSON.stringify(record) + "\n");
    };
    readLines(openPipe(dir, REQUESTS, fs.constants.O_RDWR), (request) => {
      session.call(String(request.tool || ""), request.args).then(
        (result) => answer({ id: request.id, ...result }),
        (error) => answer({
          id: request.id, ok: false, stopped: error instanceof Stopped, text: error.message, image: null,
        }),
      );
    });
  } catch {
    fail("The pipes to the AI tool's computer tools could not be opened.", 2);
  }
  process.stdout.write("ready\n");
  const watch = setInterval(() => session.checkStop(), POLL_MS);
  const end = () => {
    clearInterval(watch);
    process.exit(0);
  };
  // The application closes standard input when the job is over (or when it goes away).
  process.stdin.resume();
  process.stdin.on("end", end);
  process.stdin.on("close", end);
  process.on("SIGTERM", end);
}

// --- computer-mcp ----------------------------------------------------------------------------------

// Whether this server may read the job's answers: a pipe hands each line to one of its readers, so a
// second server of the job would take the first one's answers (and parts of long ones). The claim is a
// file in the temporary folder (the AI tool's fence has one of its own) that holds the claiming
// server's process id, put in place whole and exclusively; a claim whose process is gone is taken over.
function claimAnswers(dir) {
  const name = crypto.createHash("sha256").update(path.resolve(dir)).digest("hex").slice(0, 32);
  const claim = path.join(os.tmpdir(), `quorlith-computer-${name}.claim`);
  const mine = `${claim}.${process.pid}`;
  try {
    fs.writeFileSync(mine, String(process.pid), { mode: 0o600, flag: "wx" });
  } catch {
    return false;
  }
  try {
    for (let attempt = 0; attempt < 2; attempt += 1) {
      try {
        fs.linkSync(mine, claim);
        process.on("exit", () => {
          try {
            if (fs.readFileSync(claim, "utf8") === String(process.pid)) fs.unlinkSync(claim);
          } catch {}
        });
        return true;
      } catch (error) {
        if (error.code !== "EEXIST") return false;
      }
      let holder = 0;
      try {
        holder = Number.parseInt(fs.readFileSync(claim, "utf8"), 10);
      } catch {}
      try {
        process.kill(holder, 0);
        return false;
      } catch (error) {
        if (error.code !== "ESRCH") return false;
      }
      fs.rmSync(claim, { force: true });
    }
    return false;
  } finally {
    fs.rmSync(mine, { force: true });
  }
}

// The pipes to computer-serve, shared by every call: each request carries an id of its own, and each
// answer settles the call of its id (one server of the job reads the answers: claimAnswers).
class AgentLink {
  constructor(dir) {
    this.next = 0;
    this.waiting = new Map();
    this.closed = false;
    this.why = "The computer tools are not running for this job.";
    if (!claimAnswers(dir)) {
      this.closed = true;
      this.why = "The computer tools of this job are held by another server of the job.";
      return;
    }
    try {
      this.link = readLines(openPipe(dir, ANSWERS, fs.constants.O_RDONLY), (answer) => {
        const settle = this.waiting.get(answer.id);
        if (!settle) return;
        this.waiting.delete(answer.id);
        if (this.waiting.size === 0) this.link.unref();
        settle(answer);
      });
      // An idle link keeps nothing running: the server ends with its standard input.
      this.link.unref();
      // Fails when computer-serve is not there to read it.
      this.requests = new net.Socket({ fd: openPipe(dir, REQUESTS, fs.constants.O_WRONLY), readable: false, writable: true });
      this.requests.on("error", () => {});
      this.requests.unref();
    } catch {
      this.closed = true;
      return;
    }
    const gone = () => {
      this.closed = true;
      for (const settle of this.waiting.values()) settle(textResult("The computer tools ended the call.", true));
      this.waiting.clear();
    };
    this.link.on("close", gone);
    this.link.on("end", gone);
  }

  // Hands one tool call to computer-serve and gives its answer.
  call(tool, args) {
    if (this.closed) return Promise.resolve(textResult(this.why, true));
    this.next += 1;
    const id = `${process.pid}-${this.next}`;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.link.ref();
      this.requests.write(JSON.stringify({ id, tool, args }) + "\n");
    });
  }
}

async function mcp(options) {
  const dir = String(options.dir || "");
  if (!dir) fail("computer-mcp needs --dir.", 64);
  const agent = new AgentLink(dir);
  let sdk;
  try {
    const [server, stdio, types] = await Promise.all([
      import("@modelcontextprotocol/sdk/server/index.js"),
      import("@modelcontextprotocol/sdk/server/stdio.js"),
      import("@modelcontextprotocol/sdk/types.js"),
    ]);
    sdk = { ...server, ...stdio, ...types };
  } catch {
    fail("The computer tools are missing their Model Context Protocol package.");
  }
  const server = new sdk.Server({ name: SERVER_NAME, version: "1.0.0" }, { capabilities: { tools: {} } });
  server.setRequestHandler(sdk.ListToolsRequestSchema, async () => ({ tools: TOOLS }));
  server.setRequestHandler(sdk.CallToolRequestSchema, async (request) => {
    const answer = await agent.call(request.params.name, request.params.arguments || {});
    const content = [];
    if (answer.image) content.push({ type: "image", data: answer.image, mimeType: "image/png" });
    content.push({ type: "text", text: String(answer.text || "") });
    return { content, isError: answer.ok !== true };
  });
  await server.connect(new sdk.StdioServerTransport());
}

// --- computer-job ----------------------------------------------------------------------------------

const SYSTEM = [
  "You work on the owner's computer through the tools given: take a screenshot to see the screen, then",
  "click, type, press keys and scroll. Coordinates are pixels of your latest screenshot. Take a new",
  "screenshot after actions that change the screen. Ask the owner with ask_owner before anything that",
  "sends, buys, deletes or cannot be undone. When the job is done, answer with a short summary.",
].join(" ");

function providerOf(engine) {
  return typeof engine === "string" && engine.startsWith("key:") ? engine.slice(4) : "";
}

function maskKeys(text, values) {
  let out = String(text || "");
  for (const value of Object.values(values || {})) {
    if (typeof value === "string" && value.length >= 6) out = out.split(value).join("•••");
  }
  return out.replace(/\s+/g, " ").trim().slice(0, 300);
}

async function postJson(url, headers, body) {
  let response;
  try {
    response = await fetch(url, {
      method: "POST",
      headers: { "content-type": "application/json", ...headers },
      body: JSON.stringify(body),
      signal: AbortSignal.timeout(300000),
    });
  } catch (error) {
    const why = error?.name === "TimeoutError" ? "no answer within 5 minutes" : (error?.cause?.code || error?.message || "no connection");
    throw new Error(`The AI provider could not be reached from this computer (${why}).`);
  }
  const text = await response.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    // not JSON
  }
  return { status: response.status, json, text };
}

function providerError(name, reply, values) {
  const message = reply.json?.error?.message || reply.json?.error || reply.text;
  return `${name} answered ${reply.status}: ${maskKeys(typeof message === "string" ? message : JSON.stringify(message), values)}`;
}

// Anthropic's Messages API with tools.
async function anthropicTurns(doc, session) {
  const headers = { "x-api-key": String(doc.values?.token || ""), ...(doc.headers || {}) };
  const tools = TOOLS.map((t) => ({ name: t.name, description: t.description, input_schema: t.inputSchema }));
  const messages = [{ role: "user", content: doc.prompt }];
  let model = doc.model;
  for (let turn = 0; turn < MAX_TURNS; turn++) {
    if (session.checkStop()) throw new Stopped();
    const reply = await postJson(doc.endpoint, headers, { model: doc.model, max_tokens: 4096, system: SYSTEM, tools, messages });
    if (reply.status < 200 || reply.status > 299 || !reply.json) throw new Error(providerError("Anthropic", reply, doc.values));
    if (typeof reply.json.model === "string") model = reply.json.model;
    const content = Array.isArray(reply.json.content) ? reply.json.content : [];
    const calls = content.filter((block) => block?.type === "tool_use");
    if (calls.length === 0) {
      const text = content.filter((b) => b?.type === "text").map((b) => b.text).join("").trim();
      return { output: text, model };
    }
    messages.push({ role: "assistant", content });
    const results = [];
    for (const call of calls) {
      const result = await session.call(String(call.name), call.input);
      const parts = [];
      if (result.image) parts.push({ type: "image", source: { type: "base64", media_type: "image/png", data: result.image } });
      parts.push({ type: "text", text: result.text });
      results.push({ type: "tool_result", tool_use_id: call.id, content: parts, is_error: !result.ok });
    }
    messages.push({ role: "user", content: results });
  }
  return { output: "I stopped after many steps without finishing.", model };
}

// The OpenAI-compatible chat completions with function tools.
async function chatTurns(doc, session) {
  const headers = { authorization: `Bearer ${String(doc.values?.token || "")}`, ...(doc.headers || {}) };
  const tools = TOOLS.map((t) => ({ type: "function", function: { name: t.name, description: t.description, parameters: t.inputSchema } }));
  const messages = [{ role: "system", content: SYSTEM }, { role: "user", content: doc.prompt }];
  let model = doc.model;
  for (let turn = 0; turn < MAX_TURNS; turn++) {
    if (session.checkStop()) throw new Stopped();
    const reply = await postJson(doc.endpoint, headers, { model: doc.model, messages, tools });
    if (reply.status < 200 || reply.status > 299 || !reply.json) throw new Error(providerError("The provider", reply, doc.values));
    if (typeof reply.json.model === "string") model = reply.json.model;
    const message = reply.json.choices?.[0]?.message || {};
    const calls = Array.isArray(message.tool_calls) ? message.tool_calls : [];
    if (calls.length === 0) return { output: String(message.content || "").trim(), model };
    messages.push({ role: "assistant", content: message.content ?? null, tool_calls: calls });
    const images = [];
    for (const call of calls) {
      let args = {};
      try {
        args = JSON.parse(call.function?.arguments || "{}");
      } catch {
        // handled as wrong arguments by the session
      }
      const result = await session.call(String(call.function?.name || ""), args);
      messages.push({ role: "tool", tool_call_id: call.id, content: result.text });
      if (result.image) images.push({ type: "image_url", image_url: { url: `data:image/png;base64,${result.image}` } });
    }
    if (images.length) messages.push({ role: "user", content: [{ type: "text", text: "The screenshot:" }, ...images] });
  }
  return { output: "I stopped after many steps without finishing.", model };
}

function printResult(record) {
  process.stdout.write(JSON.stringify({ type: "result", ...record }) + "\n");
}

async function runJob() {
  let doc;
  try {
    doc = JSON.parse(await readStandardInput());
  } catch {
    fail("The job could not be read.", 2);
  }
  if (typeof doc !== "object" || doc === null) fail("The job could not be read.", 2);
  const provider = providerOf(doc.engine);
  if (typeof doc.prompt !== "string" || typeof doc.model !== "string" || typeof doc.dir !== "string" || !doc.dir) {
    fail("The job could not be read.", 2);
  }
  if (doc.toolset !== "full") fail("This job may not use the computer.", 2);
  const problem = desktopProblem();
  if (problem) fail(problem, 2);
  if (typeof doc.endpoint !== "string" || !/^https?:\/\//.test(doc.endpoint)) {
    fail(`The computer tools cannot use ${provider || "this provider's"} keys on this computer.`, 2);
  }
  const session = new Session({
    dir: doc.dir, job: doc.job, mode: doc.mode, approvals: doc.approvals === true, key: readKey(doc.answerKey),
  });
  try {
    const turns = provider === "anthropic" ? anthropicTurns : chatTurns;
    const { output, model } = await turns(doc, session);
    printResult({ ok: true, output, model });
  } catch (error) {
    printResult({ ok: false, error: error instanceof Stopped ? error.message : String(error.message || error), model: doc.model });
  } finally {
    session.emit("end", { ok: true, say: "Control of this computer ended" });
  }
  process.exit(0);
}

// --- Entry -----------------------------------------------------------------------------------------

function isMain() {
  try {
    return fs.realpathSync(process.argv[1] || "") === fs.realpathSync(fileURLToPath(import.meta.url));
  } catch {
    return false;
  }
}

if (isMain()) {
  const [mode, ...rest] = process.argv.slice(2);
  const options = parseOptions(rest);
  switch (mode) {
    case "computer-launch":
      launch(options);
      break;
    case "computer-serve":
      serve(options);
      break;
    case "computer-mcp":
      mcp(options);
      break;
    case "computer-job":
      runJob();
      break;
    default:
      fail(`Unknown mode ${mode || "(none)"}.`, 64);
  }
}
