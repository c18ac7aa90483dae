// The pet window holds exactly the page's current picture, read from the X server as the
// window's own pixels (alpha included): after the partner's figure changes and changes back,
// after a gesture ends, and while a caption is replaced by a shorter one, nothing of an earlier
// picture stays behind. The desktop asks for reduced motion, so the figures stand still and two
// pictures of the same state match pixel for pixel.
// Usage (through webdriver_test.sh): pet_pixels.test.mjs WINDOW_PIXELS
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { waitFor } from "./webdriver/client.mjs";
import { startCouple } from "./webdriver/couple.mjs";
import { pairThroughPanels } from "./webdriver/pairing.mjs";
import { differingPixels } from "./webdriver/x11.mjs";
import { shotPath, world } from "./webdriver/world.mjs";

const run = promisify(execFile);
const windowPixels = process.argv[2];
if (!windowPixels) throw new Error("usage: pet_pixels.test.mjs WINDOW_PIXELS");

const GESTURE_MS = 5200;
// Two pictures of one state in the window may differ by the compositor's rounding: a step or two
// of a channel, and now and then a few pixels of an edge. A ghost differs in thousands.
const SAME_FUZZ = "4%";
const SAME_SLACK = 40;
// Colour channels may differ by this much between the window and the page's own screenshot,
// which WebKit draws on another path; a ghost differs by far more.
const RENDER_FUZZ = "12%";
// Pixels allowed to differ beyond that: the anti-aliased rims of text drawn on two paths.
const RENDER_SLACK = 150;

let a;
let b;
before(async () => {
  // GTK's own setting, as a desktop's "reduce animation" switch writes it: the pages see
  // prefers-reduced-motion and the figures hold still.
  const gtkConfig = path.join(process.env.XDG_CONFIG_HOME, "gtk-3.0");
  await mkdir(gtkConfig, { recursive: true });
  await writeFile(path.join(gtkConfig, "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  [a, b] = await startCouple();
  await pairThroughPanels(a, b);
});
after(async () => {
  await Promise.all([a?.stop(), b?.stop()]);
});

let shots = 0;
// B's pet window as the X server holds it, laid on a plain `background` as a screen shows it,
// as a PNG named after `name`. Grey shows a ghost whether it is darker or lighter than the
// figure; the page's own screenshot is drawn over black.
async function petWindowPicture(name, background = "gray50") {
  const file = path.join(world.work, `pet-b-${++shots}.pam`);
  await run(windowPixels, [await b.xWindow("pet"), file]);
  const png = shotPath(`pet-b-window-${name}`);
  await run("convert", [file, "-background", background, "-flatten", png]);
  return png;
}

// Waits until B's pet window holds the same picture as `reference` (within `fuzz`), taking a
// new picture each time.
async function windowMatches(what, reference, { background, fuzz = SAME_FUZZ, slack = SAME_SLACK, timeoutMs = 6000 } = {}) {
  let last = Infinity;
  try {
    await waitFor(what, async () => {
      const now = await petWindowPicture(what.replace(/\W+/g, "-"), background);
      last = await differingPixels(reference, now, fuzz);
      return last <= slack;
    }, timeoutMs);
  } catch {
    assert.fail(`${what}: ${last} pixels of B's pet window still differ (pictures in ${world.shots})`);
  }
}

async function chooseAvatar(instance, name) {
  const panel = await instance.panel();
  if ((await panel.findAll("#avatar .avatar-options")).length === 0) await panel.clickText("#avatar .text-button", "切换角色 / 更新状态");
  await panel.clickText("#avatar .avatar-option", name);
  await panel.clickText("#avatar button.primary", "保存角色与状态");
}

async function petShows(avatar) {
  const pet = await b.pet();
  await pet.find(`.pet-window[data-pose=idle] .pet-art[data-avatar=${avatar}]`, 15_000);
  return pet;
}

let first;
test("the figures stand still: the desktop asks for reduced motion", async () => {
  const pet = await petShows("cloud");
  assert.equal(await pet.execute("return matchMedia('(prefers-reduced-motion: reduce)').matches", []), true);
  // The first picture, once two in a row agree: the page has settled.
  let previous;
  first = await waitFor("B's pet window to settle", async () => {
    const now = await petWindowPicture("first");
    const settled = previous !== undefined && (await differingPixels(previous, now, SAME_FUZZ)) <= SAME_SLACK;
    previous = now;
    return settled ? now : undefined;
  }, 20_000);
});

test("the partner's figure changes to the cat and back: the window is its first picture again", async () => {
  await chooseAvatar(a, "B · 高冷猫系");
  await petShows("cool-cat");
  const cat = await petWindowPicture("cat");
  assert.ok((await differingPixels(first, cat)) > 1000, "the cat is drawn in the window");
  await chooseAvatar(a, "奶油云朵");
  await petShows("cloud");
  await windowMatches("the cloud again", first);
});

test("a caption replaced by a shorter one leaves nothing of the longer one", async () => {
  await (await a.panel()).click("#care-hug:not([disabled])");
  const pet = await b.pet();
  await pet.find(".pet-theatre[data-phase='2'] .theatre-caption", GESTURE_MS);
  assert.equal(await pet.text(".theatre-caption"), "再抱一小会儿");
  // The page's own picture of this moment (WebKit draws it over black), and the window's.
  const page = shotPath("pet-b-page-short-caption");
  await writeFile(page, await pet.screenshot());
  await windowMatches("the short caption", page, { background: "black", fuzz: RENDER_FUZZ, slack: RENDER_SLACK, timeoutMs: 1200 });
});

test("the gesture ends: the window is the idle picture again", async () => {
  const pet = await b.pet();
  await pet.find(".pet-window[data-pose=idle] .status-tag", GESTURE_MS + 5000);
  await windowMatches("the idle figure after the hug", first);
});
