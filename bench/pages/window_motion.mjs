// How the idle figure moves in the real pet window: the program starts as a fresh user meets it
// (offline, the pet shown), and once it has settled the pet window's own pixels are read from
// the X server (window_pixels) about --rate times a second for --seconds, at the display's
// scale or --scale 2. Each picture is measured by the figure's top (the alpha-weighted centre of
// the top fifth of its drawn pixels, where the sway about the foot travels furthest) and by how
// many pixels changed since the picture before.
// Prints the capture rate, how long the figure held still (longest, and the holds over 0.5 s),
// and how far its top moved at each change (median, 95th percentile, largest) in device pixels;
// asserts nothing. With --keep DIR the pictures stay there (PAM) to look at.
// Usage (on a display: tests/shell/with_display.sh gives one):
//   node bench/pages/window_motion.mjs --program build/src/main/nookling \
//     --pixels build/tests/e2e/window_pixels [--seconds 14] [--rate 20] [--scale 2] [--as-user] [--keep DIR]
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs, promisify } from "node:util";

import { alive } from "../../tests/e2e/webdriver/processes.mjs";

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { values: options } = parseArgs({
  options: {
    program: { type: "string" },
    pixels: { type: "string" },
    seconds: { type: "string", default: "14" },
    rate: { type: "string", default: "20" },
    scale: { type: "string", default: "1" },
    settle: { type: "string", default: "8" },
    "as-user": { type: "boolean", default: false },
    keep: { type: "string" },
  },
});
if (!options.program || !options.pixels) throw new Error("--program PATH and --pixels PATH are required");
if (!process.env.DISPLAY) throw new Error("no DISPLAY: run through tests/shell/with_display.sh");

const work = mkdtempSync(join(tmpdir(), "nookling-window-motion-"));
const frames = options.keep ?? join(work, "frames");
mkdirSync(frames, { recursive: true });

function environment() {
  const profile = join(work, "data", "com.nookling.app", "default");
  mkdirSync(profile, { recursive: true });
  mkdirSync(join(work, "home"), { recursive: true });
  writeFileSync(join(profile, "settings.json"), JSON.stringify({ server: "http://127.0.0.1:9", hidden: false, opacity: 1, interactive: true }));
  const inherited = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => !(options["as-user"] && name.startsWith("WEBKIT_"))),
  );
  return {
    ...inherited,
    HOME: join(work, "home"),
    XDG_DATA_HOME: join(work, "data"),
    XDG_CACHE_HOME: join(work, "cache"),
    XDG_CONFIG_HOME: join(work, "config"),
    GDK_SCALE: options.scale,
  };
}

async function petWindow(pid) {
  const tree = (await run("xwininfo", ["-root", "-children"])).stdout;
  for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)) {
    const props = (await run("xprop", ["-id", id, "WM_WINDOW_ROLE", "_NET_WM_PID"]).catch(() => ({ stdout: "" }))).stdout;
    if (props.includes('WM_WINDOW_ROLE(STRING) = "pet"') && props.includes(`_NET_WM_PID(CARDINAL) = ${pid}\n`)) {
      const info = (await run("xwininfo", ["-id", id])).stdout;
      if (info.includes("IsViewable")) return id;
    }
  }
  return undefined;
}

// A PAM picture (RGB_ALPHA) as width, height and its bytes.
async function readPam(file) {
  const bytes = await readFile(file);
  const end = bytes.indexOf("ENDHDR\n") + "ENDHDR\n".length;
  const header = bytes.subarray(0, end).toString();
  const width = Number(/WIDTH (\d+)/.exec(header)[1]);
  const height = Number(/HEIGHT (\d+)/.exec(header)[1]);
  return { width, height, data: bytes.subarray(end) };
}

// The alpha-weighted centre of the top fifth of the drawn rows.
function topOf({ width, height, data }) {
  let first = -1;
  let last = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (data[(y * width + x) * 4 + 3] > 127) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  if (first < 0) return undefined;
  const bottom = first + Math.max(1, Math.round((last - first + 1) / 5));
  let sum = 0;
  let sx = 0;
  let sy = 0;
  for (let y = first; y < bottom; y++) {
    for (let x = 0; x < width; x++) {
      const a = data[(y * width + x) * 4 + 3];
      sum += a;
      sx += a * x;
      sy += a * y;
    }
  }
  return { x: sx / sum, y: sy / sum };
}

function changedPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) > 8 || Math.abs(a.data[i + 1] - b.data[i + 1]) > 8 ||
        Math.abs(a.data[i + 2] - b.data[i + 2]) > 8 || Math.abs(a.data[i + 3] - b.data[i + 3]) > 8) count++;
  }
  return count;
}

const quantile = (values, q) => {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const child = spawn(options.program, [], { env: environment(), stdio: "ignore" });
try {
  let id;
  for (let i = 0; i < 300 && !id; i++) {
    await sleep(100);
    id = await petWindow(child.pid);
  }
  if (!id) throw new Error("the pet window never showed");
  await sleep(Number(options.settle) * 1000);

  const periodMs = 1000 / Number(options.rate);
  const shots = [];
  const started = performance.now();
  while (performance.now() - started < Number(options.seconds) * 1000) {
    const at = performance.now();
    const file = join(frames, `${String(shots.length).padStart(4, "0")}.pam`);
    await run(options.pixels, [id, file]);
    shots.push({ at: at - started, file });
    const wait = periodMs - (performance.now() - at);
    if (wait > 0) await sleep(wait);
  }

  let previous;
  let holdStart = 0;
  const holds = [];
  const steps = [];
  const changes = [];
  for (const shot of shots) {
    const picture = await readPam(shot.file);
    const top = topOf(picture);
    if (previous) {
      const changed = changedPixels(previous.picture, picture);
      if (changed > 0) {
        holds.push(shot.at - holdStart);
        holdStart = shot.at;
        changes.push(changed);
        if (top && previous.top) steps.push(Math.hypot(top.x - previous.top.x, top.y - previous.top.y));
      }
    }
    previous = { picture, top };
  }
  holds.push(shots.at(-1).at - holdStart);
  const seconds = shots.at(-1).at / 1000;
  const fixed = (value, digits = 2) => value.toFixed(digits);
  console.log(`pet window ${id} at scale ${options.scale}${options["as-user"] ? ", as a user starts it" : ""}`);
  console.log(`captures: ${shots.length} in ${fixed(seconds, 1)} s (${fixed(shots.length / seconds, 1)} a second); pictures that changed: ${changes.length}`);
  console.log(`held still: longest ${Math.round(Math.max(...holds))} ms, median ${Math.round(quantile(holds, 0.5))} ms; holds over 500 ms: ${holds.filter((h) => h > 500).length}`);
  console.log(`top of the figure moved per change (device px): median ${fixed(quantile(steps, 0.5))}, p95 ${fixed(quantile(steps, 0.95))}, largest ${fixed(Math.max(0, ...steps))}`);
  console.log(`pixels changed per change: median ${quantile(changes, 0.5)}, largest ${Math.max(0, ...changes)}`);
} finally {
  if (alive(child.pid)) child.kill("SIGTERM");
  await sleep(500);
  if (alive(child.pid)) child.kill("SIGKILL");
  if (!options.keep) rmSync(work, { recursive: true, force: true });
}
