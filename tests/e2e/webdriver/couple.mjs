// Two instances side by side on the 1280-pixel test screen, A's windows in the left half and
// B's in the right, and the pictures taken of them while a script runs.
import { writeFile } from "node:fs/promises";
import { after, afterEach, before } from "node:test";

import { Instance } from "./instance.mjs";
import { photograph } from "./x11.mjs";
import { shotPath } from "./world.mjs";

const SCREEN_HALF = 640;
// Where each profile's panel stands on the top edge.
const LEFT_EDGE = { "qa-a": 0, "qa-b": SCREEN_HALF };

// Starts qa-a and qa-b and places them apart: without a window manager they would cover each
// other, and a covered page draws no frames.
// When either fails to start, the one that did is stopped: a program left running would keep the
// script from ending until the test's time limit.
export async function startCouple() {
  const started = await Promise.allSettled([Instance.start("qa-a"), Instance.start("qa-b")]);
  const failed = started.find((outcome) => outcome.status === "rejected");
  const [a, b] = started.map((outcome) => outcome.value);
  try {
    if (failed) throw failed.reason;
    await a.placeAt(LEFT_EDGE["qa-a"]);
    await b.placeAt(LEFT_EDGE["qa-b"]);
  } catch (error) {
    await Promise.all([a?.stop(), b?.stop()]);
    throw error;
  }
  return [a, b];
}

// The program of one side of the couple started again (after it quit), in its own half.
export async function startAgain(profile) {
  const instance = await Instance.start(profile);
  try {
    await instance.placeAt(LEFT_EDGE[profile]);
  } catch (error) {
    await instance.stop();
    throw error;
  }
  return instance;
}

// The couple of a whole script: started before its first test and handed to `take`; after its
// last, whichever instances `held()` still names are stopped (a step may have quit or restarted one).
export function coupleForScript(take, held) {
  before(async () => take(await startCouple()));
  after(async () => {
    await Promise.all(held().map((instance) => instance?.stop()));
  });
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
// one to look at), with the element `scrollTo` names first scrolled to the middle when given.
// WebKit may hand back the frame before the latest change: take it after a step has been
// checked, not as the check.
// Being no check, a picture the engine does not hand over in time is reported and passed by.
export async function snapPanel(instance, name, scrollTo) {
  const panel = await instance.panel();
  if (scrollTo) await panel.scrollIntoView(await panel.find(scrollTo));
  let picture;
  try {
    picture = await panel.screenshot();
  } catch (error) {
    console.error(`no picture ${name} of ${instance.profile}: ${error.message}`);
    return;
  }
  await writeFile(shotPath(`${name}-${instance.profile}`), picture);
}
