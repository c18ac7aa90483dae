// The pet window's badges, captions and pass-through pill at the window's real size with the
// CJK font: in every combination of a running game, a gesture and pass-through, none of them
// covers another or the figure's face.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliver, DEFAULT_NATIVE_INFO, keepScreenshot, openPet, PET_WINDOW, pagesForTests } from "./support/pages.mjs";

const pages = pagesForTests({ app: true });

const now = Date.now();
const peer = { nickname: "桃桃", color: "peach", mood: "happy", activity: "free", expires: 0, updated: 1 };
const base = {
  connected: true,
  dnd: false,
  receive: true,
  server: "http://127.0.0.1:4318",
  receipts: {},
  receiptOrder: [],
  paired: { id: "p1", peerId: "u2" },
  profile: { ...peer, avatar: "cloud", nickname: "我", mood: "normal" },
  peerPlace: { cityId: "shanghai", weather: true, distance: true, weatherData: { temperature: 21, code: 2, at: now, fetched: now } },
};
// An unread letter keeps the envelope beside the figure in every case.
const letter = { id: "l1", pairId: "p1", kind: "note", text: "早点睡", at: now, expires: now + 86_400_000 };
const inDays = (n) => {
  const d = new Date(Date.now() + n * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};
const longDay = { id: "d", title: "第一次一起去海边看日出的纪念日", date: inDays(123), kind: "meet", annual: false, remind: 0, accepted: true, creator: "u2" };

// The atlas draws the cool cat's face in the same part of every cell (measured on the atlas).
const CAT_FACE = { left: 0.22, top: 0.27, right: 0.76, bottom: 0.52 };

async function faceBox(page, avatar) {
  if (avatar === "cloud") return page.locator(".pet-theatre .face").boundingBox();
  const art = await page.locator(".pet-theatre .pet-art").boundingBox();
  return {
    x: art.x + art.width * CAT_FACE.left,
    y: art.y + art.height * CAT_FACE.top,
    width: art.width * (CAT_FACE.right - CAT_FACE.left),
    height: art.height * (CAT_FACE.bottom - CAT_FACE.top),
  };
}

const PARTS = ["bubble", "pet-day", "theatre-caption", "exit-interaction", "status-tag", "envelope"];

const apart = (a, b) => a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;

// What shows in each case follows from the view's rules (a captioned gesture hides the badges
// and the tag, pass-through off hides the tag); the table says so, so a missing part fails too.
const cases = [];
for (const avatar of ["cloud", "cool-cat"]) {
  for (const badge of ["none", "game", "day"]) {
    for (const gesture of ["none", "hug", "pat"]) {
      for (const interactive of [false, true]) {
        const shown = ["bubble", "envelope"];
        if (gesture === "none") {
          if (badge !== "none") shown.push("pet-day");
          if (!interactive) shown.push("status-tag");
        } else shown.push("theatre-caption");
        if (interactive) shown.push("exit-interaction");
        cases.push({ avatar, badge, gesture, interactive, shown: shown.sort() });
      }
    }
  }
}

test("badge, captions, pill, tag and envelope stand clear of each other and of the face in every combination", async () => {
  // Every case runs, and the faults of all of them are told together.
  const faults = [];
  for (const c of cases) {
    const name = `pet-layout-${c.avatar}-${c.badge}-${c.gesture}-${c.interactive ? "interactive" : "through"}`;
    const snapshot = {
      ...base,
      peerProfile: { ...peer, avatar: c.avatar },
      actions: [letter],
      game: c.badge === "game" ? { phase: "playing", isCreator: true } : undefined,
      days: c.badge === "day" ? [longDay] : [],
    };
    const { page, problems } = await openPet(pages.app, { snapshot, nativeInfo: { ...DEFAULT_NATIVE_INFO, interactive: c.interactive } });
    // The figure held still, as the desktop's reduced-motion setting holds it.
    await page.emulateMedia({ reducedMotion: "reduce" });
    if (c.gesture !== "none") {
      const gesture = { id: "g1", pairId: "p1", kind: c.gesture, at: now, expires: now + 600_000 };
      await deliver(page, "snapshot", { ...snapshot, actions: [letter, gesture] });
      // Into the gesture's own phase, where the figure acts it out.
      await page.locator(".pet-theatre.phase-1").waitFor();
    }
    const boxes = {};
    for (const part of PARTS) {
      const found = page.locator(`.pet-window .${part}`);
      if ((await found.count()) > 0 && (await found.isVisible())) boxes[part] = await found.boundingBox();
    }
    const present = Object.keys(boxes).sort();
    if (present.join() !== c.shown.join()) faults.push(`${name}: shows ${present.join()} instead of ${c.shown.join()}`);
    const all = { ...boxes, face: await faceBox(page, c.avatar) };
    const names = Object.keys(all);
    for (const [i, a] of names.entries()) {
      const box = all[a];
      if (!(box.x >= 0 && box.y >= 0 && box.x + box.width <= PET_WINDOW.width && box.y + box.height <= PET_WINDOW.height)) {
        faults.push(`${name}: ${a} leaves the window ${JSON.stringify(box)}`);
      }
      for (const b of names.slice(i + 1)) {
        if (!apart(box, all[b])) faults.push(`${name}: ${a} ${JSON.stringify(box)} meets ${b} ${JSON.stringify(all[b])}`);
      }
    }
    // The badges stand under the figure, never over its body.
    const stage = await page.locator(".pet-theatre").boundingBox();
    if (boxes["pet-day"] && boxes["pet-day"].y < stage.y + stage.height) {
      faults.push(`${name}: the badge ${JSON.stringify(boxes["pet-day"])} covers the figure ${JSON.stringify(stage)}`);
    }
    // The game's badge reads whole, beside the pill too; a long day title may be cut.
    if (c.badge === "game" && boxes["pet-day"]) {
      const cut = await page.locator(".pet-day").evaluate((badge) => badge.scrollWidth > badge.clientWidth);
      if (cut) faults.push(`${name}: the game's badge is cut`);
    }
    // Every line is the CJK font's own height, not a Latin one.
    for (const part of ["pet-day", "theatre-caption", "status-tag"]) {
      if (boxes[part] && boxes[part].height < 10 * 1.4 + 6) faults.push(`${name}: ${part} is a Latin line high ${JSON.stringify(boxes[part])}`);
    }
    await keepScreenshot(page, name);
    await page.close();
    faults.push(...problems.map((problem) => `${name}: ${problem}`));
  }
  assert.deepEqual(faults, []);
});
