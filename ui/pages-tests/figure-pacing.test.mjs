// The figures' endless idle loops are drawn only when their picture changes: paused CSS
// animations, off the document's timeline, moved to the present at paced moments, in phase; a gesture plays
// them freely; the shell's "motion" word holds them; a figure scrolled out of view is not drawn;
// figures of one page move in step.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliver, openPanel, openPet, pagesForTests, pairedSnapshot } from "./support/pages.mjs";

const opened = pagesForTests({ app: true });
const peer = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 1 };
const snapshot = pairedSnapshot({ paired: { id: "p1", peerId: "u2" }, profile: { ...peer, nickname: "我" }, peerProfile: peer });

// Watches the endless animations of `selector`'s figure for `ms`, every display frame: how many
// different pictures were asked for, their play states, and how far each stands from the phase
// it would have run freely.
function watchLoops(page, selector, ms) {
  return page.evaluate(
    ([within, span]) =>
      new Promise((resolve) => {
        const figure = document.querySelector(within);
        const loops = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations === Infinity && figure?.contains(a.effect.target));
        const seen = loops.map(() => new Set());
        const started = performance.now();
        const frame = () => {
          loops.forEach((loop, i) => seen[i].add(loop.currentTime));
          if (performance.now() - started < span) requestAnimationFrame(frame);
          else
            resolve({
              names: loops.map((loop) => loop.animationName),
              states: loops.map((loop) => loop.playState),
              // A paced loop is moved off the document's timeline, so its moves wake no display clock.
              timelines: loops.map((loop) => (loop.timeline === null ? "off" : "on")),
              pictures: seen.map((set) => set.size),
            });
        };
        requestAnimationFrame(frame);
      }),
    [selector, ms],
  );
}

test("the idle figure breathes and blinks in paced pictures, far fewer than the display's frames", async () => {
  const { page, problems } = await openPet(opened.app, { snapshot });
  await page.waitForTimeout(300);
  const watched = await watchLoops(page, ".pet-theatre .pet-art", 3_000);
  assert.deepEqual(watched.names.sort(), ["blink", "companion-idle"]);
  assert.deepEqual(watched.states, ["paused", "paused"]);
  assert.deepEqual(watched.timelines, ["off", "off"]);
  const body = watched.pictures[watched.names.indexOf("companion-idle")];
  // Over 3 s the engine would draw ~180 frames; the breath needs a handful of pictures a second.
  assert.ok(body >= 3 && body <= 45, `${body} pictures of the body in 3 s`);
  await page.close();
  assert.deepEqual(problems, []);
});

test("the paced loop keeps the phase it would have running freely", async () => {
  const { page } = await openPet(opened.app, { snapshot });
  await page.waitForTimeout(500);
  // Each new picture shows the loop where it would stand running freely: between two pictures
  // its time moves on as much as the clock did.
  const slips = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const loop = document.getAnimations().find((a) => a.animationName === "companion-idle");
        let first;
        let last = loop.currentTime;
        const found = [];
        const started = performance.now();
        const frame = () => {
          if (loop.currentTime !== last) {
            last = loop.currentTime;
            const at = performance.now();
            first ??= { time: last, at };
            found.push(last - first.time - (at - first.at));
          }
          if (performance.now() - started < 4_000) requestAnimationFrame(frame);
          else resolve(found);
        };
        requestAnimationFrame(frame);
      }),
  );
  assert.ok(slips.length >= 4, `${slips.length} pictures in 4 s`);
  // Seen a display frame late at most (a picture is set between frames).
  for (const slip of slips) assert.ok(Math.abs(slip) < 100, `a picture ${slip} ms off its phase`);
  await page.close();
});

test("a hug plays every loop freely until the gesture is over; the shell's word holds them", async () => {
  const { page, problems } = await openPet(opened.app, { snapshot });
  await page.waitForTimeout(300);
  const hug = { id: "7d4f1a3e-93b0-4a51-9d3c-0c6f0b7f2a11", pairId: "p1", kind: "hug", at: Date.now(), expires: Date.now() + 600_000 };
  await deliver(page, "snapshot", { ...snapshot, actions: [hug] });
  await page.waitForTimeout(900);
  const playing = await watchLoops(page, ".pet-theatre", 500);
  assert.ok(playing.states.length > 0 && playing.states.every((s) => s === "running"), JSON.stringify(playing));
  assert.ok(playing.timelines.every((t) => t === "on"), JSON.stringify(playing));

  // The pose holds for its 5.2 s, then the figure stands by again.
  await page.locator('.pet-theatre[data-motion="full"]').waitFor({ state: "detached", timeout: 8_000 });
  await page.waitForTimeout(300);
  const resting = await watchLoops(page, ".pet-theatre .pet-art", 200);
  assert.ok(resting.states.every((s) => s === "paused") && resting.timelines.every((t) => t === "off"), JSON.stringify(resting));

  await deliver(page, "motion", { paused: true });
  const held = await watchLoops(page, ".pet-theatre .pet-art", 2_500);
  assert.ok(held.pictures.every((n) => n === 1), `held loops drew ${held.pictures}`);
  await deliver(page, "motion", { paused: false });
  const moving = await watchLoops(page, ".pet-theatre .pet-art", 2_500);
  assert.ok(moving.pictures[moving.names.indexOf("companion-idle")] > 1, JSON.stringify(moving));
  await page.close();
  assert.deepEqual(problems, []);
});

test("the panel draws no picture of a figure scrolled out of view", async () => {
  const { page, problems } = await openPanel(opened.app, { shell: { snapshot } });
  await page.locator(".peer-card .pet-art").waitFor();
  await page.waitForTimeout(300);
  const shown = await watchLoops(page, ".peer-card .pet-art", 2_000);
  assert.ok(shown.pictures[shown.names.indexOf("companion-idle")] > 1, JSON.stringify(shown));
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForTimeout(300);
  const away = await watchLoops(page, ".peer-card .pet-art", 2_500);
  assert.ok(away.pictures.every((n) => n === 1), JSON.stringify(away));
  await page.close();
  assert.deepEqual(problems, []);
});

test("the panel's two figures breathe and blink in step, so they share their pictures", async () => {
  const { page, problems } = await openPanel(opened.app, { shell: { snapshot } });
  await page.locator(".peer-card .pet-art").waitFor();
  await page.waitForTimeout(300);
  const loops = await page.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a.effect?.getComputedTiming().iterations === Infinity && a.effect.target.closest(".pet-art"))
      .map((a) => ({ name: a.animationName, phase: a.currentTime % a.effect.getComputedTiming().duration })),
  );
  for (const name of ["companion-idle", "blink"]) {
    const phases = loops.filter((loop) => loop.name === name).map((loop) => loop.phase);
    assert.ok(phases.length >= 2, JSON.stringify(loops));
    assert.ok(Math.max(...phases) - Math.min(...phases) < 1e-6, `${name} phases ${phases}`);
  }

  // A figure already shown that changes pose starts its loop where the style sheet does: no jump.
  await deliver(page, "snapshot", { ...snapshot, peerProfile: { ...peer, mood: "happy", updated: 2 } });
  await page.waitForTimeout(400);
  await deliver(page, "snapshot", { ...snapshot, peerProfile: { ...peer, updated: 3 } });
  await page.waitForTimeout(100);
  const restarted = await page.evaluate(() =>
    document.getAnimations().find((a) => a.animationName === "companion-idle" && a.effect.target.closest(".peer-card")).currentTime,
  );
  assert.ok(restarted < 400, `the partner's breath restarted ${restarted} ms into its cycle`);
  await page.close();
  assert.deepEqual(problems, []);
});
