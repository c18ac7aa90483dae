// What tests/e2e/webdriver_test.sh set up for the script: the program, the relay's address and
// log, the provisioned devices and a folder for the script's own files.
import { readFile } from "node:fs/promises";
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
