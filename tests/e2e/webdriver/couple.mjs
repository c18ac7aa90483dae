// Two instances side by side on the 1280-pixel test screen, A's windows in the left half and
// B's in the right, and the pictures taken of them while a script runs.
import { writeFile } from "node:fs/promises";
import { afterEach } from "node:test";

import { Instance } from "./instance.mjs";
import { photograph } from "./x11.mjs";
import { shotPath } from "./world.mjs";

const SCREEN_HALF = 640;

// Starts qa-a and qa-b and places them apart: without a window manager they would cover each
// other, and a covered page draws no frames.
export async function startCouple() {
  const [a, b] = await Promise.all([Instance.start("qa-a"), Instance.start("qa-b")]);
  await a.placeAt(0);
  await b.placeAt(SCREEN_HALF);
  return [a, b];
}

// The whole screen after each test of the script, to look at when one fails.
export function photographEachStep(prefix) {
  let step = 0;
  afterEach(async () => {
    step += 1;
    await photograph("root", shotPath(`${prefix}-step-${step}`)).catch(() => {});
  });
}

// The panel's page as it is drawn (the two panels may overlap, so the page's own picture is the
// one to look at). WebKit may hand back the frame before the latest change: take it after a
// step has been checked, not as the check.
export async function snapPanel(instance, name) {
  await writeFile(shotPath(`${name}-${instance.profile}`), await (await instance.panel()).screenshot());
}
