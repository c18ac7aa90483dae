// The relay service restarted in the middle of a couple's session: both programs find it again
// on their own, the letter sent before the restart is still in B's inbox once, and the one sent
// after it arrives once too.
import assert from "node:assert/strict";
import { test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { coupleForScript, photographEachStep, snapPanel } from "./webdriver/couple.mjs";
import { entryIds, openMailBox, sendNote } from "./webdriver/letters.mjs";
import { PAIRED_STATUS, pairThroughPanels } from "./webdriver/pairing.mjs";
import { relayLines, restartRelay, world } from "./webdriver/world.mjs";

const BEFORE = "重启前的信";
const AFTER = "重启后的信";

let a;
let b;
coupleForScript((couple) => ([a, b] = couple), () => [a, b]);
photographEachStep("relay-restart");

// B's notes once both letters' ids are known to the inbox; each id shown once.
async function notesInB(count) {
  const panelB = await b.panel();
  await openMailBox(panelB);
  return waitFor(`${count} notes in B's inbox`, async () => {
    const ids = await entryIds(panelB, "note");
    return ids.length >= count ? ids : undefined;
  });
}

const logins = async () => (await relayLines()).filter((line) => / login device=/.test(line)).length;

test("a paired couple exchanges a note", async () => {
  await pairThroughPanels(a, b);
  const panelA = await a.panel();
  await openMailBox(panelA);
  await sendNote(panelA, BEFORE);
  assert.equal((await notesInB(1)).length, 1);
});

test("after the relay restarts, both programs log in again and show the partner online", async () => {
  const loginsBefore = await logins();
  await restartRelay();
  await waitFor("both programs to log in to the new relay", async () => (await logins()) >= loginsBefore + 2, 60_000);
  for (const instance of [a, b]) await (await instance.panel()).waitForText("#peer-status", PAIRED_STATUS, 60_000);
  const devices = Object.values(world.devices);
  const after = (await relayLines()).slice(-50).join("\n");
  for (const device of devices) assert.match(after, new RegExp(`login device=${device}`));
});

test("the note from before is still there once and the new one arrives once", async () => {
  const panelA = await a.panel();
  await openMailBox(panelA);
  await sendNote(panelA, AFTER);
  const ids = await notesInB(2);
  assert.equal(ids.length, 2, `B's notes: ${ids.join(", ")}`);
  assert.equal(new Set(ids).size, 2, "no note is shown twice");
  await snapPanel(b, "relay-restart-inbox");
});

test("both programs end by Ctrl+Q", async () => {
  assert.equal(await a.quit(), true);
  a = undefined;
  assert.equal(await b.quit(), true);
  b = undefined;
});
