// Runs one DOSBox-X session headless under node, through the npm package
// "emulators" (its DOSBox-X back end, compiled to WebAssembly), for the DOS
// tests. Usage: node dosbox_x.js DRIVE CONF SECONDS
// Every file of the directory DRIVE goes into the emulator's drive, which
// CONF's [autoexec] mounts as C:; the session is over once the batch has
// written DONE.TXT there. The drive's files then replace DRIVE's. Ends with
// 0 when DONE.TXT came, 1 when the session did not end in time, 2 when the
// emulator threw; the emulator's console output goes to standard output.
"use strict";
const fs = require("fs");
const path = require("path");

require("emulators");
const emulators = global.emulators;
emulators.pathPrefix = path.dirname(require.resolve("emulators")) + "/";

const [drive, confPath, seconds] = process.argv.slice(2);
const POLL_MILLISECONDS = 200;

// A directory goes in as an empty file inside it, the emulator's files being
// files only.
function driveFiles() {
  const files = fs.readdirSync(drive, { withFileTypes: true }).map((entry) => (entry.isDirectory()
    ? { path: entry.name + "/EMPTY", contents: new Uint8Array(0) }
    : { path: entry.name, contents: new Uint8Array(fs.readFileSync(path.join(drive, entry.name))) }));
  files.push({ dosboxConf: fs.readFileSync(confPath, "utf8"), jsdosConf: { version: "8" } });
  return files;
}

function sleep(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

async function waitForDone(ci) {
  const deadline = Date.now() + Number(seconds) * 1000;
  while (Date.now() < deadline) {
    const tree = await ci.fsTree();
    if (tree.nodes.some((node) => node.name === "DONE.TXT")) return true;
    await sleep(POLL_MILLISECONDS);
  }
  return false;
}

// Each file is read once: the emulator refuses a second read of one file.
async function takeFiles(ci) {
  const tree = await ci.fsTree();
  for (const name of fs.readdirSync(drive)) fs.rmSync(path.join(drive, name), { recursive: true });
  for (const node of tree.nodes) {
    if (node.name === ".jsdos") continue;
    const target = path.join(drive, node.name);
    if (node.nodes !== null) {
      fs.mkdirSync(target);
    } else {
      fs.writeFileSync(target, await ci.fsReadFile(node.name));
    }
  }
}

// An error goes out at once: output still on its way is lost at exit.
process.on("uncaughtException", (error) => {
  fs.writeSync(2, "dosbox_x.js: " + String(error && error.stack || error) + "\n");
  process.exit(2);
});

(async () => {
  const ci = await emulators.dosboxXNode(driveFiles());
  ci.events().onStdout((message) => fs.writeSync(1, message + "\n"));
  const done = await waitForDone(ci);
  if (done) await takeFiles(ci);
  process.exit(done ? 0 : 1);
})();
