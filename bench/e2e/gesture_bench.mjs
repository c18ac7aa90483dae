// The road of a care gesture between two real instances on loopback, timed from outside:
//   1. latency from A's click on a care button (as A's page receives it) to the relay's log line
//      of B's "shown" acknowledgement reaching A (p50/p99 over --gestures sends, one after the other: B's pet
//      plays each for 5.2 s before the next can start);
//   2. CPU time of B's processes over --idle-seconds with only the pet shown, and during one
//      gesture, per process (the three pages share one web process; with the panel closed the
//      pet is what it draws).
// Prints figures and asserts nothing. Runs in the world of tests/e2e/webdriver_test.sh:
//   bash tests/shell/with_display.sh bash tests/e2e/webdriver_test.sh NOOKLING NOOKLING_RELAY \
//     bench/e2e/gesture_bench.mjs --send-close build/tests/e2e/send_close_request [--gestures 100] [--idle-seconds 60]
import { execFile } from "node:child_process";
import { open } from "node:fs/promises";
import { parseArgs, promisify } from "node:util";

import { waitFor } from "../../tests/e2e/webdriver/client.mjs";
import { cpuDuring } from "../../tests/e2e/webdriver/processes.mjs";
import { Instance } from "../../tests/e2e/webdriver/instance.mjs";
import { pairThroughPanels } from "../../tests/e2e/webdriver/pairing.mjs";
import { world } from "../../tests/e2e/webdriver/world.mjs";

const GESTURE_MS = 5200;
const LOG_POLL_MS = 2;
const { values: options } = parseArgs({
  options: {
    gestures: { type: "string", default: "100" },
    "idle-seconds": { type: "string", default: "60" },
    "send-close": { type: "string" },
  },
});
const gestures = Number(options.gestures);
const idleSeconds = Number(options["idle-seconds"]);
if (!options["send-close"]) throw new Error("--send-close PATH (the send_close_request helper) is required");

// Follows the relay's log from its current end, line by line.
class LogFollower {
  static async start(file) {
    const follower = new LogFollower();
    follower.handle = await open(file, "r");
    follower.offset = (await follower.handle.stat()).size;
    follower.rest = "";
    return follower;
  }

  // Resolves with the time (Date.now()) a line matching `pattern` is first seen.
  async next(pattern, timeoutMs = 30_000) {
    const end = Date.now() + timeoutMs;
    const buffer = Buffer.alloc(65536);
    for (;;) {
      const { bytesRead } = await this.handle.read(buffer, 0, buffer.length, this.offset);
      if (bytesRead > 0) {
        this.offset += bytesRead;
        const lines = (this.rest + buffer.subarray(0, bytesRead).toString("utf8")).split("\n");
        this.rest = lines.pop();
        const seen = Date.now();
        if (lines.some((line) => pattern.test(line))) return seen;
        continue;
      }
      if (Date.now() > end) throw new Error(`no log line ${pattern} within ${timeoutMs} ms`);
      await new Promise((resolve) => setTimeout(resolve, LOG_POLL_MS));
    }
  }
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function printCpu(title, rows) {
  console.log(`${title} (${rows[0].wall.toFixed(1)} s):`);
  for (const { pid, name, percent } of rows) console.log(`  ${name.padEnd(18)} pid ${String(pid).padEnd(8)} ${percent.toFixed(1)} % of one core`);
  console.log(`  ${"all".padEnd(27)} ${rows.reduce((sum, row) => sum + row.percent, 0).toFixed(1)} % of one core`);
}

const shownPattern = new RegExp(`action [0-9a-f-]+ shown by ${world.devices["qa-b"]} reported to ${world.devices["qa-a"]}$`);
let a;
let b;
try {
  [a, b] = await Promise.all([Instance.start("qa-a"), Instance.start("qa-b")]);
  await a.placeAt(0);
  await b.placeAt(640);
  await pairThroughPanels(a, b);
  const panelA = await a.panel();
  const petB = await b.pet();
  const idle = () => petB.find(".pet-window[data-pose=idle]", GESTURE_MS + 5000);

  // ---- Latency, one gesture at a time.
  const log = await LogFollower.start(world.relayLog);
  const hug = await panelA.find("#care-hug");
  // The send starts when the click reaches A's page: the page notes the time (the same clock as
  // this process's), so the driver's own delivery of the click is not counted.
  await panelA.execute(`document.addEventListener("click", (e) => {
    if (e.target.closest("#care-hug")) window.__sentAt = Date.now();
  }, true);`);
  const latencies = [];
  for (let i = 0; i < gestures; i += 1) {
    await idle();
    await waitFor("the care button", () => panelA.elementEnabled(hug));
    await panelA.clickElement(hug);
    const seen = await log.next(shownPattern);
    latencies.push(seen - (await panelA.execute("return window.__sentAt")));
  }
  latencies.sort((x, y) => x - y);
  console.log(`A's click on a care button to B's "shown" in the relay log, ${gestures} gestures on loopback:`);
  console.log(`  p50 ${percentile(latencies, 50).toFixed(1)} ms, p99 ${percentile(latencies, 99).toFixed(1)} ms, max ${latencies.at(-1).toFixed(1)} ms`);

  // ---- CPU with only the pet shown: B's panel is closed as a user closes it (it hides).
  await idle();
  await promisify(execFile)(options["send-close"], [await b.xWindow("panel")]);
  printCpu(
    "B at rest, pet idle, panel closed",
    await cpuDuring(b.pid, () => new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000))),
  );
  printCpu(
    "B during one gesture",
    await cpuDuring(b.pid, async () => {
      await panelA.clickElement(hug);
      await petB.find(".pet-window[data-pose=hug]", GESTURE_MS);
      await idle();
    }),
  );
} finally {
  await Promise.all([a?.stop(), b?.stop()]);
}
