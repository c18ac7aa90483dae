// The drawing composer and the drawing view in Chromium, drawn with the mouse.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliverSnapshot, openBlock, openPanel, pagesForTests, pairedSnapshot, relayed } from "./support/pages.mjs";
import { openMailBox } from "./support/room.mjs";

const KEY = "drawing:http://127.0.0.1:4318:pair-1:default";
const pages = pagesForTests({ harness: true, app: true });

async function openComposer(draft) {
  const opened = await openBlock(pages.harness, "drawing-composer", pairedSnapshot(), draft ? { [KEY]: JSON.stringify(draft) } : {});
  const { page } = opened;
  const board = page.getByRole("img", { name: "绘画画板" });
  await board.waitFor();
  const box = await board.boundingBox();
  // Board units to screen pixels.
  const at = (x, y) => [box.x + (x / 512) * box.width, box.y + (y / 400) * box.height];
  return { ...opened, board, box, at };
}

const strokesOnBoard = (board) => board.locator("polyline").count();
// The draft once the page has drawn and saved what it was last given.
const storedDraft = (page) =>
  page.evaluate(async (key) => {
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return JSON.parse(localStorage.getItem(key) ?? "null");
  }, KEY);
const message = (page) => page.getByRole("status").textContent();

async function tap(page, [x, y]) {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.up();
}

function strokes(count, points) {
  return Array.from({ length: count }, (_, i) => ({ color: "#604c47", width: 7, points: Array.from({ length: points[i] ?? points[0] }, () => [5, 5]) }));
}

test("a drawing made with the mouse is kept as a draft, sent, and cleared once stored", async () => {
  const { page, board, at, problems } = await openComposer();
  await page.mouse.move(...at(100, 100));
  await page.mouse.down();
  for (let x = 110; x <= 200; x += 10) await page.mouse.move(...at(x, 100 + (x - 100) / 2));
  await page.mouse.up();
  await tap(page, at(300, 300));
  assert.equal(await strokesOnBoard(board), 2);
  const draft = await storedDraft(page);
  assert.equal(draft.strokes.length, 2);
  assert.equal(draft.strokes[1].points.length, 1);

  await page.reload({ waitUntil: "load" });
  await board.waitFor();
  assert.equal(await strokesOnBoard(board), 2, "the draft survives a reload");

  await page.getByRole("button", { name: "寄出这张画 ↗" }).click();
  const [command] = await relayed(page);
  assert.equal(command.op, "action.send");
  assert.equal(command.kind, "drawing");
  assert.deepEqual(command.drawing, draft);
  assert.equal(await page.getByRole("button", { name: "正在寄出…" }).isDisabled(), true);
  await tap(page, at(400, 50));
  assert.equal(await strokesOnBoard(board), 2, "nothing is drawn while sending");

  await deliverSnapshot(page, pairedSnapshot({ receipts: { [command.id]: "stored" }, receiptOrder: [command.id] }));
  await page.getByRole("button", { name: "寄出这张画 ↗" }).waitFor();
  assert.equal(await strokesOnBoard(board), 0);
  assert.equal(await storedDraft(page), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test("the 101st stroke is refused until strokes are undone", async () => {
  const { page, board, at } = await openComposer();
  for (let i = 0; i < 100; i++) await tap(page, at(10 + (i % 20) * 25, 20 + Math.floor(i / 20) * 60));
  assert.equal(await strokesOnBoard(board), 100);
  await tap(page, at(256, 380));
  assert.equal(await strokesOnBoard(board), 100);
  assert.equal(await message(page), "这张画已经很丰富啦，请撤销部分笔画或清空后再画");
  await page.getByRole("button", { name: "撤销" }).click();
  await tap(page, at(256, 380));
  assert.equal(await strokesOnBoard(board), 100);
  assert.deepEqual((await storedDraft(page)).strokes.at(-1).points, [[256, 380]]);
  assert.equal(await page.getByRole("button", { name: "寄出这张画 ↗" }).isEnabled(), true);
  await page.close();
});

test("a stroke stops at 1,200 points and the drawing at 5,000", async () => {
  let { page, board, box, at } = await openComposer({ strokes: strokes(3, [1200]) });
  assert.equal(await strokesOnBoard(board), 3);
  // One long zigzag of 1,300 moves, each far enough to count. The mouse presses and lifts; the
  // moves in between are dispatched inside the page for the mouse's pointer, since each move
  // sent from outside waits for a frame.
  await page.evaluate(() => {
    document.querySelector(".drawing-board").addEventListener("pointerdown", (e) => (window.__pointer = e.pointerId), { once: true });
  });
  await page.mouse.move(...at(10, 10));
  await page.mouse.down();
  await page.evaluate((box) => {
    const board = document.querySelector(".drawing-board");
    for (let i = 1; i <= 1300; i++) {
      const [x, y] = [10 + (i % 2) * 40, 10 + (i % 250)];
      const init = { pointerId: window.__pointer, bubbles: true, clientX: box.x + (x / 512) * box.width, clientY: box.y + (y / 400) * box.height };
      board.dispatchEvent(new PointerEvent("pointermove", init));
    }
  }, box);
  await page.mouse.up();
  let draft = await storedDraft(page);
  assert.equal(draft.strokes[3].points.length, 1200);
  assert.equal(await message(page), "笔画已达到上限，可以撤销或发送这张画");

  // 4,999 points in all: a new stroke still starts, reaching 5,000, and no move adds to it.
  await page.close();
  ({ page, at } = await openComposer({ strokes: strokes(5, [1200, 1200, 1200, 1200, 199]) }));
  await page.mouse.move(...at(100, 100));
  await page.mouse.down();
  for (let x = 110; x < 200; x += 10) await page.mouse.move(...at(x, 100));
  await page.mouse.up();
  draft = await storedDraft(page);
  assert.equal(draft.strokes.length, 6);
  assert.deepEqual(draft.strokes[5].points, [[100, 100]]);
  assert.equal(await message(page), "笔画已达到上限，可以撤销或发送这张画");
  await tap(page, at(300, 300));
  assert.equal((await storedDraft(page)).strokes.length, 6);
  assert.equal(await message(page), "这张画已经很丰富啦，请撤销部分笔画或清空后再画");
  await page.close();
});

test("a received drawing of the wrong shape shows its placeholder beside a good one", async () => {
  const at = Date.now();
  const action = (id, drawing) => ({ id, pairId: "pair-1", kind: "drawing", drawing, at, expires: at + 86_400_000 });
  const { page, problems } = await openBlock(
    pages.harness,
    "drawing-view",
    pairedSnapshot({
      actions: [
        action("good", { strokes: [{ color: "#db867e", width: 14, points: [[20, 20], [200, 120]] }] }),
        action("bad", { strokes: [{ color: "#db867e", width: 14, points: [[20, "x"]] }] }),
        action("missing", undefined),
      ],
    }),
  );
  const good = page.locator('article[data-id="good"]');
  await good.getByRole("img", { name: "手绘小纸条" }).waitFor();
  for (const id of ["bad", "missing"]) {
    const entry = page.locator(`article[data-id="${id}"]`);
    assert.equal(await entry.locator("svg").count(), 0);
    assert.equal(await entry.innerText(), "这幅小画的内容无法识别，暂时不能显示");
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test("in the panel, the drawing tab keeps its draft per profile, survives a failed send and clears on delivery", async () => {
  const { page, problems } = await openPanel(pages.app, {
    shell: { snapshot: pairedSnapshot(), nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: "qa-a", server: "http://127.0.0.1:4318" } },
  });
  const key = "drawing:http://127.0.0.1:4318:pair-1:qa-a";
  await openMailBox(page);
  await page.getByRole("tab", { name: "画一画" }).click();
  const board = page.getByRole("img", { name: "绘画画板" });
  await board.scrollIntoViewIfNeeded();
  const box = await board.boundingBox();
  await page.mouse.move(box.x + 40, box.y + 40);
  await page.mouse.down();
  await page.mouse.move(box.x + 140, box.y + 90);
  await page.mouse.up();
  assert.equal((await page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key)).strokes.length, 1);

  // Leaving the tab and coming back finds the same drawing.
  await page.getByRole("tab", { name: "写纸条" }).click();
  await page.getByRole("tab", { name: "画一画" }).click();
  assert.equal(await board.locator("polyline").count(), 1);

  await page.getByRole("button", { name: "寄出这张画 ↗" }).click();
  const [sent] = await relayed(page);
  assert.equal(sent.kind, "drawing");
  await deliverSnapshot(page, pairedSnapshot({ receipts: { [sent.id]: "failed" }, receiptOrder: [sent.id], error: "未收到确认，请核实后再操作" }));
  assert.equal(await board.locator("polyline").count(), 1);
  await page.getByRole("button", { name: "寄出这张画 ↗" }).click();
  const again = (await relayed(page))[1];
  assert.notEqual(again.id, sent.id);
  await deliverSnapshot(page, pairedSnapshot({ receipts: { [sent.id]: "failed", [again.id]: "accepted" }, receiptOrder: [sent.id, again.id] }));
  assert.equal(await board.locator("polyline").count(), 0);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), key), null);
  assert.deepEqual(problems, []);
  await page.close();
});
