// The shared room used by two paired instances through their panels, with the relay service in
// between and no assistant configured: A writes in the chat, B sees it and finds it by search;
// A proposes a memory and B confirms it; an icebreaker task goes from A's invitation to an
// agreement both confirmed.
import assert from "node:assert/strict";
import { test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { coupleForScript, photographEachStep, snapPanel } from "./webdriver/couple.mjs";
import { pairThroughPanels } from "./webdriver/pairing.mjs";
import { openRoomTab } from "./webdriver/room.mjs";

// WebKit's automation types one UTF-16 unit per key: every text here stays in the basic plane.
const MOON = "晚上一起看月亮吧";
const RAIN = "明天好像要下雨";
const MEMORY = "我们都喜欢清淡一点的晚餐";
const GOAL = "想好好说一声对不起";
const STEP = "今晚九点聊十分钟";

const CHAT_LINE = ".room-chat-block .room-chat .room-message";
const TASK = "#room .room-icebreaker .room-task";

let a;
let b;
coupleForScript((couple) => ([a, b] = couple), () => [a, b]);
photographEachStep("room-flow");
const snap = (instance, name) => snapPanel(instance, `room-${name}`);

// The texts of the chat list as it stands.
async function chatTexts(panel) {
  return Promise.all((await panel.findAll(`${CHAT_LINE} p`)).map((line) => panel.elementText(line)));
}

// Clicks a two-step button and then its "确认".
async function confirmed(panel, scope, label) {
  await panel.clickText(`${scope} button:not([disabled])`, label);
  await panel.clickText(`${scope} [role=group][aria-label="${label}确认"] button`, "确认");
}

test("the two instances pair and both panels show the shared room on its chat tab", async () => {
  await pairThroughPanels(a, b);
  for (const instance of [a, b]) {
    const panel = await instance.panel();
    await panel.waitForText("#room nav.room-tabs button.selected", "聊天");
    await panel.find(".room-chat-block textarea[aria-label=聊天内容]");
  }
});

test("A writes two chat messages; B sees both and its search finds only the one asked for", async () => {
  const panelA = await a.panel();
  for (const text of [MOON, RAIN]) {
    await panelA.type(".room-chat-block textarea[aria-label=聊天内容]", text);
    await panelA.click(".room-chat-block form button[type=submit]:not([disabled])");
    // The box empties once the message came back from the relay service.
    await waitFor("A's chat box to empty", async () => (await panelA.value(".room-chat-block textarea[aria-label=聊天内容]")) === "");
    await panelA.waitForText(`${CHAT_LINE}.mine p`, text);
  }

  const panelB = await b.panel();
  for (const text of [MOON, RAIN]) await panelB.waitForText(`${CHAT_LINE}:not(.mine) p`, text);
  assert.deepEqual(await chatTexts(panelB), [MOON, RAIN], "B's chat lists A's messages in order");
  await snap(b, "chat");

  await panelB.type(".room-chat-block input[aria-label=搜索聊天记录]", "月亮");
  await panelB.clickText(".room-chat-block button:not([disabled])", "搜索");
  await panelB.findByText(".room-chat-block button", "回到聊天");
  await waitFor("B's search to show only the moon", async () => {
    const found = await chatTexts(panelB);
    return found.length === 1 && found[0] === MOON;
  });
  await snap(b, "search");

  await panelB.clickText(".room-chat-block button", "回到聊天");
  await waitFor("B's whole chat back", async () => (await chatTexts(panelB)).length === 2);
});

test("A proposes a memory; B confirms it and both see it confirmed", async () => {
  const panelA = await a.panel();
  await openRoomTab(panelA, "我们");
  await panelA.type(".room-memories textarea", MEMORY);
  await panelA.clickText(".room-memories button:not([disabled])", "请TA一起确认");
  await waitFor("A's memory box to empty", async () => (await panelA.value(".room-memories textarea")) === "");
  await panelA.waitForText(".room-memories .room-memory", (text) => text.includes(MEMORY) && text.includes("等TA确认"));

  const panelB = await b.panel();
  await openRoomTab(panelB, "我们");
  await panelB.waitForText(".room-memories .room-memory", (text) => text.includes(MEMORY) && text.includes("TA邀请你确认"));
  await panelB.clickText(".room-memories .room-memory button:not([disabled])", "我也记得");
  for (const panel of [panelA, panelB]) {
    await panel.waitForText(".room-memories .room-memory", (text) => text.includes(MEMORY) && text.includes("双方已确认"));
  }
  await snap(b, "memory");
});

test("B allows icebreaker tasks; A's task goes from invitation to an agreement both confirm", async () => {
  // B's consent comes first: an invitation needs it.
  const panelB = await b.panel();
  await panelB.click("#room .room-settings > summary");
  const [, tasksBox] = await panelB.findAll("#room .room-settings input[type=checkbox]");
  assert.ok(tasksBox, "the consent fold has the tasks box");
  assert.equal(await panelB.elementProperty(tasksBox, "checked"), false, "consents start off with a pairing");
  await panelB.clickElement(tasksBox);
  await waitFor("B's tasks consent to hold", async () => {
    const [, box] = await panelB.findAll("#room .room-settings input[type=checkbox]");
    return (await panelB.elementProperty(box, "checked")) === true;
  });
  await openRoomTab(panelB, "聊天");

  const panelA = await a.panel();
  await openRoomTab(panelA, "聊天");
  await panelA.click("#room .room-icebreaker > summary");
  await panelA.type("#room .room-icebreaker > label textarea", GOAL);
  await panelA.clickText("#room .room-icebreaker > button:not([disabled])", "准备一个任务");
  await panelA.waitForText(`${TASK} .eyebrow`, "准备委托");
  await confirmed(panelA, TASK, "确认目标，邀请TA");
  await panelA.waitForText(`${TASK} .eyebrow`, "等TA接受");

  // The invitation opens B's fold by itself and marks the chat tab.
  await panelB.waitForText("#room nav.room-tabs button.selected", "新邀请");
  await panelB.waitForText(`${TASK} .eyebrow`, "等TA接受");
  await panelB.waitForText(`${TASK} > p`, GOAL);
  await snap(b, "invitation");
  await panelB.clickText(`${TASK} button:not([disabled])`, "愿意和小助手聊聊");
  for (const panel of [panelA, panelB]) await panel.waitForText(`${TASK} .eyebrow`, "交流中");

  await panelA.type(`${TASK} input[type=text]`, STEP);
  await panelA.clickText(`${TASK} button:not([disabled])`, "请对方确认小约定");
  await panelB.waitForText(`${TASK} .notice`, `待确认的小约定：${STEP}`);
  await panelB.clickText(`${TASK} .notice button:not([disabled])`, "我也同意");
  for (const panel of [panelA, panelB]) {
    await panel.waitForText(`${TASK} .eyebrow`, "形成小约定");
    await panel.waitForText(`${TASK} .notice`, `双方确认：${STEP}`);
  }
  await snap(a, "agreement");
  await snap(b, "agreement");
});

test("both programs end by Ctrl+Q", async () => {
  assert.equal(await a.quit(), true);
  a = undefined;
  assert.equal(await b.quit(), true);
  b = undefined;
});
