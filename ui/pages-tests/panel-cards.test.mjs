// Drives each card of the panel inside a stand-in desktop shell: snapshots arrive as the
// session window publishes them, and what the panel asks for is read from the bridge's calls.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deliver, keepScreenshot, nativeCalls, openPanel, relayed, openApp, scrolledToTop } from "./support/pages.mjs";
import { openMailBox, roomRecord } from "./support/room.mjs";

const SERVER = "http://127.0.0.1:4318";
const PAIR = { id: "pair-1", peerId: "peer-1" };
const PEER = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "happy", activity: "focus", expires: 0, updated: 0 };
const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

function snapshot(fields = {}) {
  return { connected: true, dnd: false, receive: true, server: SERVER, actions: [], receipts: {}, receiptOrder: [], ...fields };
}
const pairedSnapshot = (fields = {}) =>
  snapshot({ paired: PAIR, peerProfile: PEER, peerOnline: true, peerAvailable: true, room: roomRecord(), ...fields });

// The note composer and the inbox live in the shared room's mail box: open it first.
async function openPairedPanel(options) {
  const opened = await openPanel(pages, options);
  await openMailBox(opened.page);
  return opened;
}

let pages;
before(async () => {
  pages = await openApp();
});
after(async () => {
  await pages?.close();
});

test("pairing: a pasted 1234-5678 becomes eight digits and is requested; the pending blocks follow the role", async () => {
  const { page, problems } = await openPanel(pages, { shell: { snapshot: snapshot({ code: "87654321" }) } });
  assert.equal(await page.locator("#pair-my-code").innerText(), "8765 4321");
  assert.equal(await page.locator("#pair-create").innerText(), "刷新配对码");

  const field = page.getByLabel("对方的8位配对码");
  const request = page.getByRole("button", { name: "请求配对" });
  await field.fill("1234-567");
  assert.equal(await field.inputValue(), "1234567");
  assert.equal(await request.isDisabled(), true);
  // A paste of the code as people write it down.
  await field.fill("");
  await field.focus();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/plain", "1234-5678");
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.keyboard.insertText("1234-5678");
  assert.equal(await field.inputValue(), "12345678");
  await request.click();
  await page.getByRole("button", { name: "刷新配对码" }).click();
  assert.deepEqual(await relayed(page), [{ op: "pair.request", code: "12345678" }, { op: "pair.create" }]);
  assert.equal(await field.inputValue(), "12345678", "the field keeps its text after the request");

  await deliver(page, "snapshot", snapshot({ request: { id: uuid(9), role: "asker", phrase: "月亮 小船" } }));
  assert.match(await page.locator("#pair-pending").innerText(), /等待对方确认/);
  assert.equal(await page.getByRole("button", { name: "核对一致，确认配对" }).count(), 0);
  await page.getByRole("button", { name: "取消请求" }).click();

  await deliver(page, "snapshot", snapshot({ request: { id: uuid(9), role: "owner", phrase: "月亮 小船" } }));
  assert.match(await page.locator("#pair-pending").innerText(), /对方请求与你配对/);
  assert.equal(await page.locator("#pair-phrase").innerText(), "月亮 小船");
  await keepScreenshot(page, "pairing-pending");
  await page.getByRole("button", { name: "核对一致，确认配对" }).click();
  await page.getByRole("button", { name: "拒绝" }).click();
  assert.deepEqual((await relayed(page)).slice(2), [
    { op: "pair.cancel" },
    { op: "pair.confirm", requestId: uuid(9) },
    { op: "pair.reject", requestId: uuid(9) },
  ]);

  // Not connected: nothing that needs the service can be pressed.
  await deliver(page, "snapshot", snapshot({ connected: false }));
  assert.equal(await page.locator("#pair-create").isDisabled(), true);
  assert.equal(await request.isDisabled(), true);
  await page.close();
  assert.deepEqual(problems, []);
});

test("care actions: enabled only while the partner can be reached; each sends its kind", async () => {
  const { page, problems } = await openPairedPanel({ shell: { snapshot: pairedSnapshot({ peerAvailable: false }) } });
  assert.match(await page.locator("#peer-status").innerText(), /对方正安静陪伴 · 可以留信/);
  assert.equal(await page.locator("#care-hug").isDisabled(), true);
  await deliver(page, "snapshot", pairedSnapshot());
  assert.match(await page.locator("#peer-status").innerText(), /对方在线 · 可以互动/);
  assert.equal(await page.locator("#care-night").count(), 0);
  await page.getByRole("button", { name: /还有戳戳/ }).click();
  await page.locator("#care-night").click();
  await page.locator("#care-hug").click();
  const sent = await relayed(page);
  assert.deepEqual(
    sent.map(({ op, kind, replyTo }) => ({ op, kind, replyTo })),
    [
      { op: "action.send", kind: "night", replyTo: undefined },
      { op: "action.send", kind: "hug", replyTo: undefined },
    ],
  );
  assert.notEqual(sent[0].id, sent[1].id);
  await keepScreenshot(page, "care-expanded");
  await page.close();
  assert.deepEqual(problems, []);
});

// The panel of a paired session with its note composer's text area and send button.
async function openNoteComposer(shell = {}) {
  const opened = await openPairedPanel({ shell: { snapshot: pairedSnapshot(), ...shell } });
  const { page } = opened;
  return { ...opened, area: page.getByLabel("小纸条内容"), sendButton: page.getByRole("button", { name: "送出去 ↗" }) };
}

test("note: 120 code points with emoji can be sent, 121 cannot; a failed send keeps the text", async () => {
  const { page, problems, area, sendButton } = await openNoteComposer();
  const counter = page.locator("#note-counter");
  // 60 emoji outside the basic plane (two UTF-16 units each) and 60 Chinese characters.
  const note = "🌙".repeat(60) + "晚".repeat(60);
  await area.fill(note + "安");
  assert.equal(await counter.innerText(), "121 / 120");
  assert.match(await counter.getAttribute("class"), /\bover\b/);
  assert.equal(await sendButton.isDisabled(), true);
  await area.fill(note);
  assert.equal(await counter.innerText(), "120 / 120");
  assert.doesNotMatch(await counter.getAttribute("class"), /\bover\b/);
  await sendButton.click();
  const [sent] = await relayed(page);
  assert.deepEqual({ ...sent, id: undefined }, { op: "action.send", id: undefined, kind: "note", text: note });
  assert.equal(await sendButton.isDisabled(), true, "pending until its receipt");

  await deliver(page, "snapshot", pairedSnapshot({ receipts: { [sent.id]: "sending" }, receiptOrder: [sent.id] }));
  assert.equal(await sendButton.isDisabled(), true);
  await deliver(page, "snapshot", pairedSnapshot({ receipts: { [sent.id]: "failed" }, receiptOrder: [sent.id], error: "对方离线，未发送" }));
  assert.equal(await sendButton.isDisabled(), false);
  assert.equal(await area.inputValue(), note);
  assert.equal(await page.getByRole("alert").innerText(), "对方离线，未发送");
  await page.close();
  assert.deepEqual(problems, []);
});

test("note: spaces alone cannot be sent; surrounding spaces are sent as typed; delivery clears only what was sent", async () => {
  const { page, problems, area, sendButton } = await openNoteComposer();
  await area.fill("   ");
  assert.equal(await sendButton.isDisabled(), true);
  await area.fill("  早点睡  ");
  await sendButton.click();
  const [first] = await relayed(page);
  assert.equal(first.text, "  早点睡  ");
  await deliver(page, "snapshot", pairedSnapshot({ receipts: { [first.id]: "stored" }, receiptOrder: [first.id] }));
  assert.equal(await area.inputValue(), "");

  // Typed on while the second note was on its way: delivery leaves the new words alone.
  await area.fill("第二张");
  await sendButton.click();
  const second = (await relayed(page))[1];
  await area.fill("第二张，还有第三张");
  await deliver(page, "snapshot", pairedSnapshot({ receipts: { [second.id]: "shown" }, receiptOrder: [second.id] }));
  assert.equal(await area.inputValue(), "第二张，还有第三张");
  assert.equal(await sendButton.isDisabled(), false);
  await page.close();
  assert.deepEqual(problems, []);
});

test("note: a send the shell refuses stops the wait", async () => {
  const { page, problems, area, sendButton } = await openNoteComposer({ failing: { relay: "此窗口无权限" } });
  await area.fill("在吗");
  await sendButton.click();
  await page.waitForFunction(() => !document.querySelector("#note-send").disabled);
  assert.equal(await area.inputValue(), "在吗");
  await page.close();
  assert.deepEqual(problems, []);
});

test("note draft: kept per server, pair and profile; a dissolved pair's drafts are removed", async () => {
  const { page, problems } = await openPairedPanel({
    shell: { snapshot: pairedSnapshot(), nativeInfo: { profile: "qa-a", interactive: false } },
  });
  await page.locator(".dev-badge").waitFor();
  assert.equal(await page.locator(".dev-badge").innerText(), "隔离测试身份：qa-a");
  const area = page.getByLabel("小纸条内容");
  await area.fill("给一号的草稿");
  const key = `note:${SERVER}:pair-1:qa-a`;
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), key), "给一号的草稿");

  const otherServer = "https://relay.example.com";
  await page.evaluate(
    ([k, d]) => {
      localStorage.setItem(k, "另一个服务上的草稿");
      localStorage.setItem(d, '{"strokes":[]}');
    },
    [`note:${otherServer}:pair-1:qa-a`, `drawing:${SERVER}:pair-1:qa-a`],
  );
  await deliver(page, "snapshot", pairedSnapshot({ server: otherServer }));
  assert.equal(await area.inputValue(), "另一个服务上的草稿");
  await deliver(page, "snapshot", pairedSnapshot());
  assert.equal(await area.inputValue(), "给一号的草稿");

  // The pair is dissolved: both of its drafts go, and no compose card is left.
  await deliver(page, "snapshot", snapshot());
  assert.deepEqual(
    await page.evaluate((k) => [localStorage.getItem(k), localStorage.getItem(k.replace("note:", "drawing:"))], key),
    [null, null],
  );
  assert.equal(await area.count(), 0);
  await deliver(page, "snapshot", pairedSnapshot({ paired: { id: "pair-2", peerId: "peer-2" } }));
  assert.equal(await area.inputValue(), "");
  await page.close();
  assert.deepEqual(problems, []);
});

test("a draft survives storage that refuses to work", async () => {
  const { page, problems } = await openPairedPanel({ shell: { snapshot: pairedSnapshot() } });
  await page.evaluate(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
  });
  await page.getByLabel("小纸条内容").fill("存不下也要能写");
  assert.equal(await page.getByLabel("小纸条内容").inputValue(), "存不下也要能写");
  await page.close();
  assert.deepEqual(problems, []);
});

test("receipts: the summary names the newest phase; opened it lists the five newest", async () => {
  const order = [1, 2, 3, 4, 5, 6, 7].map(uuid);
  const phases = ["stored", "accepted", "received", "failed", "sending", "shown", "stored"];
  const receipts = Object.fromEntries(order.map((id, i) => [id, phases[i]]));
  const { page, problems } = await openPairedPanel({ shell: { snapshot: pairedSnapshot({ receipts, receiptOrder: order }) } });
  const block = page.locator("details.receipts");
  assert.equal(await block.locator("summary").innerText(), "发送状态 · 已存入对方信箱（最多 7 天）");
  await block.locator("summary").click();
  assert.deepEqual(await block.locator(".receipt-line").allInnerTexts(), [
    "00000000 · 已存入对方信箱（最多 7 天）",
    "00000000 · 已展示（不代表已读）",
    "00000000 · 发送中",
    "00000000 · 失败 / 未确认，未自动重发",
    "00000000 · 对端应用已接收",
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

const NOW = Date.UTC(2026, 11, 17, 8, 0);
const received = (n, kind, fields = {}) => ({ id: uuid(n), pairId: "pair-1", kind, at: NOW, expires: NOW + 7 * 86_400_000, ...fields });

test("inbox: open, reply and delete; instant replies wait for the partner", async () => {
  const actions = [received(1, "hug"), received(2, "note", { text: "记得吃饭\n还有喝水" }), received(3, "card", { text: "一张旧纸条" })];
  const { page, problems } = await openPairedPanel({ shell: { snapshot: pairedSnapshot({ actions, peerOnline: false }) } });
  const inbox = page.locator("#inbox");
  assert.match(await inbox.locator("h2").innerText(), /收到的心意 · 2 封未读/);
  const entries = inbox.locator("article");
  assert.deepEqual(await entries.locator(".received-title").allInnerTexts(), ["收到一张历史纸条", "收到一张小纸条", "收到一个抱抱"]);
  const note = inbox.locator(`[data-action-id="${uuid(2)}"]`);
  assert.equal(await note.getByRole("button", { name: "回复纸条" }).count(), 0);
  await note.getByRole("button", { name: "✉ 打开这份心意" }).click();
  const hug = inbox.locator(`[data-action-id="${uuid(1)}"]`);
  assert.equal(await hug.getByRole("button", { name: "回抱一下" }).isDisabled(), true);

  await deliver(page, "snapshot", pairedSnapshot({ actions, reads: [uuid(2)] }));
  assert.equal(await note.locator(".note-text").innerText(), "记得吃饭\n还有喝水");
  await hug.getByRole("button", { name: "回抱一下" }).click();
  await note.getByRole("button", { name: "回复纸条" }).click();
  assert.equal(await page.locator("#compose-heading").innerText(), "回一张纸条");
  assert.match(await page.locator(".reply-context").innerText(), /回复：记得吃饭/);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "note-text");
  await page.getByLabel("小纸条内容").fill("好的");
  await page.getByRole("button", { name: "送出去 ↗" }).click();
  await note.getByRole("button", { name: "删除这封信" }).click();
  const sent = await relayed(page);
  assert.deepEqual(sent[0], { op: "ui.read", id: uuid(2) });
  assert.deepEqual({ ...sent[1], id: undefined }, { op: "action.send", id: undefined, kind: "hug_back", replyTo: uuid(1) });
  assert.deepEqual({ ...sent[2], id: undefined }, { op: "action.send", id: undefined, kind: "note_reply", text: "好的", replyTo: uuid(2) });
  assert.deepEqual(sent[3], { op: "letter.delete", id: uuid(2) });

  await deliver(page, "snapshot", pairedSnapshot({ actions, reads: [uuid(2)], replied: [uuid(1), uuid(2)] }));
  assert.equal(await hug.locator(".muted").innerText(), "已回应");
  assert.equal(await hug.locator(".reply-button").count(), 0);
  await keepScreenshot(page, "inbox");
  await page.close();
  assert.deepEqual(problems, []);
});

test("inbox: a letter of the wrong shape shows its placeholder and the rest of the panel stays", async () => {
  const actions = [
    received(1, "note", { text: "好好的一张" }),
    received(2, "note", { text: { html: "<b>坏</b>" } }),
    received(3, "hug"),
  ];
  const { page, problems } = await openPairedPanel({
    shell: { snapshot: pairedSnapshot({ actions, reads: [uuid(1), uuid(2)] }) },
  });
  const inbox = page.locator("#inbox");
  assert.equal(await inbox.locator(".received-fallback").innerText(), "这份心意的内容无法显示");
  assert.equal(await inbox.locator(".note-text").innerText(), "好好的一张");
  assert.equal(await inbox.locator("article").count(), 3);
  assert.equal(await page.locator("#care-hug").isDisabled(), false);
  await keepScreenshot(page, "inbox-placeholder");
  await page.close();
  // React reports the error it caught; nothing else may go wrong.
  assert.ok(problems.every((p) => p.startsWith("console:")), problems.join("\n"));
});

test("settings: the address follows the service, connects and reconnects; revoking asks first", async () => {
  const { page, problems } = await openPanel(pages, { shell: { snapshot: snapshot() } });
  await page.getByRole("button", { name: "设置" }).click();
  // The card opens at the foot of the page, below the view, and is brought into view.
  await page.waitForFunction(scrolledToTop, "settings");
  const address = page.getByLabel("联机服务地址");
  assert.equal(await address.inputValue(), SERVER);
  assert.equal(await address.getAttribute("placeholder"), "http://127.0.0.1:4318");
  await address.fill("https://relay.example.com/");
  await page.getByRole("button", { name: "保存并连接" }).click();
  await page.getByRole("button", { name: "重新连接" }).click();
  await page.getByRole("button", { name: "看看角色动作" }).click();
  assert.equal(await page.getByRole("button", { name: "收起角色预览" }).count(), 1);
  await page.getByRole("button", { name: "桌宠快捷菜单" }).click();
  assert.deepEqual(await relayed(page), [{ op: "server.change", server: "https://relay.example.com/" }, { op: "native.reconnect" }]);
  const [menu] = await nativeCalls(page, "pet_menu");
  const box = await page.getByRole("button", { name: "桌宠快捷菜单" }).boundingBox();
  assert.ok(Math.abs(menu.x - box.x) < 1 && Math.abs(menu.y - (box.y + box.height)) < 1, JSON.stringify({ menu, box }));

  // The service stores the address normalised; the field shows what is in use.
  await deliver(page, "snapshot", snapshot({ server: "https://relay.example.com" }));
  assert.equal(await address.inputValue(), "https://relay.example.com");

  await deliver(page, "snapshot", pairedSnapshot({ server: "https://relay.example.com" }));
  assert.equal(await page.getByRole("button", { name: "保存并连接" }).isDisabled(), true);
  await page.getByRole("button", { name: "解除配对" }).click();
  assert.match(await page.locator(".revoke-confirm").innerText(), /解除后立即停止互通/);
  await page.getByRole("button", { name: "保留配对" }).click();
  assert.equal(await page.locator(".revoke-confirm").count(), 0);
  await page.getByRole("button", { name: "解除配对" }).click();
  await keepScreenshot(page, "settings-revoke");
  await page.getByRole("button", { name: "确认解除配对" }).click();
  assert.deepEqual((await relayed(page)).slice(2), [{ op: "pair.revoke" }]);
  await deliver(page, "snapshot", snapshot({ server: "https://relay.example.com" }));
  assert.equal(await page.locator(".revoke-confirm").count(), 0);
  assert.equal(await page.locator(".pairing").count(), 1);
  await page.close();
  assert.deepEqual(problems, []);
});

test("footer: do-not-disturb and visibility send their ops; the interaction label follows the shell", async () => {
  const { page, problems } = await openPanel(pages, {
    shell: { snapshot: snapshot(), nativeInfo: { profile: "default", interactive: true }, failing: { interaction: "无法设置鼠标穿透" } },
  });
  const toggle = page.locator("#interaction-toggle");
  await page.waitForFunction(() => document.querySelector("#interaction-toggle")?.textContent === "恢复鼠标穿透");
  await toggle.click();
  assert.deepEqual(await nativeCalls(page, "interaction"), [{ enabled: false }]);
  // The shell refused: the pet still takes the mouse, and the label says so.
  assert.equal(await toggle.innerText(), "恢复鼠标穿透");
  await deliver(page, "interaction", false);
  assert.equal(await toggle.innerText(), "开启桌宠交互 / 拖动");

  // The switch shows the session's state: a click asks, the next snapshot answers.
  await page.getByLabel("勿扰").click();
  assert.equal(await page.getByLabel("勿扰").isChecked(), false);
  await page.getByRole("button", { name: "隐藏桌宠" }).click();
  assert.deepEqual(await relayed(page), [
    { op: "ui.client.error", code: "UNHANDLED_REJECTION" },
    { op: "dnd.set", value: true },
    { op: "native.toggle" },
  ]);
  await deliver(page, "snapshot", snapshot({ dnd: true }));
  assert.equal(await page.getByLabel("勿扰").isChecked(), true);
  await deliver(page, "snapshot", snapshot({ receive: false, connected: false }));
  assert.equal(await page.getByRole("button", { name: "显示桌宠" }).count(), 1);
  assert.equal(await page.getByLabel("勿扰").isDisabled(), true);
  await page.close();
  // The refused switch is left to the page's unhandled-rejection report.
  assert.ok(problems.every((p) => /无法设置鼠标穿透/.test(p)), problems.join("\n"));
});

test("navigate scrolls the named section to the top; the error wins over the notice", async () => {
  const actions = [received(1, "note", { text: "在这里" })];
  const { page, problems } = await openPairedPanel({
    shell: { snapshot: pairedSnapshot({ actions, error: "请先配对", notice: "已发送" }) },
    viewport: { width: 570, height: 500 },
  });
  assert.equal(await page.locator(".notice:not(.preview-notice)").count(), 0);
  assert.equal(await page.getByRole("alert").innerText(), "请先配对");
  await deliver(page, "navigate", "pet");
  await deliver(page, "navigate", "inbox");
  // Smooth scrolling ends with the inbox at the top, or at the page's end when it is too short.
  await page.waitForFunction(() => {
    const top = document.getElementById("inbox").getBoundingClientRect().top;
    const end = document.documentElement.scrollHeight - window.innerHeight;
    return window.scrollY > 0 && (Math.abs(top) < 2 || Math.abs(window.scrollY - end) < 2);
  });
  await page.close();
  assert.deepEqual(problems, []);
});

test("a revealed history card enters with motion, and stands still when reduced motion is asked for", async () => {
  const actions = [received(1, "card", { text: "那年夏天" })];
  const { page, problems } = await openPairedPanel({ shell: { snapshot: pairedSnapshot({ actions, reads: [uuid(1)] }) } });
  const animation = () => page.locator(".revealed-card").evaluate((card) => getComputedStyle(card).animationName);
  assert.equal(await animation(), "card-reveal");
  await page.emulateMedia({ reducedMotion: "reduce" });
  assert.equal(await animation(), "none");
  await page.close();
  assert.deepEqual(problems, []);
});

test("weather sharing sits in the shared room's pet tab while paired and shares a hand-picked city", async () => {
  const { page, problems } = await openPanel(pages, { shell: { snapshot: pairedSnapshot() } });
  await page.locator(".room-tabs").getByRole("button", { name: "宠物" }).click();
  await page.getByText("让小家伙知道我的城市天气").click();
  await page.getByLabel("我的城市").selectOption("hangzhou");
  await page.getByLabel("允许向TA分享城市天气").check();
  await page.getByRole("button", { name: "保存天气分享" }).click();
  assert.deepEqual(await relayed(page), [{ op: "place.set", place: { cityId: "hangzhou", weather: true, distance: false } }]);
  await keepScreenshot(page, "weather");
  await deliver(page, "snapshot", snapshot());
  assert.equal(await page.locator(".weather-whisper").count(), 0);
  await page.close();
  assert.deepEqual(problems, []);
});
