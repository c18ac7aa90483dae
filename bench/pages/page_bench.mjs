// The program's pages beside the engine's floor (engine_floor: three web views sharing one web
// process, minimal pages, one shown) and beside the same floor showing one line of Chinese
// (engine_floor --cjk: it loads a CJK font, as the program's Chinese pages must), each started
// alone on one display, round after round in turn (the order turns each round, so a machine
// that gets busier treats all alike):
//   1. start-up: from the start of the process to the painted panel, as paint_probe reads it
//      from the X server: the first picture of the shown window that agrees in 95% of its
//      pixels with the picture it shows --observe-seconds after it appeared; and the same against
//      the picture it shows --early-seconds after it appeared ("early"), before the program's
//      first automatic update check (2.5 s after the panel shows) can change the panel: with no
//      update site to reach, its error line moves the whole panel down;
//   2. memory: total PSS (also USS and RSS) of the process and all its descendants (the WebKit
//      web and network processes), from /proc/<pid>/smaps_rollup, right after that;
//   3. idle CPU: CPU time of all those processes over --idle-seconds right after, as a share
//      of one core; each run also by process, the medians also of the started process alone
//      (the program's own process, beside the engine's web and network processes).
// Which windows show (--views, one or more, comma-separated; each view has its own floors):
//   panel      the panel alone, the pet hidden (the program's "hidden" setting): labels as given;
//   pet+panel  the panel and the pet (the floor shows its pet-sized window too): labels "+pet";
//   pet        the pet alone: the panel is closed, as its close button does (--send-close, the
//              tests' send_close_request), once it has painted; the floor's panel-sized window
//              likewise: labels "+pet-only".
// How the display runs: as the tests run (the environment's WEBKIT_* variables, e.g. those of
// tests/shell/with_display.sh), or with --as-user as a user starts the program (every WEBKIT_*
// variable removed, so WebKit chooses its own way to paint); with --compositor a compositing
// window manager (openbox with xcompmgr) runs on the display for the whole run, as on a
// desktop. The pointer is nudged in a free corner of the screen before each subject and every
// minute, so the X server never counts the user as away (the program's figures stand still
// while the user is away).
// Prints each run, then the medians and each program's ratios to each floor; asserts nothing.
// PSS splits shared pages among the processes that map them, so each subject runs alone.
// Usage (on a display: tests/shell/with_display.sh gives one):
//   node bench/pages/page_bench.mjs --probe build/bench/pages/paint_probe \
//     --floor build/bench/pages/engine_floor --program nookling=build/src/main/nookling \
//     [--program before=/path/to/another/nookling] [--rounds 5] [--idle-seconds 60] [--observe-seconds 10]
//     [--early-seconds 2] [--views panel,pet+panel,pet] [--as-user] [--compositor]
//     [--send-close build/tests/e2e/send_close_request]   (for the pet view)
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs, promisify } from "node:util";

import { alive, cpuDuring, processTree } from "../../tests/e2e/webdriver/processes.mjs";

const { values: options } = parseArgs({
  options: {
    probe: { type: "string" },
    floor: { type: "string" },
    program: { type: "string", multiple: true, default: [] },
    rounds: { type: "string", default: "5" },
    "idle-seconds": { type: "string", default: "60" },
    "observe-seconds": { type: "string", default: "10" },
    "early-seconds": { type: "string", default: "2" },
    views: { type: "string", default: "panel" },
    "as-user": { type: "boolean", default: false },
    compositor: { type: "boolean", default: false },
    "send-close": { type: "string" },
  },
});
if (!options.probe || !options.floor || options.program.length === 0) {
  throw new Error("--probe PATH, --floor PATH and at least one --program LABEL=PATH are required");
}
if (!process.env.DISPLAY) throw new Error("no DISPLAY: run through tests/shell/with_display.sh");
const rounds = Number(options.rounds);
const idleSeconds = Number(options["idle-seconds"]);
const observeMs = String(Number(options["observe-seconds"]) * 1000);
// The early picture is one of those observed, so it comes no later than the last.
const earlyMs = String(Math.min(Number(options["early-seconds"]), Number(options["observe-seconds"])) * 1000);
const work = mkdtempSync(join(tmpdir(), "nookling-pages-bench-"));

// What each view shows: the label suffix, whether the pet shows, whether the panel closes.
const VIEWS = {
  panel: { suffix: "", pet: false, closePanel: false },
  "pet+panel": { suffix: "+pet", pet: true, closePanel: false },
  pet: { suffix: "+pet-only", pet: true, closePanel: true },
};
const views = options.views.split(",").map((name) => {
  if (!VIEWS[name]) throw new Error(`--views takes ${Object.keys(VIEWS).join(", ")}, not ${name}`);
  return VIEWS[name];
});
if (views.some((view) => view.closePanel) && !options["send-close"]) {
  throw new Error("the pet view closes the panel: --send-close PATH (build/tests/e2e/send_close_request) is required");
}

// The subjects' environment: the bench's own, less WebKit's variables when run as a user would.
const baseEnvironment = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => !(options["as-user"] && name.startsWith("WEBKIT_"))),
);

// The program runs as a fresh user would meet it, pointed at a relay address where nothing
// listens; with the pet hidden unless the view shows it.
function programSubject(label, path, index, view) {
  return {
    label: label + view.suffix,
    title: "Nookling",
    command: [path],
    closePanel: view.closePanel,
    environment(run) {
      const home = join(work, `${index}${view.suffix}-${run}`);
      // The default profile: the program takes no other name but its test profiles.
      const profile = join(home, "data", "com.nookling.app", "default");
      mkdirSync(profile, { recursive: true });
      mkdirSync(join(home, "home"), { recursive: true });
      const settings = { server: "http://127.0.0.1:9", hidden: !view.pet, opacity: 1, interactive: true };
      writeFileSync(join(profile, "settings.json"), JSON.stringify(settings));
      return {
        HOME: join(home, "home"),
        XDG_DATA_HOME: join(home, "data"),
        XDG_CACHE_HOME: join(home, "cache"),
        XDG_CONFIG_HOME: join(home, "config"),
      };
    },
  };
}
function floorSubjects(view) {
  const pet = view.pet ? ["--show-pet"] : [];
  const floor = (label, flags) => ({
    label: label + view.suffix,
    title: "Nookling",
    command: [options.floor, ...flags, ...pet, "Nookling"],
    closePanel: view.closePanel,
    environment: () => ({}),
  });
  return [floor("floor", []), floor("floor-cjk", ["--cjk"])];
}
// Each program subject is compared with the floors of its own view.
const floorsOf = new Map();
const subjects = [];
for (const view of views) {
  const floors = floorSubjects(view);
  subjects.push(...floors);
  options.program.forEach((spec, i) => {
    const at = spec.indexOf("=");
    if (at <= 0) throw new Error(`--program takes LABEL=PATH, not ${spec}`);
    const program = programSubject(spec.slice(0, at), spec.slice(at + 1), i, view);
    subjects.push(program);
    floorsOf.set(program.label, floors.map((floor) => floor.label));
  });
}
const labelWidth = Math.max(10, ...subjects.map((s) => s.label.length));

// The X server counts the user as away after minutes without input; a nudge of the pointer in
// the bottom-left corner, where no window of the subjects lies, counts as input.
let nudges = 0;
async function stayPresent() {
  await promisify(execFile)("xdotool", ["mousemove", String(nudges++ % 2), "1023"]).catch((error) => {
    throw new Error(`xdotool (scripts/install-deps.sh) could not move the pointer: ${error.message}`);
  });
}

// A compositing window manager for the whole run: openbox manages, xcompmgr composites.
const desktop = [];
async function startCompositor() {
  for (const command of [["openbox"], ["xcompmgr"]]) {
    const child = spawn(command[0], command.slice(1), { stdio: "ignore" });
    await new Promise((resolve, reject) => {
      child.once("error", (error) => reject(new Error(`${command[0]} (scripts/install-deps.sh): ${error.message}`)));
      child.once("spawn", resolve);
    });
    desktop.push(child);
  }
  await sleep(1000);  // both have taken the display
}

const pidsOf = async (root) => (await processTree(root)).map(({ pid }) => pid);

// Total PSS, USS and RSS of the processes, in kB, and each process's PSS by name.
async function memory(processes) {
  const total = { pss: 0, uss: 0, rss: 0, byProcess: [] };
  for (const { pid, name } of processes) {
    const text = await readFile(`/proc/${pid}/smaps_rollup`, "utf8").catch(() => "");
    const field = (key) => Number(text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
    total.pss += field("Pss");
    total.uss += field("Private_Clean") + field("Private_Dirty");
    total.rss += field("Rss");
    total.byProcess.push(`${name} ${mb(field("Pss"))}`);
  }
  return total;
}

async function stop(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {}
  }
  const end = Date.now() + 5000;
  while (Date.now() < end && pids.some((pid) => alive(pid))) await sleep(100);
  for (const pid of pids.filter(alive)) process.kill(pid, "SIGKILL");
}

const mb = (kb) => (kb / 1024).toFixed(1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measure(subject, run) {
  await stayPresent();
  const probe = spawn(options.probe, ["--early-ms", earlyMs, subject.title, observeMs, ...subject.command], {
    env: { ...baseEnvironment, NO_AT_BRIDGE: "1", ...subject.environment(run) },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let output = "";
  const closed = new Promise((resolve) => probe.on("close", resolve));
  // The figures come once the window has settled; the program runs on under the probe.
  const status = await new Promise((resolve) => {
    probe.stdout.on("data", (chunk) => {
      output += chunk;
      if (/^window \d+$/m.test(output)) resolve(0);
    });
    closed.then(resolve);
  });
  const field = (name) => output.match(new RegExp(`^${name} (\\S+)$`, "m"))?.[1];
  const pid = Number(field("pid"));
  if (status !== 0 || !pid) throw new Error(`${subject.label}: paint_probe exited with ${status}: ${output}`);
  if (subject.closePanel) {
    await promisify(execFile)(options["send-close"], [field("window")]);
    await sleep(1000);  // the panel has left the screen
  }
  const processes = await processTree(pid);
  const mem = await memory(processes);
  const present = setInterval(() => stayPresent().catch(() => {}), 60_000);
  const cpu = await cpuDuring(pid, () => sleep(idleSeconds * 1000)).finally(() => clearInterval(present));
  const idleCpu = cpu.reduce((sum, row) => sum + row.percent, 0) / 100;
  // The started process itself (the program's UI process), apart from the engine's children.
  const ownCpu = cpu.find((row) => row.pid === pid)?.percent / 100 || 0;
  const cpuByProcess = cpu.map((row) => `${row.name} ${row.percent.toFixed(2)}%`);
  await stop(await pidsOf(pid));
  await closed;
  return {
    painted: Number(field("painted_ms")),
    early: Number(field("early_painted_ms")),
    mapped: Number(field("mapped_ms")),
    ...mem,
    idleCpu,
    ownCpu,
    cpuByProcess,
  };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const results = new Map(subjects.map((s) => [s.label, []]));
console.log(
  `views ${options.views}; ${options["as-user"] ? "as a user starts it (no WEBKIT_* variables)" : "with the environment's WEBKIT_* variables"}; ` +
    `${options.compositor ? "compositing window manager (openbox, xcompmgr)" : "no window manager"}`,
);
try {
  if (options.compositor) await startCompositor();
  for (let round = 0; round < rounds; round++) {
    const order = subjects.map((_, i) => subjects[(i + round) % subjects.length]);
    for (const subject of order) {
      const r = await measure(subject, round);
      results.get(subject.label).push(r);
      console.log(
        `round ${round + 1} ${subject.label.padEnd(labelWidth)} painted ${r.painted.toFixed(0)} ms (early ${r.early.toFixed(0)} ms, window ${r.mapped.toFixed(0)} ms)  ` +
          `PSS ${mb(r.pss)} MB (${r.byProcess.join(", ")})  USS ${mb(r.uss)} MB  RSS ${mb(r.rss)} MB  ` +
          `idle CPU ${(r.idleCpu * 100).toFixed(2)}% (${r.cpuByProcess.join(", ")})`,
      );
    }
  }
} finally {
  for (const child of desktop) child.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}

console.log(`\nmedians over ${rounds} round(s), idle CPU over ${idleSeconds} s:`);
const medians = new Map();
for (const [label, runs] of results) {
  const m = Object.fromEntries(
    ["painted", "early", "pss", "uss", "rss", "idleCpu", "ownCpu"].map((k) => [k, median(runs.map((r) => r[k]))]),
  );
  medians.set(label, m);
  console.log(
    `${label.padEnd(labelWidth)} painted ${m.painted.toFixed(0)} ms (early ${m.early.toFixed(0)} ms)  PSS ${mb(m.pss)} MB  USS ${mb(m.uss)} MB  RSS ${mb(m.rss)} MB  ` +
      `idle CPU ${(m.idleCpu * 100).toFixed(2)}% (own process ${(m.ownCpu * 100).toFixed(2)}%)`,
  );
}
for (const [label, m] of medians) {
  for (const floorLabel of floorsOf.get(label) ?? []) {
    const floor = medians.get(floorLabel);
    console.log(
      `${label} / ${floorLabel}: PSS ${(m.pss / floor.pss).toFixed(3)}  start-up ${(m.painted / floor.painted).toFixed(3)} ` +
        `(early ${(m.early / floor.early).toFixed(3)})  ` +
        `USS ${(m.uss / floor.uss).toFixed(3)}  idle CPU ${(m.idleCpu * 100).toFixed(2)}% vs ${(floor.idleCpu * 100).toFixed(2)}%`,
    );
  }
}
