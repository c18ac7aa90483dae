// The relay service stopped and started again under a couple with work open in the shared room:
// A has a chat draft, a memory draft and its mail box open, B a search and an icebreaker goal.
// While the service is away both rooms stay as they were, with their buttons off; nothing typed
// is lost, the "new service" notice never shows and the room keeps its height throughout.
import assert from "node:assert/strict";
import { test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { coupleForScript, photographEachStep, snapPanel } from "./webdriver/couple.mjs";
import { PAIRED_STATUS, pairThroughPanels } from "./webdriver/pairing.mjs";
import { openRoomTab } from "./webdriver/room.mjs";
import { relayLines, startRelay, stopRelay } from "./webdriver/world.mjs";

// WebKit's automation types one UTF-16 unit per key: every text here stays in the basic plane.
const CHAT = "晚上一起吃饭吧";
const MEMORY = "我们都喜欢清淡一点的晚餐";
const QUERY = "月亮";
const GOAL = "想好好说一声对不起";
const NOTICE = "新版联机服务";

const CHAT_BOX = ".room-chat-block textarea[aria-label=聊天内容]";
const SEND = ".room-chat-block form button[type=submit]";
const SEARCH_BOX = ".room-chat-block input[aria-label=搜索聊天记录]";
const MEMORY_BOX = ".room-memories textarea";
const GOAL_BOX = "#room .room-icebreaker > label textarea";

let a;
let b;
coupleForScript((couple) => ([a, b] = couple), () => [a, b]);
photographEachStep("room-reconnect");

// From now on the page notes, at every change of the page, whether the room ever showed the
// notice or lost its tab bar (as it did when it was replaced for a moment).
function watchRoom(panel) {
  return panel.execute(`
    const watch = { notice: false, tabsLost: false };
    const look = () => {
      const room = document.getElementById("room");
      if (!room) return void (watch.tabsLost = true);
      if (room.textContent.includes(${JSON.stringify(NOTICE)})) watch.notice = true;
      if (!room.querySelector("nav.room-tabs")) watch.tabsLost = true;
    };
    look();
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    window.__roomWatch = watch;`);
}
const watched = (panel) => panel.execute("return window.__roomWatch;");

const roomHeight = async (panel) => (await panel.elementRect(await panel.find("#room"))).height;
const enabled = async (panel, selector) => panel.elementEnabled(await panel.find(selector));

// What each side left open, as read back through the driver; A ends on its chat tab again.
async function aKept(panel) {
  assert.equal(await panel.value(CHAT_BOX), CHAT);
  assert.equal(await panel.elementProperty(await panel.find("#room details.ritual-mail"), "open"), true, "A's mail box stays open");
  await openRoomTab(panel, "我们");
  assert.equal(await panel.value(MEMORY_BOX), MEMORY);
  await openRoomTab(panel, "聊天");
}
async function bKept(panel) {
  assert.equal(await panel.value(SEARCH_BOX), QUERY);
  await panel.findByText(".room-chat-block button", "回到聊天");
  assert.equal(await panel.value(GOAL_BOX), GOAL);
}

const heights = {};

test("the couple pairs and each side leaves work open in the room", async () => {
  await pairThroughPanels(a, b);
  const panelA = await a.panel();
  await openRoomTab(panelA, "我们");
  await panelA.type(MEMORY_BOX, MEMORY);
  await openRoomTab(panelA, "聊天");
  await panelA.type(CHAT_BOX, CHAT);
  await panelA.clickUntil("#room details.ritual-mail > summary", "#room details.ritual-mail[open]");

  const panelB = await b.panel();
  await panelB.type(SEARCH_BOX, QUERY);
  await panelB.clickText(".room-chat-block button:not([disabled])", "搜索");
  await panelB.findByText(".room-chat-block button", "回到聊天");
  await panelB.clickUntil("#room .room-icebreaker > summary", "#room .room-icebreaker[open]");
  await panelB.type(GOAL_BOX, GOAL);

  for (const [name, panel] of [["a", panelA], ["b", panelB]]) {
    await watchRoom(panel);
    heights[name] = await roomHeight(panel);
  }
  await aKept(panelA);
  await bKept(panelB);
});

test("while the relay is away, both rooms stay with their work and their buttons off", async () => {
  await stopRelay();
  const panels = [await a.panel(), await b.panel()];
  for (const panel of panels) {
    await panel.waitForText("#peer-status", (text) => text === "正在连接…" || text === "服务未连接", 60_000);
    await panel.find("#room nav.room-tabs");
    assert.doesNotMatch(await panel.text("#room"), new RegExp(NOTICE));
  }
  const [panelA, panelB] = panels;
  assert.equal(await enabled(panelA, SEND), false, "nothing can be sent while away");
  await aKept(panelA);
  await bKept(panelB);
  assert.equal(await roomHeight(panelA), heights.a);
  assert.equal(await roomHeight(panelB), heights.b);
  await snapPanel(a, "room-reconnect-away");
});

test("once the relay is back, everything typed is still there and the notice never showed", async () => {
  const logins = (await relayLines()).filter((line) => / login device=/.test(line)).length;
  await startRelay();
  await waitFor("both programs to log in again", async () => (await relayLines()).filter((line) => / login device=/.test(line)).length >= logins + 2, 60_000);
  const [panelA, panelB] = [await a.panel(), await b.panel()];
  for (const panel of [panelA, panelB]) await panel.waitForText("#peer-status", PAIRED_STATUS, 60_000);
  await waitFor("A's send button back", () => enabled(panelA, SEND));
  await aKept(panelA);
  await bKept(panelB);
  for (const [name, panel] of [["a", panelA], ["b", panelB]]) {
    const watch = await watched(panel);
    assert.equal(watch.notice, false, `${name}: the notice never showed`);
    assert.equal(watch.tabsLost, false, `${name}: the room never lost its tabs`);
    assert.equal(await roomHeight(panel), heights[name], `${name}: the room kept its height`);
  }
  await snapPanel(b, "room-reconnect-back");

  // The draft kept is the one sent: it arrives at B.
  await panelA.click(`${SEND}:not([disabled])`);
  await waitFor("A's chat box to empty", async () => (await panelA.value(CHAT_BOX)) === "");
  await panelB.clickText(".room-chat-block button", "回到聊天");
  await panelB.waitForText(".room-chat-block .room-chat .room-message:not(.mine) p", CHAT);
});

test("both programs end by Ctrl+Q", async () => {
  assert.equal(await a.quit(), true);
  a = undefined;
  assert.equal(await b.quit(), true);
  b = undefined;
});
