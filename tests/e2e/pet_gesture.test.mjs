// The pet on B's desktop acting out what A sends, seen from outside: A's care button; B's pet
// shows the pose and its caption (read from the page, and in the page's picture against the idle
// one); the relay logs B's "shown" acknowledgement going to A; A's receipt says shown; a
// right click on B's pet opens its menu; B's pet stands still while B's panel covers it.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { after, before, test } from "node:test";

import { Instance } from "./webdriver/instance.mjs";
import { pairThroughPanels } from "./webdriver/pairing.mjs";
import { waitFor } from "./webdriver/client.mjs";
import { clickIn, differingPixels, geometry, moveWindow, photograph, pressKeys, raiseWindow, viewableWindows } from "./webdriver/x11.mjs";
import { shotPath, waitForRelayLine, world } from "./webdriver/world.mjs";

const HUG_CAPTION = "收到一个抱抱";
const SHOWN = "已展示（不代表已读）";
const GESTURE_MS = 5200;
// Less than this share of the pet window changing means the figure did not move.
const MIN_CHANGED_SHARE = 0.02;

let a;
let b;
before(async () => {
  [a, b] = await Promise.all([Instance.start("qa-a"), Instance.start("qa-b")]);
  await a.placeAt(0);
  await b.placeAt(640);
  await pairThroughPanels(a, b);
});
after(async () => {
  await Promise.all([a?.stop(), b?.stop()]);
});

// The figure's endless loops as the page plays them for one second: their play states and how many
// different pictures of each were shown. At rest they are paused and moved on only when their
// picture changes; during a gesture the engine plays them every frame.
function figureLoops(pet, ms = 1000) {
  return pet.executeAsync(`const done = arguments[0];
    const loops = document.getAnimations().filter((a) => a.effect && a.effect.getComputedTiming().iterations === Infinity);
    const seen = loops.map(() => new Set());
    const started = performance.now();
    const frame = () => {
      loops.forEach((loop, i) => seen[i].add(loop.currentTime));
      if (performance.now() - started < ${ms}) requestAnimationFrame(frame);
      else done({ states: loops.map((loop) => loop.playState), pictures: seen.map((set) => set.size) });
    };
    requestAnimationFrame(frame);`);
}

const idlePicture = shotPath("pet-b-idle");
const gesturePicture = shotPath("pet-b-hug");

test("B's pet stands idle with the partner's status", async () => {
  const pet = await b.pet();
  await pet.find(".pet-window[data-pose=idle] .status-tag");
  assert.equal((await pet.findAll(".bubble")).length, 0);
  const loops = await figureLoops(pet);
  assert.ok(loops.states.length > 0 && loops.states.every((state) => state === "paused"), JSON.stringify(loops));
  // The page's own picture: the X server's copy of a transparent window without a compositor
  // lags behind what the page drew. The whole screen is kept too, to look at.
  await writeFile(idlePicture, await pet.screenshot());
  await photograph("root", shotPath("screen-idle"));
});

test("A's hug plays on B's pet with its caption, and the relay carries B's shown to A", async () => {
  await (await a.panel()).click("#care-hug:not([disabled])");

  const pet = await b.pet();
  await pet.find(".pet-window[data-pose=hug]", GESTURE_MS);
  assert.equal(await pet.text(".bubble"), HUG_CAPTION);
  assert.equal((await pet.findAll(".status-tag")).length, 0, "the caption hides the status tag");
  // The gesture plays at the display's rate: every loop runs freely while it lasts (a loop the
  // next phase of the gesture replaces ends "idle").
  const loops = await figureLoops(pet);
  const live = loops.states.filter((state) => state !== "idle");
  assert.ok(live.length > 0 && live.every((state) => state === "running"), JSON.stringify(loops));
  // A picture taken after the gesture ended shows the idle figure and fails the comparison.
  await writeFile(gesturePicture, await pet.screenshot());
  await photograph("root", shotPath("screen-hug"));

  const { width, height } = await geometry(await b.xWindow("pet"));
  const changed = await differingPixels(idlePicture, gesturePicture);
  assert.ok(changed > width * height * MIN_CHANGED_SHARE, `only ${changed} pixels differ from the idle picture`);

  const line = await waitForRelayLine(
    "B's shown reaching A",
    new RegExp(`action ([0-9a-f-]+) shown by ${world.devices["qa-b"]} reported to ${world.devices["qa-a"]}$`),
  );
  const id = /action ([0-9a-f-]+) shown/.exec(line)[1];
  const panelA = await a.panel();
  await panelA.click("#receipts > summary");
  await panelA.waitForText("#receipts .receipt-line", `${id.slice(0, 8)} · ${SHOWN}`);
});

test("the gesture ends after its time and the pet is idle again", async () => {
  const pet = await b.pet();
  await pet.find(".pet-window[data-pose=idle] .status-tag", GESTURE_MS + 5000);
  assert.equal((await pet.findAll(".bubble")).length, 0);
  const loops = await waitFor("the idle loops to be paced again", async () => {
    const found = await figureLoops(pet);
    return found.states.length > 0 && found.states.every((state) => state === "paused") ? found : undefined;
  }, 10_000);
  assert.ok(loops.pictures.every((count) => count < 40), JSON.stringify(loops));
});

test("a right click on B's pet opens its menu", async () => {
  const petWindow = await b.xWindow("pet");
  const before = new Set(await viewableWindows());
  const { width, height } = await geometry(petWindow);
  await clickIn(petWindow, Math.round(width / 2), Math.round(height / 2), 3);
  const menu = await waitFor("the pet's menu to pop up", async () => (await viewableWindows()).find((id) => !before.has(id)), 10_000);
  await photograph("root", shotPath("pet-b-menu"));
  // The menu holds the keyboard while it is open.
  await pressKeys("Escape");
  await waitFor("the pet's menu to close", async () => !(await viewableWindows()).includes(menu), 10_000);
});

// Whether the shell tells the page that nobody can see its figures move.
function motionPaused(pet) {
  return pet.executeAsync(`const done = arguments[0];
    window.__nookling.invoke("motion_state").then((state) => done(state.paused), (error) => done(String(error)));`);
}

test("B's pet stands still while B's panel covers it, and moves again when uncovered", async () => {
  const pet = await b.pet();
  const [petWindow, panelWindow] = [await b.xWindow("pet"), await b.xWindow("panel")];
  const [petArea, panelArea] = [await geometry(petWindow), await geometry(panelWindow)];
  // The user drags the panel over the pet: its lower edge at the screen's (1024 px high).
  await moveWindow(panelWindow, petArea.x - 40, 1024 - panelArea.height);
  await raiseWindow(panelWindow);
  await waitFor("the covered pet to be told nobody sees it", async () => (await motionPaused(pet)) === true, 10_000);
  await photograph("root", shotPath("pet-b-covered"));
  const held = await figureLoops(pet, 2000);
  assert.ok(held.states.length > 0 && held.pictures.every((count) => count === 1), JSON.stringify(held));

  await moveWindow(panelWindow, panelArea.x, panelArea.y);
  await waitFor("the uncovered pet to be told it is seen", async () => (await motionPaused(pet)) === false, 10_000);
  const moving = await figureLoops(pet, 3000);
  assert.ok(moving.states.every((state) => state === "paused") && Math.max(...moving.pictures) > 1, JSON.stringify(moving));
});
