// Drives the shared room card inside a stand-in desktop shell: the room record arrives in the
// snapshots as the session window publishes them; the requests are read from the bridge.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deliver, keepScreenshot, openApp, openPanel, pairedSnapshot, relayed } from "./support/pages.mjs";
import { PEER_ID, roomRecord, SELF } from "./support/room.mjs";

const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const PEER = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "happy", activity: "focus", expires: 0, updated: 0 };
const AT = new Date(2026, 2, 14, 9, 5).getTime();
const msg = (n, sender, text, citations = []) => ({ id: uuid(n), sender, text, at: AT, citations });

const withRoom = (room = {}, extra = {}) =>
  pairedSnapshot({ peerProfile: PEER, peerOnline: true, peerAvailable: true, room: roomRecord(room), ...extra });

let pages;
before(async () => {
  pages = await openApp();
});
after(async () => {
  await pages?.close();
});

async function open(room = {}, extra = {}) {
  return openPanel(pages, { shell: { snapshot: withRoom(room, extra) } });
}

test("without a room record only the notice card shows: no tabs, no note composer, no inbox", async () => {
  const { page, problems } = await openPanel(pages, { shell: { snapshot: pairedSnapshot({ peerProfile: PEER, room: undefined }) } });
  const card = page.locator("#room");
  assert.match(await card.innerText(), /我们的小空间\s+聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。/);
  assert.equal(await page.locator(".room-tabs").count(), 0);
  assert.equal(await page.getByLabel("小纸条内容").count(), 0);
  await page.close();
  assert.deepEqual(problems, []);
});

test("chat: a trimmed message is sent; the box keeps what was typed since; names, citations and deletion", async () => {
  const chat = [msg(1, PEER_ID, "今天下雨了"), msg(2, SELF, "带伞了吗？\n记得早点回"), msg(3, "assistant", "你们上次聊到带伞。", [uuid(1)])];
  const { page, problems } = await open({ chat, error: "AI_QUOTA", quota: { used: 20, limit: 20 } });
  const room = page.locator("#room");
  assert.equal(await room.getByRole("alert").innerText(), "今天的共同AI体验额度已用完");
  const names = await room.locator(".room-message small").allInnerTexts();
  assert.deepEqual(names, ["桃桃 · 3/14 09:05", "我 · 3/14 09:05", "小助手 · AI · 3/14 09:05"]);
  assert.match(await room.locator(".room-chat + form + p.muted").innerText(), /^AI共同额度：今天 20\/20 次。回答与建议请结合实际情况确认。$/);
  // Only my own and the assistant's messages can be deleted.
  assert.equal(await room.locator(`#message-${uuid(1)} button`).count(), 0);
  await keepScreenshot(page, "room-chat");

  const box = page.getByLabel("聊天内容");
  const sendButton = room.getByRole("button", { name: "发送" });
  await box.fill("   ");
  assert.equal(await sendButton.isDisabled(), true);
  await box.fill("  晚上一起吃饭吧  ");
  await sendButton.click();
  const [sent] = await relayed(page);
  assert.equal(sent.op, "chat.send");
  assert.equal(sent.text, "晚上一起吃饭吧");
  assert.match(sent.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(await box.inputValue(), "  晚上一起吃饭吧  ", "the draft stays until the message arrives");
  await box.fill("  晚上一起吃饭吧  还有看电影");
  await deliver(page, "snapshot", withRoom({ chat: [...chat, { ...msg(4, SELF, "晚上一起吃饭吧"), id: sent.id }] }));
  assert.equal(await box.inputValue(), "  晚上一起吃饭吧  还有看电影", "text typed since sending stays");

  await box.fill("好");
  await sendButton.click();
  const second = (await relayed(page))[1];
  await deliver(page, "snapshot", withRoom({ chat: [{ ...msg(5, SELF, "好"), id: second.id }] }));
  assert.equal(await box.inputValue(), "");

  await deliver(page, "snapshot", withRoom({ chat }));
  await room.locator(`#message-${uuid(2)}`).getByRole("button", { name: "删除" }).click();
  assert.match(await room.getByRole("group", { name: "删除确认" }).innerText(), /删除这条消息？本次配对的AI历史回答也会一并清理。/);
  await room.getByRole("button", { name: "确认", exact: true }).click();
  assert.deepEqual((await relayed(page)).slice(2), [{ op: "chat.delete", id: uuid(2) }]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("search: sent as typed, also empty; a failed search shows no hits of the previous query; citations jump offline too", async () => {
  const chat = [msg(1, PEER_ID, "去海边"), msg(3, "assistant", "可以去海边。", [uuid(1)])];
  const { page, problems } = await open({ chat });
  const room = page.locator("#room");
  const list = room.getByLabel("双人聊天记录");
  const field = room.getByLabel("搜索聊天记录");
  const search = room.getByRole("button", { name: "搜索" });

  await search.click();
  assert.match(await list.innerText(), /还没有找到对应消息，或原消息已经删除、过期。/);
  await field.fill("海");
  await search.click();
  await deliver(page, "snapshot", withRoom({ chat, search: [msg(1, PEER_ID, "去海边")] }));
  assert.equal(await list.locator("article").count(), 1);

  // The next search is refused: the hits of "海" do not stand under "猫".
  await field.fill("猫");
  await search.click();
  assert.equal(await list.locator("article").count(), 0);
  await deliver(page, "snapshot", withRoom({ chat, search: [msg(1, PEER_ID, "去海边")] }, { error: "这项操作已失效或不属于你" }));
  assert.equal(await list.locator("article").count(), 0);
  assert.match(await list.innerText(), /还没有找到对应消息/);
  // A later snapshot that clears the error does not bring them back either.
  await deliver(page, "snapshot", withRoom({ chat, search: [msg(1, PEER_ID, "去海边")] }));
  assert.equal(await list.locator("article").count(), 0);

  await room.getByRole("button", { name: "回到聊天" }).click();
  assert.equal(await list.locator("article").count(), 2);
  // Not connected: search is disabled, a citation still jumps.
  await deliver(page, "snapshot", withRoom({ chat, search: [msg(1, PEER_ID, "去海边")] }, { connected: false }));
  assert.equal(await search.isDisabled(), true);
  await room.getByRole("button", { name: "查看引用消息 ↗" }).click();
  assert.equal(await room.getByRole("button", { name: "回到聊天" }).count(), 1);
  assert.deepEqual(await relayed(page), [
    { op: "chat.search", query: "" },
    { op: "chat.search", query: "海" },
    { op: "chat.search", query: "猫" },
    { op: "chat.locate", id: uuid(1) },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("navigate: inbox opens the mail box, days the we tab, games the pet tab, avatar the chat tab", async () => {
  const actions = [{ id: uuid(7), kind: "note", text: "想你", from: PEER_ID, pairId: "pair-1", at: AT, expires: Date.now() + 86_400_000 }];
  const { page, problems } = await open({}, { actions });
  const mail = page.locator("details.ritual-mail");
  assert.equal(await mail.locator("summary").innerText(), "写纸条 / 画一画 · 信箱 · 有未读心意");
  assert.equal(await mail.evaluate((d) => d.open), false);
  await deliver(page, "navigate", "inbox");
  assert.equal(await mail.evaluate((d) => d.open), true);
  const selected = () => page.locator(".room-tabs button.selected").innerText();
  for (const [section, tab] of [["days", "我们"], ["games", "宠物"], ["avatar", "聊天"]]) {
    await deliver(page, "navigate", section);
    assert.equal(await selected(), tab, section);
  }

  // A new pairing starts the room afresh: no draft, no search, the chat tab, the mail box closed.
  await page.getByLabel("聊天内容").fill("给一号的话");
  await page.getByRole("button", { name: "搜索" }).click();
  await deliver(page, "navigate", "days");
  await deliver(page, "snapshot", withRoom({}, { paired: { id: "pair-2", peerId: PEER_ID } }));
  assert.equal(await selected(), "聊天");
  assert.equal(await page.getByLabel("聊天内容").inputValue(), "");
  assert.equal(await page.getByRole("button", { name: "回到聊天" }).count(), 0);
  assert.equal(await mail.evaluate((d) => d.open), false);
  await page.close();
  assert.deepEqual(problems, []);
});

test("consents: while one change is on its way the other box sends the value asked for, not the stale one", async () => {
  const { page, problems } = await open({ peer: { chatAI: false, tasks: true } });
  await page.getByRole("button", { name: "我们" }).click();
  await page.locator(".room-settings > summary").click();
  const room = page.locator("#room");
  assert.match(await room.locator(".room-settings").innerText(), /对方：尚未同意。双方开启才生效/);
  assert.match(await room.locator(".room-settings").innerText(), /当前为AI体验额度，每对每天 20 次，记忆整理与任务私聊共用。/);
  await room.getByLabel("允许AI读取本次配对的共同聊天与已确认记忆").click();
  // The box shows the service's value until its next state.
  assert.equal(await room.getByLabel("允许AI读取本次配对的共同聊天与已确认记忆").isChecked(), true);
  await room.getByLabel("允许接收破冰任务，并将自己的任务私聊交给DeepSeek处理").click();
  await deliver(page, "snapshot", withRoom({ mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: true } }));
  await room.getByLabel("允许接收破冰任务，并将自己的任务私聊交给DeepSeek处理").click();
  assert.deepEqual(await relayed(page), [
    { op: "room.preferences", chatAI: false, tasks: true },
    { op: "room.preferences", chatAI: false, tasks: false },
    { op: "room.preferences", chatAI: false, tasks: true },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("memories: propose, accept and delete; the box empties once a memory of mine has its text, while it holds what was sent", async () => {
  const older = { id: uuid(20), text: "一起看海", creator: SELF, accepted: true };
  const theirs = { id: uuid(21), text: "周末爬山", creator: PEER_ID, accepted: false };
  const suggestions = [{ kind: "memory", text: "都爱吃辣", sources: [uuid(1)] }];
  const chat = [msg(1, PEER_ID, "我们都爱吃辣")];
  const { page, problems } = await open({ memories: [older, theirs], suggestions, chat });
  await page.getByRole("button", { name: "我们" }).click();
  const room = page.locator("#room");
  const memories = room.locator(".room-memory:not(article)");
  assert.deepEqual(await memories.locator("small").allInnerTexts(), ["双方已确认", "TA邀请你确认"]);
  await memories.nth(1).getByRole("button", { name: "我也记得" }).click();
  await memories.nth(0).getByRole("button", { name: "删除" }).click();
  await room.getByRole("button", { name: "确认", exact: true }).click();

  const box = room.getByLabel("提议记住一件事");
  // A memory of mine already holds the text (the service takes the proposal as a retry): the
  // box empties at once.
  await box.fill(" 一起看海 ");
  await room.getByRole("button", { name: "请TA一起确认" }).click();
  assert.equal(await box.inputValue(), "");
  await box.fill("一起看电影");
  await room.getByRole("button", { name: "请TA一起确认" }).click();
  await deliver(page, "snapshot", withRoom({ memories: [older, theirs], suggestions, chat }));
  assert.equal(await box.inputValue(), "一起看电影");
  const fresh = { id: uuid(22), text: "一起看电影", creator: SELF, accepted: false };
  await deliver(page, "snapshot", withRoom({ memories: [older, theirs, fresh], suggestions, chat }));
  assert.equal(await box.inputValue(), "");

  await box.fill("早睡");
  await room.getByRole("button", { name: "请TA一起确认" }).click();
  await box.fill("早睡早起");
  const mine = { id: uuid(23), text: "早睡", creator: SELF, accepted: false };
  await deliver(page, "snapshot", withRoom({ memories: [older, theirs, fresh, mine], suggestions, chat }));
  assert.equal(await box.inputValue(), "早睡早起", "text typed after sending stays");
  assert.match(await room.locator(".room-memory:not(article)").last().innerText(), /等TA确认/);
  await keepScreenshot(page, "room-we");

  // A suggestion's source jumps to the chat tab in search mode.
  await room.getByRole("button", { name: "查看来源" }).click();
  assert.equal(await page.locator(".room-tabs button.selected").innerText(), "聊天");
  assert.deepEqual(await relayed(page), [
    { op: "memory.accept", id: uuid(21) },
    { op: "memory.delete", id: uuid(20) },
    { op: "memory.propose", text: " 一起看海 " },
    { op: "memory.propose", text: "一起看电影" },
    { op: "memory.propose", text: "早睡" },
    { op: "chat.locate", id: uuid(1) },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("tasks: an invitation opens the fold; an own draft invites; talk, shares and an agreement in an active task", async () => {
  const invitation = { id: uuid(30), mine: false, phase: "pending", at: AT, goal: "想聊聊周末", turns: [], shares: [] };
  const { page, problems } = await open({ tasks: [invitation] });
  const room = page.locator("#room");
  const fold = room.locator("details.room-icebreaker");
  assert.equal(await page.locator(".room-tabs button").first().innerText(), "聊天 · 新邀请");
  assert.equal(await fold.evaluate((d) => d.open), true);
  assert.equal(await fold.locator(".room-task .eyebrow").innerText(), "等TA接受 · 3/14 09:05");
  await fold.getByRole("button", { name: "愿意和小助手聊聊" }).click();
  // The invitation gone from the room, not become a task there: the fold closes.
  const draft = { id: uuid(31), mine: true, phase: "draft", at: AT, goal: "想道歉", turns: [], shares: [] };
  await deliver(page, "snapshot", withRoom({ tasks: [draft], peer: { chatAI: true, tasks: false } }));
  assert.equal(await fold.evaluate((d) => d.open), false);
  await fold.locator("summary").click();
  assert.equal(await fold.getByRole("button", { name: "确认目标，邀请TA" }).isDisabled(), true);
  assert.match(await fold.innerText(), /TA尚未开启接收破冰任务。/);
  await deliver(page, "snapshot", withRoom({ tasks: [draft] }));
  await fold.getByLabel("发给TA前，确认可以让TA看到的目标").fill("想好好道个歉");
  await fold.getByRole("button", { name: "确认目标，邀请TA" }).click();
  await fold.getByRole("button", { name: "确认", exact: true }).click();

  const long = "长".repeat(800);
  const active = {
    id: uuid(31),
    mine: true,
    phase: "active",
    at: AT,
    goal: "想好好道个歉",
    turns: [{ role: "user", text: "我错了" }, { role: "assistant", text: long }],
    shares: [{ from: PEER_ID, text: "我也有不对" }],
    proposal: { from: PEER_ID, text: "今晚九点聊十分钟" },
  };
  await deliver(page, "snapshot", withRoom({ tasks: [active] }));
  await fold.getByRole("button", { name: "选作待转达草稿" }).nth(1).click();
  const share = fold.getByLabel("准备转达的具体内容");
  assert.equal((await share.inputValue()).length, 500);
  await share.fill("对不起");
  await fold.getByRole("button", { name: "确认转达这段话" }).click();
  await fold.getByRole("button", { name: "确认", exact: true }).click();
  await fold.getByRole("button", { name: "我也同意" }).click();

  // The talk box: an older identical turn never empties it; the new one does.
  const talk = fold.getByLabel("只和小助手说");
  await talk.fill(" 我错了 ");
  await fold.getByRole("button", { name: "和小助手聊聊" }).click();
  await deliver(page, "snapshot", withRoom({ tasks: [{ ...active, shares: [...active.shares] }] }));
  assert.equal(await talk.inputValue(), " 我错了 ");
  await deliver(page, "snapshot", withRoom({ tasks: [{ ...active, turns: [...active.turns, { role: "user", text: "我错了" }] }] }));
  assert.equal(await talk.inputValue(), "");
  await keepScreenshot(page, "room-task");

  const agreed = { ...active, phase: "agreed", proposal: undefined, agreement: "今晚九点聊十分钟" };
  await deliver(page, "snapshot", withRoom({ tasks: [agreed] }));
  assert.match(await fold.locator(".room-task").innerText(), /双方确认：今晚九点聊十分钟/);
  assert.equal(await fold.getByRole("button", { name: "结束这次任务" }).count(), 0);
  assert.deepEqual(await relayed(page), [
    { op: "task.respond", id: uuid(30), accept: true },
    { op: "task.invite", id: uuid(31), goal: "想好好道个歉" },
    { op: "task.share", id: uuid(31), text: "对不起" },
    { op: "task.agree", id: uuid(31), text: "今晚九点聊十分钟" },
    { op: "task.talk", id: uuid(31), text: " 我错了 " },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("answering an invitation keeps the page still: the fold stays open on the task it became, nothing moves", async () => {
  const invitation = { id: uuid(40), mine: false, phase: "pending", at: AT, goal: "想聊聊周末", turns: [], shares: [] };
  const { page, problems } = await open({ tasks: [invitation] });
  const fold = page.locator("details.room-icebreaker");
  const accept = fold.getByRole("button", { name: "愿意和小助手聊聊" });
  // Read from near the page's end, as a user who scrolled down to the invitation's buttons.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await accept.scrollIntoViewIfNeeded();
  const place = () =>
    page.evaluate(() => ({ scrollY: window.scrollY, task: document.querySelector(".room-task").getBoundingClientRect().top }));
  const before = await place();
  await accept.click();
  await deliver(page, "snapshot", withRoom({ tasks: [{ ...invitation, phase: "active" }] }));
  assert.equal(await fold.evaluate((d) => d.open), true);
  assert.equal(await fold.locator(".room-task .eyebrow").innerText(), "交流中 · 3/14 09:05");
  assert.deepEqual(await place(), before);
  // Away to the other tabs and back: the fold is as it was left.
  await page.locator(".room-tabs").getByRole("button", { name: "我们" }).click();
  await page.locator(".room-tabs").getByRole("button", { name: "聊天" }).click();
  assert.equal(await fold.evaluate((d) => d.open), true);
  assert.deepEqual(await relayed(page), [{ op: "task.respond", id: uuid(40), accept: true }]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("a task that moves to its next phase keeps what the user reads in place, without the browser's scroll anchoring", async () => {
  const draft = { id: uuid(41), mine: true, phase: "draft", at: AT, goal: "想道歉", turns: [], shares: [] };
  const { page, problems } = await open({ tasks: [draft] });
  // The desktop shell's engine keeps no scroll anchor of its own: neither may this browser.
  await page.addStyleTag({ content: "html { overflow-anchor: none; }" });
  const fold = page.locator("details.room-icebreaker");
  await fold.locator("summary").click();
  const goal = fold.getByLabel("发给TA前，确认可以让TA看到的目标");
  await goal.evaluate((box) => box.scrollIntoView({ block: "start" }));
  const talkHeading = fold.getByRole("heading", { name: "我和小助手的私聊" });
  const place = async () => ({ scrollY: await page.evaluate(() => window.scrollY), talk: (await talkHeading.boundingBox()).y });
  const before = await place();
  await fold.getByRole("button", { name: "确认目标，邀请TA" }).click();
  await fold.getByRole("button", { name: "确认", exact: true }).click();
  await deliver(page, "snapshot", withRoom({ tasks: [{ ...draft, phase: "pending" }] }));
  assert.equal(await goal.count(), 0);
  const after = await place();
  // The invitation's form went from above the talk: the page follows, the talk stays.
  assert.equal(after.talk, before.talk);
  assert.ok(after.scrollY < before.scrollY, JSON.stringify({ before, after }));
  await page.close();
  assert.deepEqual(problems, []);
});

// What the session window publishes while the connection is away: the pairing stays, its
// records are cleared until the next state.
const away = (snapshot) => {
  const { room: _room, game: _game, place: _place, peerPlace: _peerPlace, ...rest } = snapshot;
  return { ...rest, connected: false, connecting: true, peerOnline: false, days: [], actions: [] };
};

test("a dropped connection keeps the room where it was: same height, same place, drafts kept, no notice", async () => {
  const chat = [msg(1, PEER_ID, "今天下雨了"), msg(2, SELF, "带伞了吗？")];
  const snapshot = withRoom({ chat });
  const { page, problems } = await openPanel(pages, { shell: { snapshot } });
  const box = page.getByLabel("聊天内容");
  await box.fill("晚上一起吃饭吧");
  await page.locator("details.ritual-mail summary").click();
  // The mail box's cards load when first shown.
  await page.getByLabel("小纸条内容").waitFor();
  await page.waitForFunction(() => document.querySelector("#room [aria-busy=true]") === null);
  // The room's height and how far below its top the end of the page sits (the header and the
  // error line above it may change with the connection).
  const layout = () =>
    page.evaluate(() => {
      const room = document.getElementById("room").getBoundingClientRect();
      const after = document.querySelector(".privacy").getBoundingClientRect();
      return { height: room.height, below: after.top - room.top };
    });
  const before = await layout();

  for (const shown of [away(snapshot), { ...away(snapshot), connecting: false, error: "连接状态同步超时，正在重试" }]) {
    await deliver(page, "snapshot", shown);
    assert.deepEqual(await layout(), before);
    assert.doesNotMatch(await page.locator("#room").innerText(), /新版联机服务/);
    assert.equal(await page.getByRole("button", { name: "发送" }).isDisabled(), true);
  }
  await deliver(page, "snapshot", snapshot);
  assert.deepEqual(await layout(), before);
  assert.equal(await box.inputValue(), "晚上一起吃饭吧");
  assert.equal(await page.locator("details.ritual-mail").evaluate((mail) => mail.open), true);
  assert.equal(await page.getByRole("button", { name: "发送" }).isEnabled(), true);
  await page.close();
  assert.deepEqual(problems, []);
});
