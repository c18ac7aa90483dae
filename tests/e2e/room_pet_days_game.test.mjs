// The shared room's pet tab and "we" tab used by two paired instances through their panels, with
// the relay service in between: A proposes a cat and B adopts it with A, both care for it and each
// sees the other's care; A adds a shared day and B confirms it; a rapport game goes from A's
// invitation (which B takes up from its pet's badge) through three sealed rounds to both answers
// revealed on both sides, with B quitting and coming back while A's first answer waits sealed.
// The pets' game badges and the pet menu's game item land on the game itself (its fold open and
// in view), and "⚙" brings the settings card into view.
// Checked in the other panel, on both pets' badges and in the relay's log.
import assert from "node:assert/strict";
import { test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { coupleForScript, photographEachStep, snapPanel, startAgain } from "./webdriver/couple.mjs";
import { PAIRED_STATUS, pairThroughPanels } from "./webdriver/pairing.mjs";
import { leaveForChatTop, openRoomTab, waitBroughtIntoView } from "./webdriver/room.mjs";
import { clickIn, geometry, pressKeys, viewableWindows } from "./webdriver/x11.mjs";
import { relayLines, waitForRelayLine, world } from "./webdriver/world.mjs";

// WebKit's automation types one UTF-16 unit per key: every text here stays in the basic plane.
const PET_NAME = "豆豆";
const DAY_TITLE = "第一次一起看海";

const HOUSE = "#room .house";
const DAYS = "#room .together-days";
const GAME = "#room .match-game";
const ROUNDS = 3;
// B's picks, round by round, against A's first answer every time: two alike, one apart.
const B_PICKS = [0, 1, 0];

let a;
let b;
coupleForScript((couple) => ([a, b] = couple), () => [a, b]);
photographEachStep("room-pet-days-game");

// The panel's page with `selector` scrolled to the middle, as it is drawn.
const snapAt = (instance, selector, name) => snapPanel(instance, `room2-${name}`, selector);

// What the relay refused of these ops (pet.*, day.*, game.*): none is expected of a user who
// only clicks what the panel offers.
async function refusedRoomOps() {
  return (await relayLines()).filter((line) => /refused op=(pet|day|game)\./.test(line));
}

async function noRoomError(panel) {
  const alerts = await Promise.all((await panel.findAll("#room .error[role=alert]")).map((e) => panel.elementText(e)));
  assert.deepEqual(alerts, [], "the room shows no error");
}

// The pet window's badges (the coming day, the game) as [element, text] pairs. The session is
// back on the panel afterwards, where the steps go on.
async function petBadges(instance) {
  const pet = await instance.pet();
  try {
    return await Promise.all((await pet.findAll(".pet-day")).map(async (badge) => [badge, await pet.layoutText(badge)]));
  } finally {
    await instance.panel();
  }
}

// Waits for the pet's badge whose text passes `accept` and returns it.
function petBadge(instance, accept) {
  return waitFor("the pet's badge", async () => (await petBadges(instance)).find(([, text]) => accept(text))?.[0]);
}

// The care line under the pet's care buttons: how often the partner cared today.
const partnerCare = (count) => (text) => text.includes(`TA今天照顾了 ${count} 次`);

// Clicks a care button and waits for it to be marked done.
async function care(panel, label) {
  await panel.clickText(`${HOUSE} .house-care button:not([disabled])`, label);
  await panel.waitForText(`${HOUSE} .house-care button[disabled]`, `${label} ✓`);
}

async function careMarks(panel) {
  const buttons = await panel.findAll(`${HOUSE} .house-care button`);
  return Promise.all(buttons.map((button) => panel.elementText(button)));
}

test("the two instances pair; the relay logs the pairing", async () => {
  await pairThroughPanels(a, b);
  await waitForRelayLine("the pairing", new RegExp(`paired (${world.devices["qa-a"]}|${world.devices["qa-b"]}) with`));
});

test("A proposes a cat named 豆豆; B sees the proposal and adopts it with A", async () => {
  const panelA = await a.panel();
  await openRoomTab(panelA, "宠物");
  assert.equal(await panelA.value(`${HOUSE} select`), "cat", "the house offers a cat first");
  const nameField = await panelA.find(`${HOUSE} label input`);
  await panelA.clearElement(nameField);
  await panelA.typeInto(nameField, PET_NAME);
  assert.equal(await panelA.value(`${HOUSE} label input`), PET_NAME);
  await panelA.clickText(`${HOUSE} button.primary:not([disabled])`, "邀请TA一起领养");
  await panelA.waitForText(`${HOUSE} .house-answer`, "等TA一起确认领养");
  await panelA.waitForText(`${HOUSE} h3`, `${PET_NAME} · 成长 0`);

  const panelB = await b.panel();
  await openRoomTab(panelB, "宠物");
  await panelB.waitForText(`${HOUSE} h3`, `${PET_NAME} · 成长 0`);
  const atlas = await panelB.execute(`return document.querySelector("${HOUSE} .animal-sprite image")?.getAttribute("href") ?? ""`);
  assert.match(atlas, /house-cat-atlas/, "B's house draws the proposed pet as a cat");
  assert.equal((await panelB.findAll(`${HOUSE} .house-care`)).length, 0, "no care before both adopted");
  await snapAt(b, HOUSE, "pet-proposed");
  await panelB.clickText(`${HOUSE} .house-answer button.primary:not([disabled])`, "一起养它");

  for (const panel of [panelA, panelB]) {
    await panel.find(`${HOUSE} .house-care button:not([disabled])`);
    assert.equal((await panel.findAll(`${HOUSE} .house-answer`)).length, 0, "the proposal has closed");
  }
});

test("A feeds and plays with the cat, B cleans it; each sees the other's care and the growth", async () => {
  const panelA = await a.panel();
  const panelB = await b.panel();
  await care(panelA, "喂饭");
  await care(panelA, "陪玩");
  await panelB.waitForText(`${HOUSE} p.muted`, partnerCare(2));
  await care(panelB, "清洁");
  await panelA.waitForText(`${HOUSE} p.muted`, partnerCare(1));

  for (const panel of [panelA, panelB]) await panel.waitForText(`${HOUSE} h3`, `${PET_NAME} · 成长 3`);
  // Each person's care is their own: the marks differ between the panels.
  assert.deepEqual(await careMarks(panelA), ["喂饭 ✓", "陪玩 ✓", "清洁", "哄睡"]);
  assert.deepEqual(await careMarks(panelB), ["喂饭", "陪玩", "清洁 ✓", "哄睡"]);
  for (const panel of [panelA, panelB]) await noRoomError(panel);
  assert.deepEqual(await refusedRoomOps(), [], "the relay refused none of the pet's requests");
  await snapAt(a, HOUSE, "pet-cared");
  await snapAt(b, HOUSE, "pet-cared");
});

test("A adds a shared day; B confirms it and both show it shared with its reminder", async () => {
  const panelA = await a.panel();
  await openRoomTab(panelA, "我们");
  await panelA.clickText(`${DAYS} .section-heading button`, "添加日子");
  await panelA.type(`${DAYS} input[aria-label=日子名称]`, DAY_TITLE);
  // The form starts on today's date, an anniversary repeating every year.
  const date = await panelA.value(`${DAYS} input[aria-label=日子日期]`);
  assert.match(date, /^\d{4}-\d{2}-\d{2}$/);
  await panelA.clickText(`${DAYS} form button[type=submit]:not([disabled])`, "邀请对方共同记住");
  const pendingA = await panelA.waitForText(`${DAYS} .shared-day.pending-day`, (text) => text.includes(DAY_TITLE));
  assert.ok(pendingA.includes("等待双方确认"), "A's day waits for B");
  assert.ok(!pendingA.includes("确认共享"), "A cannot confirm its own day");

  const panelB = await b.panel();
  await openRoomTab(panelB, "我们");
  const pendingB = await panelB.waitForText(`${DAYS} .shared-day.pending-day`, (text) => text.includes(DAY_TITLE));
  assert.ok(pendingB.includes(`${date} · 纪念日 · 每年重复`), "B sees the day as A set it");
  assert.ok(pendingB.includes("不想添加可先不确认") && !pendingB.includes("移除"), "B may confirm A's day, not remove it");
  await panelB.clickText(`${DAYS} .shared-day.pending-day button:not([disabled])`, "确认共享");

  for (const panel of [panelA, panelB]) {
    const shared = await panel.waitForText(`${DAYS} .shared-day:not(.pending-day)`, (text) => text.includes(DAY_TITLE));
    assert.ok(!shared.includes("等待双方确认"), "the day counts down once both confirmed");
    await panel.waitForText(`${DAYS} .day-reminder`, DAY_TITLE);
    assert.equal((await panel.findAll(`${DAYS} .shared-day.pending-day`)).length, 0, "nothing is left to confirm");
    await noRoomError(panel);
  }
  // The form stays open with what A typed, ready for another day.
  assert.equal(await panelA.value(`${DAYS} input[aria-label=日子名称]`), DAY_TITLE);
  // Both pets wear the coming day as their badge.
  for (const instance of [a, b]) await petBadge(instance, (text) => text.startsWith(`▦ ${DAY_TITLE} · `));
  assert.deepEqual(await refusedRoomOps(), [], "the relay refused none of the day's requests");
  await snapAt(a, DAYS, "day-confirmed");
  await snapAt(b, DAYS, "day-confirmed");
});

// The pet menu's game item is the fifth of its entries (none of them is disabled or a separator).
const MENU_GAMES_KEYS = ["Down", "Down", "Down", "Down", "Down", "Return"];

// The panel has been brought to the game: the pet tab shows, the game's fold is open and the
// game stands in view.
async function landedOnGame(panel) {
  await panel.waitForText("#room nav.room-tabs button.selected", "宠物");
  const { scrollY } = await waitBroughtIntoView(panel, "games");
  assert.ok(scrollY > 0, "the page scrolled down to the game");
}

// Opens the pet tab's game fold.
async function openGame(panel) {
  await openRoomTab(panel, "宠物");
  const open = () => panel.execute(`return document.querySelector("${GAME}")?.closest("details")?.open === true`);
  if (!(await open())) await panel.clickText("#room details > summary", "一起玩一局默契翻牌");
  await waitFor("the game fold open", open);
  await panel.find(GAME);
}

const roundLabel = (round) => `第 ${round + 1} 题，共 ${ROUNDS} 题`;

// Answers round `round` with the answer at `choice`, once the panel shows that round; returns the
// question and the answer's text. The round waits sealed for the partner, or is revealed at once
// when the partner answered first.
async function answer(panel, round, choice) {
  await panel.find(`${GAME} .game-progress[aria-label="${roundLabel(round)}"]`);
  const question = await panel.text(`${GAME} .game-question h3`);
  const options = await panel.findAll(`${GAME} .game-options button`);
  assert.ok(options.length > choice, `round ${round + 1} offers answer ${choice + 1}`);
  const picked = await panel.elementText(options[choice]);
  await panel.clickElement(options[choice]);
  await waitFor("the pick to show", async () => (await panel.elementAttribute(options[choice], "aria-pressed")) === "true");
  await panel.clickText(`${GAME} .game-question button.primary:not([disabled])`, "选好了，等你翻牌");
  return { question, picked };
}

// The revealed cards' texts, in round order.
async function revealedTexts(panel) {
  return Promise.all((await panel.findAll(`${GAME} .game-reveals .revealed-card`)).map((card) => panel.elementText(card)));
}

// The second player's view of a round the first has answered: the partner is said to be done and
// nothing of their answer shows.
async function sealedForSecond(panel, round) {
  await panel.find(`${GAME} .game-progress[aria-label="${roundLabel(round)}"]`);
  await panel.waitForText(`${GAME} .game-question p.muted`, "对方已选好");
  assert.equal((await revealedTexts(panel)).length, round, "the partner's answer is not revealed before both answered");
  assert.equal((await panel.findAll(`${GAME} .game-options button[aria-pressed=true]`)).length, 0, "nothing is picked for the second");
}

let sealedFirst;  // A's answer to the first question, sealed while B is away

test("A invites B to a rapport game; B takes it up from its pet's badge", async () => {
  const panelA = await a.panel();
  await openGame(panelA);
  await panelA.clickText(`${GAME} button.primary:not([disabled])`, "邀请对方一起玩");
  await panelA.waitForText(`${GAME} .game-invitation h3`, "邀请已经送出");
  await petBadge(a, (text) => text === "♡ 等对方一起翻牌");

  // B's pet tells of the invitation; its badge brings B's panel to the game, fold open.
  await leaveForChatTop(await b.panel());
  const badge = await petBadge(b, (text) => text === "♡ 对方邀你一起翻牌");
  await (await b.pet()).clickElement(badge);
  const panelB = await b.panel();
  await landedOnGame(panelB);
  await panelB.waitForText(`${GAME} .game-invitation h3`, "对方邀你玩一局默契翻牌");
  await panelB.clickText(`${GAME} .game-invitation button.primary:not([disabled])`, "一起玩");
  for (const instance of [a, b]) await petBadge(instance, (text) => text === "♡ 继续这局默契翻牌");
});

test("A answers the first question; B quits, starts again and finds the pet, the day and the game as they were", async () => {
  const panelA = await a.panel();
  sealedFirst = await answer(panelA, 0, 0);
  await panelA.waitForText(`${GAME} .game-wait`, "你的答案已封好");
  await snapAt(a, `${GAME} .game-wait`, "game-sealed");

  assert.equal(await b.quit(), true, "B ends by Ctrl+Q");
  b = await startAgain("qa-b");
  const panelB = await b.panel();
  await panelB.waitForText("#peer-status", PAIRED_STATUS);
  await openRoomTab(panelB, "我们");
  await panelB.waitForText(`${DAYS} .shared-day:not(.pending-day)`, (text) => text.includes(DAY_TITLE));
  await openRoomTab(panelB, "宠物");
  await panelB.waitForText(`${HOUSE} h3`, `${PET_NAME} · 成长 3`);
  assert.deepEqual(await careMarks(panelB), ["喂饭", "陪玩", "清洁 ✓", "哄睡"], "B's care of today is kept");
  // The running game's badge lands on the game, from wherever the panel was.
  await leaveForChatTop(panelB);
  const badge = await petBadge(b, (text) => text === "♡ 继续这局默契翻牌");
  await (await b.pet()).clickElement(badge);
  await landedOnGame(await b.panel());
  await sealedForSecond(panelB, 0);
  await snapPanel(b, "room2-game-badge-landed");
  await snapAt(b, `${GAME} .game-question`, "game-sealed");
});

test("A's pet menu item 一起玩 · 默契翻牌 lands on the game; ⚙ brings the settings card into view", async () => {
  const panelA = await a.panel();
  await leaveForChatTop(panelA);
  const petWindow = await a.xWindow("pet");
  const { width, height } = await geometry(petWindow);
  const shown = new Set(await viewableWindows());
  await clickIn(petWindow, Math.round(width / 2), Math.round(height / 2), 3);
  const menu = await waitFor("A's pet menu to pop up", async () => (await viewableWindows()).find((id) => !shown.has(id)), 10_000);
  // The menu holds the keyboard while it is open.
  for (const key of MENU_GAMES_KEYS) await pressKeys(key);
  await waitFor("A's pet menu to close", async () => !(await viewableWindows()).includes(menu), 10_000);
  await landedOnGame(panelA);
  await panelA.waitForText(`${GAME} .game-wait`, "你的答案已封好");
  await snapPanel(a, "room2-game-menu-landed");

  await panelA.execute("window.scrollTo(0, 0);");
  await panelA.click("#settings-toggle");
  const { scrollY } = await waitBroughtIntoView(panelA, "settings");
  assert.ok(scrollY > 0, "the page scrolled down to the card at its foot");
  await snapPanel(a, "room2-settings-shown");
  await panelA.click("#settings-toggle");
  await waitFor("the settings card to close", async () => (await panelA.findAll("#settings")).length === 0);
});

test("the three rounds are revealed one by one, both answers on both sides, and the game ends", async () => {
  const panelA = await a.panel();
  const panelB = await b.panel();
  for (let round = 0; round < ROUNDS; round += 1) {
    // A answers first in the first and third rounds, B in the second.
    const [first, second] = round % 2 === 0 ? [panelA, panelB] : [panelB, panelA];
    const picks = new Map([[panelA, 0], [panelB, B_PICKS[round]]]);
    let firstAnswer = sealedFirst;
    if (round > 0) {
      firstAnswer = await answer(first, round, picks.get(first));
      await first.waitForText(`${GAME} .game-wait`, "你的答案已封好");
      await sealedForSecond(second, round);
    }
    const secondAnswer = await answer(second, round, picks.get(second));
    assert.equal(secondAnswer.question, firstAnswer.question, "both are asked the same question");
    const mine = new Map([[first, firstAnswer.picked], [second, secondAnswer.picked]]);

    for (const [panel, partner] of [[panelA, panelB], [panelB, panelA]]) {
      await waitFor(`round ${round + 1} revealed`, async () => (await revealedTexts(panel)).length === round + 1);
      const card = (await revealedTexts(panel))[round];
      assert.ok(card.includes(firstAnswer.question), "the card names its question");
      assert.ok(card.includes(`我选：${mine.get(panel)}`), `the card shows my answer: ${card}`);
      assert.ok(card.includes(`对方选：${mine.get(partner)}`), `the card shows the partner's answer: ${card}`);
      assert.ok(card.includes(B_PICKS[round] === 0 ? "一样的心意" : "两种小心思"), `the card tells alike from apart: ${card}`);
    }
  }

  const matches = B_PICKS.filter((pick) => pick === 0).length;
  for (const panel of [panelA, panelB]) {
    await panel.waitForText(`${GAME} .game-result h3`, `这次有 ${matches} / ${ROUNDS} 个相同的选择`);
    assert.equal((await panel.findAll(`${GAME} .game-question`)).length, 0, "no question is left");
    await panel.find(`${GAME} button.primary:not([disabled])`);
    await noRoomError(panel);
  }
  for (const instance of [a, b]) {
    await waitFor("the game's badge to go", async () => !(await petBadges(instance)).some(([, text]) => text.includes("翻牌")));
  }
  assert.deepEqual(await refusedRoomOps(), [], "the relay refused none of the game's requests");
  for (const instance of [a, b]) {
    await snapAt(instance, `${GAME} .game-result`, "game-finished");
    await snapAt(instance, `${GAME} .game-reveals .revealed-card:last-child`, "game-revealed");
  }
});

test("both programs end by Ctrl+Q", async () => {
  assert.equal(await a.quit(), true);
  a = undefined;
  assert.equal(await b.quit(), true);
  b = undefined;
});
