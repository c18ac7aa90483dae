// The rapport game in the shared room's pet tab, inside a stand-in desktop shell: an invitation,
// three rounds with sealed and revealed answers, and the result, fed with the snapshots the
// session window would publish.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliver, keepScreenshot, openPanel, pagesForTests, pairedSnapshot, relayed, scrolledToTop } from "./support/pages.mjs";

const pages = pagesForTests({ app: true });
const ID = "00000000-0000-4000-8000-000000000009";
const ME = { avatar: "cloud", nickname: "小满", color: "sage", mood: "happy", activity: "free", expires: 0, updated: 0 };
const PEER = { avatar: "cool-cat", nickname: "桃桃", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 };
const QUESTIONS = ["weekend", "rain", "home"];

const withGame = (game, extra = {}) => pairedSnapshot({ profile: ME, peerProfile: PEER, peerOnline: true, ...(game ? { game } : {}), ...extra });

// A game at `round`, with the rounds given as their states.
function game(phase, round, rounds, extra = {}) {
  return {
    id: ID,
    phase,
    isCreator: true,
    at: 1,
    expires: 2,
    round,
    matches: 0,
    rounds: QUESTIONS.map((question, i) => ({ question, peerAnswered: false, ...rounds[i] })),
    ...extra,
  };
}
const revealed = (mine, peer) => ({ ownChoice: mine, peerAnswered: true, revealed: { mine, peer, match: mine === peer } });

async function openGame(first) {
  const opened = await openPanel(pages.app, { shell: { snapshot: withGame(first) } });
  await opened.page.getByRole("button", { name: "宠物" }).click();
  await opened.page.getByText("一起玩一局默契翻牌").click();
  return { ...opened, section: opened.page.locator("#games") };
}

test("from the invitation through three rounds to the result, each answer sealed until both have chosen", async () => {
  const { page, problems, section } = await openGame(undefined);
  assert.equal(await page.locator("#room details:not([class]) > summary + #games").count(), 1, "the game sits in its own fold of the pet tab");
  await section.getByRole("button", { name: "邀请对方一起玩" }).click();
  await deliver(page, "snapshot", withGame(game("invited", 0, []), { notice: "已邀请对方玩一局默契翻牌" }));
  assert.equal(await page.locator("#panel-notice").innerText(), "已邀请对方玩一局默契翻牌");
  assert.equal(await section.locator(".game-invitation h3").innerText(), "邀请已经送出，等你一起翻牌");
  assert.equal(await section.locator(".game-invitation .game-pets .pet-art").count(), 2);
  assert.deepEqual(await section.locator("button").allInnerTexts(), ["收回邀请"]);
  await keepScreenshot(page, "game-invited");

  // The partner accepts: round 1. I change my mind once before submitting.
  await deliver(page, "snapshot", withGame(game("playing", 0, [])));
  assert.equal(await section.locator(".game-question h3").innerText(), "下次见面，最想一起做什么？");
  await section.getByRole("button", { name: "吃一顿好的" }).click();
  await section.getByRole("button", { name: "出门散步" }).click();
  await section.getByRole("button", { name: "选好了，等你翻牌" }).click();
  await deliver(page, "snapshot", withGame(game("playing", 0, [{ ownChoice: 1 }])));
  assert.equal(await section.getByRole("status").innerText(), "✉ 你的答案已封好，等对方选完再揭晓。");
  assert.equal(await section.getByRole("button", { name: "出门散步" }).getAttribute("aria-pressed"), "true");
  assert.equal(await section.getByRole("button", { name: "宅家看电影" }).isDisabled(), true);
  await keepScreenshot(page, "game-sealed");

  // Round 1 is revealed; in round 2 the partner has already chosen.
  await deliver(page, "snapshot", withGame(game("playing", 1, [revealed(1, 1), { peerAnswered: true }])));
  assert.deepEqual(await section.locator(".game-progress span").evaluateAll((spans) => spans.map((s) => s.className)), ["done", "current", ""]);
  assert.equal(await section.locator(".game-question .muted").innerText(), "对方已选好，你提交后就会一起揭晓。");
  assert.match(await section.locator(".revealed-card.match").innerText(), /♡ 一样的心意\s+下次见面，最想一起做什么？\s+我选：出门散步\s+对方选：出门散步/);
  await section.getByRole("button", { name: "窝着听雨" }).click();
  await section.getByRole("button", { name: "选好了，等你翻牌" }).click();

  await deliver(page, "snapshot", withGame(game("playing", 2, [revealed(1, 1), revealed(0, 2)])));
  await section.getByRole("button", { name: "两张靠近的书桌" }).click();
  await section.getByRole("button", { name: "选好了，等你翻牌" }).click();
  await deliver(page, "snapshot", withGame(game("finished", 2, [revealed(1, 1), revealed(0, 2), revealed(3, 3)], { matches: 2 })));

  const result = section.locator(".game-result");
  assert.equal(await result.locator("h3").innerText(), "这次有 2 / 3 个相同的选择");
  assert.equal(await result.locator("p").innerText(), "不同答案也没关系，问问对方为什么选它吧。");
  assert.deepEqual(await section.locator(".revealed-card > span").allInnerTexts(), ["♡ 一样的心意", "两种小心思", "♡ 一样的心意"]);
  assert.match(await section.locator(".revealed-card").nth(1).innerText(), /突然下雨，最想一起怎么过？\s+我选：窝着听雨\s+对方选：找家咖啡店/);
  await keepScreenshot(page, "game-result");
  assert.deepEqual(await section.locator("button").allInnerTexts(), ["再邀请一局"]);
  assert.deepEqual(await relayed(page), [
    { op: "game.create" },
    { op: "game.answer", id: ID, round: 0, choice: 1 },
    { op: "game.answer", id: ID, round: 1, choice: 0 },
    { op: "game.answer", id: ID, round: 2, choice: 3 },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("the buttons come back after every refusal, even the same one twice; a game can be ended whatever its round names", async () => {
  const refused = "请求太频繁，请稍后再试";
  const { page, problems, section } = await openGame(undefined);
  const invite = section.getByRole("button", { name: "邀请对方一起玩" });
  for (let attempt = 0; attempt < 2; attempt++) {
    await invite.click();
    assert.equal(await invite.isDisabled(), true);
    await deliver(page, "snapshot", withGame(undefined, { error: refused }));
    assert.equal(await invite.isEnabled(), true);
  }

  // A question this panel's bank does not know: no question, but the game can still be ended.
  const unknown = { ...game("playing", 0, []), rounds: [{ question: "picnic", peerAnswered: false }] };
  await deliver(page, "snapshot", withGame(unknown));
  assert.equal(await section.locator(".game-question").count(), 0);
  await section.getByRole("button", { name: "结束这局" }).click();
  await deliver(page, "snapshot", withGame({ ...unknown, phase: "cancelled" }));
  assert.match(await section.innerText(), /这局已结束，想玩时再开一局。/);
  assert.deepEqual(await relayed(page), [{ op: "game.create" }, { op: "game.create" }, { op: "game.cancel", id: ID }]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("records of the wrong form show the cards' placeholders; the rest of the room still works", async () => {
  const { page, problems, section } = await openGame(undefined);
  await deliver(page, "snapshot", withGame({ id: ID, phase: "playing", rounds: "three" }, { days: [{ title: 5, kind: "party" }] }));
  assert.equal(await section.innerText(), "这张卡片暂时无法显示");
  await page.getByRole("button", { name: "我们" }).click();
  assert.equal(await page.locator("#days").innerText(), "这张卡片暂时无法显示");
  assert.equal(await page.locator(".room-memories h3").first().innerText(), "记得你们的事");
  // The next well-formed snapshot brings both back.
  await deliver(page, "snapshot", withGame(game("invited", 0, []), { days: [] }));
  assert.match(await page.locator("#days").innerText(), /我们的小日子/);
  await page.close();
  // React reports each caught failure on the console; nothing reached the page itself.
  assert.deepEqual(problems.filter((p) => p.startsWith("page:")), []);
});

test("asked for from the pet (navigate \"games\"), the pet tab shows with the game's fold open and the game at the top of the view", async () => {
  const { page, problems } = await openPanel(pages.app, { shell: { snapshot: withGame(game("playing", 0, [])) } });
  const fold = page.locator("#room details:has(> #games)");
  assert.equal(await fold.count(), 0, "the chat tab shows at first");
  await deliver(page, "navigate", "games");
  assert.equal(await page.locator(".room-tabs button.selected").innerText(), "宠物");
  assert.equal(await fold.evaluate((d) => d.open), true);
  await page.waitForFunction(scrolledToTop, "games");
  assert.equal(await page.locator("#games .game-question h3").isVisible(), true);
  // Asked again after the user closed the fold: it opens again.
  await fold.locator("> summary").click();
  await deliver(page, "navigate", "games");
  assert.equal(await fold.evaluate((d) => d.open), true);
  await page.close();
  assert.deepEqual(problems, []);
});
