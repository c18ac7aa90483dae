// Two instances used through their panels as a couple would, checked in the other panel and in
// the relay's log: pairing by code, a care action, a note and a drawing, the inbox and a reply,
// receipts reaching "shown", drafts surviving a restart, and revoking the pair.
import assert from "node:assert/strict";
import { test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { coupleForScript, photographEachStep, snapPanel, startAgain } from "./webdriver/couple.mjs";
import { entryOf, openMailBox, sendNote, sendSettled } from "./webdriver/letters.mjs";
import { PAIRED_STATUS, pairThroughPanels, UNPAIRED_STATUS } from "./webdriver/pairing.mjs";
import { waitForRelayLine, world } from "./webdriver/world.mjs";

const SHOWN = "已展示（不代表已读）";
// WebKit's automation types one UTF-16 unit per key: texts outside the basic plane are left to
// the page tests.
const NOTE = "晚上一起看月亮吧";
const REPLY = "好呀，八点见";
const DRAFT = "还没写完的草稿：记得带伞";

let a;
let b;
coupleForScript((couple) => ([a, b] = couple), () => [a, b]);
photographEachStep("panel-flow");
const snap = (instance, name) => snapPanel(instance, `panel-${name}`);

const sentToB = new Map();  // kind -> id of what A sent, read from B's inbox

test("both panels start connected and unpaired", async () => {
  for (const instance of [a, b]) {
    const panel = await instance.panel();
    await panel.waitForText("#peer-status", UNPAIRED_STATUS);
    await panel.find("#pair-create:not([disabled])");
  }
});

test("A's pairing code, typed into B as 1234-5678, pairs both after A checks the phrase", async () => {
  await pairThroughPanels(a, b, (owner) => snap(owner, "pairing"));
  await waitForRelayLine("the pairing", new RegExp(`paired (${world.devices["qa-a"]}|${world.devices["qa-b"]}) with`));
  await snap(a, "paired");
  await snap(b, "paired");
});

test("A sends a care action, a note and a drawing; B's inbox shows all three", async () => {
  const panelA = await a.panel();
  await panelA.click("#care-hug:not([disabled])");
  await sendSettled(panelA);

  await openMailBox(panelA);
  await sendNote(panelA, NOTE);

  const board = await panelA.clickUntil("#compose-tab-drawing", "svg.drawing-board");
  const { width, height } = await panelA.elementRect(board);
  // A zigzag across the middle of the board.
  await panelA.drag(board, [-0.3, -0.15, 0, 0.15, 0.3].map((f, i) => [width * f, height * (i % 2 ? -0.2 : 0.2)]));
  await panelA.clickText(".drawing-composer button.primary:not([disabled])", "寄出这张画");
  await sendSettled(panelA);

  const panelB = await b.panel();
  await openMailBox(panelB);
  for (const kind of ["hug", "note", "drawing"]) {
    sentToB.set(kind, await panelB.elementAttribute(await entryOf(panelB, kind), "data-action-id"));
  }
  await snap(b, "inbox");
});

test("B opens the letters, sees the note and the drawing, and replies to the note", async () => {
  const panelB = await b.panel();
  for (const kind of ["note", "drawing"]) {
    const entry = `#inbox article.received[data-kind="${kind}"]`;
    await panelB.find(`${entry} .open-letter:not([disabled])`);
    await panelB.clickUntil(`${entry} .open-letter:not([disabled])`, `${entry} ${kind === "note" ? ".note-text" : "svg.drawing-view"}`);
  }
  await panelB.waitForText(`#inbox article.received[data-kind="note"] .note-text`, NOTE);
  const strokes = await panelB.execute(
    "return document.querySelectorAll('#inbox article.received[data-kind=\"drawing\"] svg path, #inbox article.received[data-kind=\"drawing\"] svg polyline').length",
  );
  assert.ok(strokes > 0, "the received drawing shows its stroke");

  await panelB.clickElement(await panelB.find(`#inbox article.received[data-kind="note"] .reply-button`));
  await panelB.type("#note-text", REPLY);
  await panelB.click("#note-send:not([disabled])");
  await sendSettled(panelB);
  await panelB.waitForText(`#inbox article.received[data-kind="note"] .received-actions`, "已回应");
  await snap(b, "replied");

  const panelA = await a.panel();
  await openMailBox(panelA);
  const reply = `#inbox article.received[data-kind="note_reply"]`;
  await panelA.find(`${reply} .open-letter:not([disabled])`);
  await panelA.clickUntil(`${reply} .open-letter:not([disabled])`, `${reply} .note-text`);
  await panelA.waitForText(`#inbox article.received[data-kind="note_reply"] .note-text`, REPLY);
});

test("A's receipts of the note and the drawing reach shown", async () => {
  const panelA = await a.panel();
  await panelA.click("#receipts > summary");
  for (const kind of ["note", "drawing"]) {
    await panelA.waitForText("#receipts .receipt-line", `${sentToB.get(kind).slice(0, 8)} · ${SHOWN}`);
  }
  await snap(a, "receipts");
});

test("a note draft typed in A survives quitting and starting A again", async () => {
  let panelA = await a.panel();
  await openMailBox(panelA);
  await panelA.click("#compose-tab-text");
  await panelA.type("#note-text", DRAFT);
  await panelA.waitForText("#note-counter", `${[...DRAFT].length} / `);
  assert.equal(await a.quit(), true, "A ends by Ctrl+Q");
  a = await startAgain("qa-a");
  panelA = await a.panel();
  await panelA.waitForText("#peer-status", PAIRED_STATUS);
  await openMailBox(panelA);
  // The composer reads its draft once it knows the pair and the profile.
  await waitFor("the draft back in the note field", async () => (await panelA.value("#note-text")) === DRAFT);
});

test("revoking on A unpairs both", async () => {
  const panelA = await a.panel();
  await panelA.click("#settings-toggle");
  await panelA.click("#revoke-open");
  await snap(a, "revoke");
  await panelA.click("#revoke-confirm");
  for (const instance of [a, b]) {
    const panel = await instance.panel();
    await panel.waitForText("#peer-status", UNPAIRED_STATUS);
    await panel.find("#pair-create");
  }
  await waitForRelayLine("the pair dissolved by A", new RegExp(`dissolved by ${world.devices["qa-a"]}$`));
  await snap(a, "unpaired");
  await snap(b, "unpaired");
});

test("both programs end by Ctrl+Q", async () => {
  // One after the other: each quit focuses its own panel.
  assert.equal(await a.quit(), true);
  a = undefined;
  assert.equal(await b.quit(), true);
  b = undefined;
});
