// xterm.js, the terminal of web BBS gateways, headless, for the end-to-end
// tests (tests/e2e/xterm_js.py drives it). One JSON object a line on
// standard input: {"feed": base64} the program's output, {"dump": id} asks
// for the screen once everything fed so far is parsed. One JSON object a
// line on standard output: {"ready": true} first, once the terminal is up,
// then {"reply": base64} what xterm.js answers the
// program (DA1, the cursor's place, ...), {"screen": ..., "id": id} the
// cells (rows of [text, fg, bg], a colour as "d" default, "p:N" palette
// index or "rgb:RRGGBB"), the cursor, and whether auto-wrap is on.
// Needs the npm package @xterm/headless on NODE_PATH.
"use strict";

const { Terminal } = require("@xterm/headless");
const readline = require("readline");

const columns = Number(process.argv[2] || 80);
const rows = Number(process.argv[3] || 25);
const terminal = new Terminal({ cols: columns, rows: rows, allowProposedApi: true });

function send(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

terminal.onData((data) => send({ reply: Buffer.from(data, "binary").toString("base64") }));
terminal.onBinary((data) => send({ reply: Buffer.from(data, "binary").toString("base64") }));

function colour(cell, foreground) {
  if (foreground ? cell.isFgDefault() : cell.isBgDefault()) return "d";
  const value = foreground ? cell.getFgColor() : cell.getBgColor();
  if (foreground ? cell.isFgRGB() : cell.isBgRGB()) return "rgb:" + value.toString(16).padStart(6, "0");
  return "p:" + value;
}

function screen() {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let y = 0; y < rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    const cells = [];
    for (let x = 0; x < columns; ++x) {
      const cell = line.getCell(x);
      cells.push([cell.getChars() || " ", colour(cell, true), colour(cell, false), cell.isBold() ? 1 : 0]);
    }
    lines.push(cells);
  }
  return { cells: lines, cursor: [buffer.cursorX + 1, buffer.cursorY + 1], wraps: terminal.modes.wraparoundMode };
}

// The output is UTF-8 or single bytes as the program chose: xterm.js takes
// bytes (a Uint8Array) and decodes them as UTF-8 itself.
readline.createInterface({ input: process.stdin }).on("line", (line) => {
  const message = JSON.parse(line);
  if (message.feed !== undefined) terminal.write(Buffer.from(message.feed, "base64"));
  if (message.dump !== undefined) terminal.write("", () => send({ screen: screen(), id: message.dump }));
});
send({ ready: true });
