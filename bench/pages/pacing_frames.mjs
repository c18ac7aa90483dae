// Frame captures of the paced idle loops beside the same loops played freely, in Chromium: the
// pet page runs its pacer for one whole companion-idle cycle while every display frame records
// which picture of each loop was showing; then, at the frames where a paced picture is oldest
// (just before the next one), the figure is drawn both ways: as paced, and where the freely
// running loop would stand at that moment. Prints, per frame, how many pixels differ and by how
// much, and writes a strip (free above, paced below) for a person to look at. Asserts nothing.
// Usage: node bench/pages/pacing_frames.mjs [--out DIR] [--frames 12]
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { openApp, openPet } from "../../ui/pages-tests/support/pages.mjs";

const { values: options } = parseArgs({
  options: { out: { type: "string", default: "pacing-frames" }, frames: { type: "string", default: "12" } },
});
mkdirSync(options.out, { recursive: true });

const peer = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 1 };
const snapshot = {
  connected: true, dnd: false, receive: true, server: "http://127.0.0.1:4318", actions: [], receipts: {}, receiptOrder: [],
  paired: { id: "p1", peerId: "u2" }, profile: peer, peerProfile: peer,
};

const pages = await openApp();
try {
  const { page } = await openPet(pages, { snapshot });
  await page.waitForTimeout(500);
  // Every display frame for one 13 s cycle: the time and each loop's time as shown.
  const frames = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const loops = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations === Infinity);
        const seen = [];
        const started = performance.now();
        const frame = (at) => {
          seen.push({ at, times: loops.map((loop) => loop.currentTime) });
          if (at - started < 13_500) requestAnimationFrame(frame);
          else resolve({ names: loops.map((loop) => loop.animationName), seen });
        };
        requestAnimationFrame(frame);
      }),
  );
  // Where each picture has been showing longest: the last frame before the next picture, each
  // loop standing `lag` behind where it would run freely. Frames spread over the cycle.
  const stale = [];
  let since = frames.seen[0];
  let last;
  for (const frame of frames.seen.slice(1)) {
    const changed = frame.times.some((t, i) => t !== since.times[i]);
    if (changed) {
      if (last) stale.push(last);
      since = frame;
      last = undefined;
    } else last = { at: frame.at, times: frame.times, lag: frame.at - since.at };
  }
  const count = Math.min(Number(options.frames), stale.length);
  const chosen = Array.from({ length: count }, (_, i) => stale[Math.floor((i * stale.length) / count)]);

  // Hold the pacer, then draw each chosen frame both ways.
  await page.evaluate(() => window.__fake.deliver("motion", { paused: true }));
  const box = await page.locator(".pet-theatre .pet-art").boundingBox();
  const clip = { x: box.x - 10, y: box.y - 10, width: box.width + 20, height: box.height + 20 };
  const rows = [];
  for (const [n, frame] of chosen.entries()) {
    const shot = async (times, name) => {
      await page.evaluate((t) => {
        const loops = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations === Infinity);
        loops.forEach((loop, i) => (loop.currentTime = t[i]));
      }, times);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const path = join(options.out, `${name}-${String(n).padStart(2, "0")}.png`);
      await page.screenshot({ path, clip });
      return path;
    };
    const paced = await shot(frame.times, "paced");
    const free = await shot(frame.times.map((t) => t + frame.lag), "free");
    let differing = "0";
    try {
      differing = execFileSync("compare", ["-metric", "AE", "-fuzz", "8%", paced, free, "null:"], { stdio: ["ignore", "pipe", "pipe"] }).toString();
    } catch (error) {
      differing = (error.stderr ?? "").toString().trim() || "?";
    }
    rows.push({ frame: n, body: Math.round(frame.times[frames.names.indexOf("companion-idle")] ?? 0), lag: Math.round(frame.lag), differing, paced, free });
  }
  console.log(`loops: ${frames.names.join(", ")}; ${frames.seen.length} display frames in 13.5 s`);
  console.log("frame  body-ms  picture-age-ms  pixels-differing(>8%)");
  for (const row of rows) console.log(`${String(row.frame).padStart(5)}  ${String(row.body).padStart(7)}  ${String(row.lag).padStart(14)}  ${row.differing}`);
  const strip = join(options.out, "strip.png");
  execFileSync("montage", [...rows.map((r) => r.free), ...rows.map((r) => r.paced), "-tile", `${rows.length}x2`, "-geometry", "+2+2", strip]);
  console.log(`strip (free above, paced below): ${strip}`);
} finally {
  await pages.close();
}
