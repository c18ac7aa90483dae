// Drives the shared pet house in the room's pet tab inside a stand-in desktop shell (the pet
// record arrives in the snapshots as the session window publishes them; the requests are read
// from the bridge), and the pet's sprite clock on the developer page of the animals.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deliver, keepScreenshot, openApp, openPanel, pairedSnapshot, relayed } from "./support/pages.mjs";
import { PEER_ID, roomRecord, SELF } from "./support/room.mjs";

const PEER = { avatar: "cool-cat", nickname: "桃桃", color: "peach", mood: "happy", activity: "free", expires: 0, updated: 0 };
const ME = { avatar: "cloud", nickname: "小云朵", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 };
const DAY = "2026-03-15";
const PET = { kind: "dog", name: "豆豆", experience: 0, accepted: true, creator: SELF, care: {}, decoration: "none", day: DAY };

const withPet = (pet, extra = {}) =>
  pairedSnapshot({ profile: ME, peerProfile: PEER, peerOnline: true, room: roomRecord(pet === undefined ? {} : { pet }), ...extra });

let pages;
before(async () => {
  pages = await openApp();
});
after(async () => {
  await pages?.close();
});

async function openPetTab(snapshot) {
  const opened = await openPanel(pages, { shell: { snapshot } });
  await opened.page.locator(".room-tabs").getByRole("button", { name: "宠物" }).click();
  return opened;
}

// The house's own controls, leaving out the local preview's pose buttons.
const houseButton = (page, name) => page.locator(".house > .row button, .house > button").filter({ hasText: new RegExp(`^${name}$`) });
const lastRelayed = async (page) => (await relayed(page)).at(-1);

test("the house's road: proposal, answer, care with its marks, growth, decorations, photo and album", async () => {
  const { page, problems } = await openPetTab(withPet(undefined));
  const house = page.locator(".house");
  assert.equal(await house.locator("h3").first().innerText(), "我们一起养大的小家伙");

  // Adopt: a dog named as typed.
  await house.getByLabel("想养谁？").selectOption("dog");
  assert.equal(await house.locator(".animal-sprite").getAttribute("aria-label"), "小狗 · 待机");
  const name = house.getByLabel("一起取个名字");
  assert.equal(await name.inputValue(), "团团");
  await name.fill("   ");
  assert.equal(await houseButton(page, "邀请TA一起领养").isDisabled(), true);
  await name.fill("豆豆");
  await keepScreenshot(page, "pet-house-adoption");
  await houseButton(page, "邀请TA一起领养").click();
  assert.deepEqual(await relayed(page), [{ op: "pet.adopt", kind: "dog", name: "豆豆" }]);

  // My proposal waits for the partner; the partner's proposal is mine to answer.
  await deliver(page, "snapshot", withPet({ ...PET, accepted: false }));
  assert.match(await house.innerText(), /等TA一起确认领养。/);
  assert.equal(await houseButton(page, "一起养它").count(), 0);
  await deliver(page, "snapshot", withPet({ ...PET, accepted: false, creator: PEER_ID }));
  await keepScreenshot(page, "pet-house-proposal");
  await houseButton(page, "一起养它").click();
  assert.deepEqual(await lastRelayed(page), { op: "pet.respond", accept: true });

  // Care: marked once the service lists it under my id; the partner's count beside it.
  await deliver(page, "snapshot", withPet({ ...PET, experience: 4, care: { [PEER_ID]: ["play"] } }));
  assert.match(await house.innerText(), /豆豆 · 成长 4/);
  assert.match(await house.innerText(), /TA今天照顾了 1 次。5成长解锁合照，10解锁项圈，20解锁围巾。/);
  assert.equal(await houseButton(page, "留下今日合照").isDisabled(), true);
  await houseButton(page, "喂饭").click();
  assert.deepEqual(await lastRelayed(page), { op: "pet.care", kind: "feed" });
  assert.equal(await houseButton(page, "喂饭").isDisabled(), true, "the care on its way waits");
  assert.equal(await houseButton(page, "陪玩").isDisabled(), false, "the other controls stay usable");
  const cared = { ...PET, experience: 5, care: { [SELF]: ["feed"], [PEER_ID]: ["play"] }, last: { kind: "feed", at: Date.now() } };
  await deliver(page, "snapshot", withPet(cared));
  assert.equal(await houseButton(page, "喂饭 ✓").isDisabled(), true);
  assert.equal(await houseButton(page, "陪玩").isDisabled(), false);
  assert.equal(await house.locator(":scope > .animal-sprite").getAttribute("data-pose"), "feed");

  // Growth marks: 5 the photo, 10 the collar, 20 the scarf.
  const unlocked = async () => {
    const out = [];
    for (const label of ["不戴装饰", "戴项圈", "戴围巾", "留下今日合照"]) if (!(await houseButton(page, label).isDisabled())) out.push(label);
    return out;
  };
  assert.deepEqual(await unlocked(), ["不戴装饰", "留下今日合照"]);
  await deliver(page, "snapshot", withPet({ ...cared, experience: 10 }));
  assert.deepEqual(await unlocked(), ["不戴装饰", "戴项圈", "留下今日合照"]);
  await houseButton(page, "戴项圈").click();
  assert.deepEqual(await lastRelayed(page), { op: "pet.decorate", decoration: "collar" });
  await deliver(page, "snapshot", withPet({ ...cared, experience: 20, decoration: "collar" }));
  assert.deepEqual(await unlocked(), ["不戴装饰", "戴项圈", "戴围巾", "留下今日合照"]);
  assert.equal(await house.locator(":scope > .animal-sprite .animal-accessory").count(), 1);

  // Today's photo, then the album.
  await houseButton(page, "留下今日合照").click();
  assert.deepEqual(await lastRelayed(page), { op: "pet.photo" });
  const at = Date.UTC(2026, 2, 14, 16, 30);
  const photo = { id: "photo-1", at, kind: "dog", name: "豆豆", decoration: "collar" };
  await deliver(page, "snapshot", withPet({ ...cared, experience: 21, decoration: "collar", photos: [photo] }));
  assert.equal(await houseButton(page, "留下今日合照").isDisabled(), true, "a photo taken at 16:30 UTC is the next day's");
  assert.equal(await house.locator("h4").innerText(), "我们的合照册 · 最多12张");
  await house.locator(".row").last().locator("button").click();
  const frame = house.locator(".house-photo");
  assert.deepEqual(await frame.locator("[data-avatar]").evaluateAll((all) => all.map((a) => a.getAttribute("data-avatar"))), ["cloud", "cool-cat"]);
  assert.equal(await frame.locator(".animal-sprite").getAttribute("data-frame"), "0");
  assert.match(await frame.locator("p").innerText(), /^豆豆 · \d+\/\d+ \d\d:\d\d$/);
  await keepScreenshot(page, "pet-house");

  // A refusal all the same shows the service's text, and the next snapshot frees the controls.
  await houseButton(page, "清洁").click();
  await deliver(page, "snapshot", withPet({ ...cared, experience: 21 }, { error: "今天已经做过这项照顾啦" }));
  assert.equal(await houseButton(page, "清洁").isDisabled(), false);
  await page.close();
  assert.deepEqual(problems, []);
});

test("a pet record that cannot be read shows a placeholder in the house, and the rest of the tab stays", async () => {
  const { page, problems } = await openPetTab(withPet({ kind: "dog", malformed: true, name: "", experience: 0, accepted: false, creator: "", care: {}, decoration: "none", day: "" }));
  assert.match(await page.locator(".house").innerText(), /小家伙的信息暂时读不出来/);
  assert.equal(await page.locator(".weather-whisper").count(), 1);
  await page.close();
  assert.deepEqual(problems, []);
});

// A moment on a whole loop of every pose (six frames of 180, 200, 360 or 500 ms).
const LOOP_START = 1_800_000_000_000 - (1_800_000_000_000 % 54_000);

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// The animals page on a page clock that the test moves. Once loaded, the clock stops on a whole
// loop and the page is hidden and shown again, which restarts every sprite's clock there.
async function openAnimals() {
  const page = await pages.context.newPage();
  await page.setViewportSize({ width: 570, height: 770 });
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.clock.install({ time: LOOP_START - 54_000 });
  await page.goto(`${pages.origin}/index.html?view=animals`, { waitUntil: "load" });
  await page.locator(".animal-gallery .animal-sprite").first().waitFor();
  await page.clock.pauseAt(LOOP_START);
  await setHidden(page, true);
  await setHidden(page, false);
  return { page, problems };
}

const catFrame = (page) => page.locator(".animal-sprite").first().getAttribute("data-frame");

// A change of the media settings reaches the page on its own time: wait (in real time) for it.
async function frameBecomes(page, frame) {
  for (let i = 0; i < 50 && (await catFrame(page)) !== frame; i++) await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(await catFrame(page), frame);
}

test("the sprite's clock advances at its frame time and stands still while hidden or under reduced motion", async () => {
  const { page, problems } = await openAnimals();
  assert.equal(await catFrame(page), "0");
  await page.clock.runFor(240);
  assert.equal(await catFrame(page), "0");
  await page.clock.runFor(120);
  assert.equal(await catFrame(page), "1", "idle shows a new frame every 360 ms");
  // The sleep pose runs at 500 ms a frame from the same clock.
  await page.locator(".card.house").first().getByRole("button", { name: "睡觉" }).click();
  await page.clock.runFor(1_200 - 360);
  assert.equal(await catFrame(page), "2");

  await setHidden(page, true);
  await page.clock.runFor(3_500);
  assert.equal(await catFrame(page), "2", "no frames while the page is hidden");
  // Shown again, the clock restarts from the current time: 4,700 ms into the loops.
  const sleepFrame = (ms) => String(Math.floor(ms / 500) % 6);
  await setHidden(page, false);
  assert.equal(await catFrame(page), sleepFrame(4_700));
  await page.clock.runFor(840);
  assert.equal(await catFrame(page), sleepFrame(5_540));

  await page.emulateMedia({ reducedMotion: "reduce" });
  await frameBecomes(page, "0");
  await page.clock.runFor(2_000);
  assert.equal(await catFrame(page), "0", "reduced motion shows the first frame");
  // Motion allowed again, the clock restarts from the current time.
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await frameBecomes(page, sleepFrame(7_540));
  await page.clock.runFor(480);
  assert.equal(await catFrame(page), sleepFrame(8_020));
  await page.locator(".card.house").first().getByLabel("装饰预览").selectOption("scarf");
  await keepScreenshot(page, "animals");
  await page.close();
  assert.deepEqual(problems, []);
});
