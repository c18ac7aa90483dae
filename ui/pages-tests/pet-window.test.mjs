// The pet window's page in Chromium at its real size, inside a stand-in shell: the partner's
// figure from the atlas, a received hug with its caption and acknowledgement, the exit control.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deliver, DEFAULT_NATIVE_INFO, keepScreenshot, openPet, relayed, openApp } from "./support/pages.mjs";

let pages;
before(async () => {
  pages = await openApp();
});
after(async () => {
  await pages?.close();
});

const now = Date.now();
const peer = { avatar: "cool-cat", nickname: "桃桃", color: "peach", mood: "miss", activity: "focus", expires: 0, updated: 1 };
const snapshot = {
  connected: true,
  dnd: false,
  receive: true,
  server: "http://127.0.0.1:4318",
  actions: [],
  receipts: {},
  receiptOrder: [],
  paired: { id: "p1", peerId: "u2" },
  profile: { ...peer, avatar: "cloud", mood: "normal", activity: "free" },
  peerProfile: peer,
  peerPlace: { cityId: "shanghai", weather: true, distance: true, weatherData: { temperature: 21, code: 2, at: now, fetched: now } },
};

test("the pet page stands the partner's figure on a transparent page with its remark and tag", async () => {
  const { page, problems } = await openPet(pages, { snapshot });
  await page.locator(".pet-window .status-tag").waitFor();
  assert.equal(await page.evaluate(() => document.body.className), "pet-page");
  const backgrounds = await page.evaluate(() =>
    [document.documentElement, document.body].map((e) => getComputedStyle(e).backgroundColor),
  );
  assert.deepEqual(backgrounds, ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
  assert.equal(await page.locator(".bubble").innerText(), "上海现在多云，21°C，给TA一点关心吧。");
  assert.equal(await page.locator(".status-tag").innerText(), "想你 · 专注中");

  const figure = page.locator(".pet-theatre .pet-art");
  assert.equal(await figure.getAttribute("data-avatar"), "cool-cat");
  const box = await figure.boundingBox();
  assert.deepEqual([box.width, box.height], [195, 195]);
  // The figure stands centred with its lower edge 23 px above the window's bottom.
  assert.deepEqual([box.x, box.y + box.height], [(240 - 195) / 2, 250 - 23]);
  const atlas = await page.evaluate(async () => {
    const href = document.querySelector(".cat-sprite image").getAttribute("href");
    const image = new Image();
    image.src = href;
    await image.decode();
    return { href, width: image.naturalWidth, height: image.naturalHeight };
  });
  assert.match(atlas.href, /^\/assets\/cool-cat-atlas-v1-[\w-]+\.png$/);
  assert.deepEqual([atlas.width, atlas.height], [1254, 1254]);
  // Focused: the notepad picture, activity before mood.
  assert.equal(await page.locator(".cat-sprite").getAttribute("viewBox"), "320 937 307 317");
  await keepScreenshot(page, "pet-idle");
  await page.close();
  assert.deepEqual(problems, []);
});

test("a received hug plays with its caption and is acknowledged once; the exit control shows while interactive", async () => {
  const { page, problems } = await openPet(pages, {
    snapshot,
    nativeInfo: { ...DEFAULT_NATIVE_INFO, interactive: true },
  });
  await page.locator(".exit-interaction").waitFor();
  const hug = { id: "7d4f1a3e-93b0-4a51-9d3c-0c6f0b7f2a11", pairId: "p1", kind: "hug", at: now, expires: now + 600_000 };
  await deliver(page, "snapshot", { ...snapshot, actions: [hug] });
  assert.equal(await page.locator(".pet-window").getAttribute("data-pose"), "hug");
  assert.equal(await page.locator(".bubble").innerText(), "收到一个抱抱");
  assert.equal(await page.locator(".status-tag").count(), 0);
  await page.locator(".hug-hearts").waitFor();
  await page.waitForTimeout(1_000);
  assert.equal(await page.locator(".theatre-caption").innerText(), "抱紧一点，再紧一点");
  assert.deepEqual(await relayed(page), [{ op: "ui.shown", id: hug.id }]);
  await keepScreenshot(page, "pet-hug");

  await deliver(page, "opacity", 0.6);
  assert.equal(await page.locator(".pet-window").evaluate((e) => getComputedStyle(e).opacity), "0.6");
  await page.close();
  assert.deepEqual(problems, []);
});

test("while interactive, the caption of a gesture and the exit control stand clear of each other", async () => {
  const { page, problems } = await openPet(pages, { snapshot, nativeInfo: { ...DEFAULT_NATIVE_INFO, interactive: true } });
  await page.locator(".exit-interaction").waitFor();
  const pat = { id: "2b0c6a31-5d1e-4f7a-8c2b-6e1f0a9d3b42", pairId: "p1", kind: "pat", at: now, expires: now + 600_000 };
  await deliver(page, "snapshot", { ...snapshot, actions: [pat] });
  const caption = page.locator(".theatre-caption");
  await caption.waitFor();
  const [captionBox, pillBox] = [await caption.boundingBox(), await page.locator(".exit-interaction").boundingBox()];
  // The caption's line is the CJK font's own height, not a Latin one.
  assert.ok(captionBox.height >= 11 * 1.3, JSON.stringify(captionBox));
  const apart =
    captionBox.y + captionBox.height <= pillBox.y ||
    pillBox.y + pillBox.height <= captionBox.y ||
    captionBox.x + captionBox.width <= pillBox.x ||
    pillBox.x + pillBox.width <= captionBox.x;
  assert.ok(apart, `caption ${JSON.stringify(captionBox)} overlaps the exit control ${JSON.stringify(pillBox)}`);
  // Both stay inside the window.
  assert.ok(captionBox.y >= 0 && pillBox.y + pillBox.height <= 250, JSON.stringify({ captionBox, pillBox }));
  await keepScreenshot(page, "pet-interactive-caption");
  await page.close();
  assert.deepEqual(problems, []);
});

test("letters raise the envelope, the courier flies in, and the next day waits in its badge", async () => {
  const today = new Date();
  const inThree = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 3);
  const date = `${inThree.getFullYear()}-${String(inThree.getMonth() + 1).padStart(2, "0")}-${String(inThree.getDate()).padStart(2, "0")}`;
  const letter = (id) => ({ id, pairId: "p1", kind: "note", text: "早点睡", at: now, expires: now + 86_400_000 });
  const { page, problems } = await openPet(pages, {
    snapshot: {
      ...snapshot,
      peerProfile: { ...peer, avatar: "cloud", color: "lavender", mood: "happy", activity: "free" },
      peerPlace: undefined,
      actions: [letter("l1"), letter("l2")],
      delivery: { id: "d1", at: Date.now(), count: 2 },
      days: [{ id: "d", title: "见面", date, kind: "meet", annual: false, remind: 0, accepted: true, creator: "u2" }],
    },
  });
  await page.locator(".mail-receive").waitFor();
  assert.equal(await page.locator(".envelope").getAttribute("aria-label"), "打开信箱，2 封未读");
  assert.equal(await page.locator(".mail-caption").innerText(), "小信使送来心意啦 · 2 封");
  assert.equal(await page.locator(".pet-day").innerText(), "▦ 见面 · 还有 3 天");
  await page.waitForTimeout(2_000);
  await keepScreenshot(page, "pet-letters");
  await page.locator(".mail-scene").waitFor({ state: "detached", timeout: 6_000 });
  await page.close();
  assert.deepEqual(problems, []);
});
