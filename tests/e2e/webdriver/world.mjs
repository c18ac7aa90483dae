// What tests/e2e/webdriver_test.sh set up for the script: the program, the relay's address and
// log, the provisioned devices and a folder for the script's own files.
import { spawn } from "node:child_process";
import { closeSync, openSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { connect } from "node:net";
import path from "node:path";

import { waitFor } from "./client.mjs";

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this through tests/e2e/webdriver_test.sh`);
  return value;
}

export const world = {
  nookling: required("NOOKLING"),
  server: required("NOOKLING_SERVER"),
  relayLog: required("NOOKLING_RELAY_LOG"),
  devices: { "qa-a": required("NOOKLING_DEVICE_QA_A"), "qa-b": required("NOOKLING_DEVICE_QA_B") },
  work: required("NOOKLING_E2E_WORK"),
  // Where screenshots go: kept when NOOKLING_E2E_SHOTS names a folder, else removed with the work folder.
  shots: process.env.NOOKLING_E2E_SHOTS || required("NOOKLING_E2E_WORK"),
};

export function shotPath(name) {
  return path.join(world.shots, `${name}.png`);
}

export async function relayLines() {
  return (await readFile(world.relayLog, "utf8")).split("\n").filter(Boolean);
}

// Waits for a relay log line matching `pattern` and returns it.
export function waitForRelayLine(what, pattern, timeoutMs) {
  return waitFor(`the relay to log ${what}`, async () => (await relayLines()).find((line) => pattern.test(line)), timeoutMs);
}

// The relay ended with SIGTERM and started again on its data and port, as an operator restarts
// the service. The new one belongs to this script and ends with it.
let restarted;
process.on("exit", () => restarted?.kill("SIGTERM"));

export async function restartRelay() {
  await stopRelay();
  await startRelay();
}

// The relay stopped, and started again later on its data and port.
export async function stopRelay() {
  const port = new URL(world.server).port;
  process.kill(restarted?.pid ?? Number(required("NOOKLING_RELAY_PID")), "SIGTERM");
  await waitFor("the relay to stop listening", async () => !(await listening(port)));
}

export async function startRelay() {
  const port = new URL(world.server).port;
  const before = (await relayLines()).filter((line) => line.includes("listening on")).length;
  const log = openSync(world.relayLog, "a");
  restarted = spawn(required("NOOKLING_RELAY"), ["serve", "--data", required("NOOKLING_RELAY_DATA"), "--address", "127.0.0.1", "--port", port, "--weather-endpoint", "off"], {
    stdio: ["ignore", "ignore", log],
  });
  closeSync(log);
  restarted.unref();  // the script ends when its tests do; "exit" then stops this relay
  await waitFor("the relay to listen again", async () => (await relayLines()).filter((line) => line.includes("listening on")).length > before);
}

function listening(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: "127.0.0.1", port: Number(port) });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}
