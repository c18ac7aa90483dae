import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { action, SERVER, startSession, stateMessage, useSessionTimers, type SessionHarness } from "./session-test-harness";

beforeEach(() => useSessionTimers());
afterEach(() => vi.useRealTimers());

const unpaired = () => {
  const { paired: _none, ...state } = stateMessage();
  return state;
};

describe("native.toggle", () => {
  it("hides and shows the pet offline without telling the service", async () => {
    const h = await startSession();
    await h.control({ op: "native.toggle" });
    expect(h.sentOps("receive.set")).toEqual([]);
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }]);
    expect(h.last()).toMatchObject({ receive: false, notice: "桌宠已隐藏，暂停接收互动" });
    await h.control({ op: "native.toggle" });
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }, { visible: true }]);
    expect(h.last()).toMatchObject({ receive: true, notice: "桌宠已显示" });
  });

  it("tells the service first when online", async () => {
    const h = await startSession();
    await h.connect();
    await h.control({ op: "native.toggle" });
    expect(h.sentOps("receive.set")).toMatchObject([{ value: false }]);
    expect(h.callsOf("pet_visible")).toEqual([]);
    await h.answer(h.sentOps("receive.set")[0]!);
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }]);
    expect(h.last()).toMatchObject({ receive: false, notice: "桌宠已隐藏，暂停接收互动" });
  });

  it("runs two quick toggles one after the other, so the second shows the pet again", async () => {
    const h = await startSession();
    await h.connect();
    h.bridge.deliver("control", { op: "native.toggle" });
    h.bridge.deliver("control", { op: "native.toggle" });
    await h.advance(0);
    expect(h.sentOps("receive.set").map((m) => m.value)).toEqual([false]);
    await h.answer(h.sentOps("receive.set")[0]!);
    expect(h.sentOps("receive.set").map((m) => m.value)).toEqual([false, true]);
    await h.answer(h.sentOps("receive.set")[1]!);
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }, { visible: true }]);
    expect(h.last()).toMatchObject({ receive: true, notice: "桌宠已显示" });
  });

  it("goes on with the next toggle after one failed", async () => {
    let calls = 0;
    const h = await startSession({
      setup: (b) =>
        b.handle("pet_visible", () => {
          calls += 1;
          if (calls === 1) throw "桌宠窗口未找到";
          return null;
        }),
    });
    h.bridge.deliver("control", { op: "native.toggle" });
    h.bridge.deliver("control", { op: "native.toggle" });
    await h.advance(0);
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }, { visible: false }]);
    expect(h.last()).toMatchObject({ receive: false, notice: "桌宠已隐藏，暂停接收互动" });
  });

  it("takes the hidden state from the settings when pet_visible fails after changing the window", async () => {
    let hidden = false;
    const h = await startSession({
      setup: (b) => {
        b.handle("native_info", () => ({ server: SERVER, hidden }));
        b.handle("pet_visible", (args) => {
          hidden = args.visible === false; // the window and the setting in memory changed...
          throw "设置保存失败"; // ...but writing settings.json failed
        });
      },
    });
    await h.control({ op: "native.toggle" });
    expect(h.last()).toMatchObject({ receive: false, error: "设置保存失败" });
    expect(h.last().notice).toBeUndefined();
    await h.control({ op: "native.toggle" });
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }, { visible: true }]);
  });

  it("leaves the hidden state as it was when the pet window cannot be changed", async () => {
    const h = await startSession({ setup: (b) => b.handle("pet_visible", () => { throw "桌宠窗口未找到"; }) });
    await h.control({ op: "native.toggle" });
    expect(h.last()).toMatchObject({ receive: true, error: "桌宠窗口未找到" });
    expect(h.last().notice).toBeUndefined();
    await h.control({ op: "native.toggle" });
    expect(h.callsOf("pet_visible")).toEqual([{ visible: false }, { visible: false }]);
  });
});

describe("server.change", () => {
  it.each([
    ["paired", [stateMessage()]],
    ["a pairing request is pending", [unpaired(), { type: "pair.pending", request: { id: "r", role: "x", phrase: "p" } }]],
  ])("is refused while %s", async (_name, messages) => {
    const h = await startSession();
    for (const message of messages) await h.wire(message);
    await h.control({ op: "server.change", server: "https://other.example.org" });
    expect(h.last().error).toBe("请先取消配对请求或解除现有配对");
    expect(h.callsOf("set_server")).toEqual([]);
    expect(h.callsOf("socket_close")).toEqual([]);
  });

  it("switches to a fresh snapshot of the stored address and connects again", async () => {
    let server = SERVER;
    const h = await startSession({
      setup: (b) => {
        b.handle("set_server", (args) => {
          server = String(args.server).replace(/\/$/, "");
          return null;
        });
        b.handle("native_info", () => ({ server, hidden: false }));
      },
    });
    await h.wire(unpaired());
    await h.wire({ type: "pair.code", code: "12345678" });
    await h.control({ op: "server.change", server: "https://other.example.org/" });
    expect(h.callsOf("set_server")).toEqual([{ server: "https://other.example.org/" }]);
    expect(h.callsOf("socket_close")).toHaveLength(1);
    expect(h.last()).toEqual({
      connected: false,
      connecting: true,
      dnd: false,
      receive: true,
      actions: [],
      receipts: {},
      receiptOrder: [],
      server: "https://other.example.org",
    });
    expect(h.callsOf("socket_open")).toHaveLength(2);
  });

  it("shows the address check's text unchanged", async () => {
    const h = await startSession({ setup: (b) => b.handle("set_server", () => { throw "缺少主机名"; }) });
    await h.control({ op: "server.change", server: "https://" });
    expect(h.last().error).toBe("缺少主机名");
  });

  it("goes on reconnecting when the switch breaks after the old socket closed", async () => {
    let infoCalls = 0;
    const h = await startSession({
      setup: (b) =>
        b.handle("native_info", () => {
          infoCalls += 1;
          if (infoCalls > 1) throw "读取设置失败";
          return { server: SERVER, hidden: false };
        }),
    });
    await h.wire(unpaired());
    await h.control({ op: "server.change", server: "https://other.example.org" });
    expect(h.last()).toMatchObject({ connected: false, error: "读取设置失败" });
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(2);
  });
});

describe("ui.read and ui.shown", () => {
  it("acknowledges a letter even in do-not-disturb and keeps the last 20 reads", async () => {
    const h = await startSession();
    await h.connect({ dnd: true });
    const letters = Array.from({ length: 21 }, () => action("note"));
    await h.wire({ type: "letters.sync", actions: letters });
    for (const letter of letters) {
      h.bridge.deliver("control", { op: "ui.read", id: letter.id });
      await h.advance(0);
      const ack = h.sentOps("action.ack").at(-1)!;
      expect(ack).toMatchObject({ id: letter.id, phase: "shown" });
      await h.answer(ack);
    }
    expect(h.last().reads).toEqual(letters.slice(1).map((l) => l.id));
  });

  it.each([
    ["do-not-disturb", (h: SessionHarness) => h.connect({ dnd: true })],
    ["receiving off", (h: SessionHarness) => h.connect({ receive: false })],
    [
      "hidden",
      async (h: SessionHarness) => {
        h.bridge.deliver("control", { op: "native.toggle" });
        await h.advance(0);
        await h.answer(h.sentOps("receive.set")[0]!);
        // The service says receiving is still on: only the hidden pet holds the action back.
        await h.connect({ receive: true });
      },
    ],
  ])("skips an instant action while %s, but not a letter", async (_name, holdBack) => {
    const h = await startSession();
    await h.connect();
    const instant = action("pat");
    const letter = action("note");
    await h.wire({ type: "action.received", action: instant });
    await h.wire({ type: "letters.sync", actions: [letter] });
    await holdBack(h);
    const publishes = h.published().length;
    const acks = h.sentOps("action.ack").length;
    await h.control({ op: "ui.shown", id: instant.id });
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toHaveLength(acks);

    h.bridge.deliver("control", { op: "ui.read", id: letter.id });
    await h.advance(0);
    expect(h.sentOps("action.ack").at(-1)).toMatchObject({ id: letter.id, phase: "shown" });
  });

  it("skips unknown and expired ids", async () => {
    const h = await startSession();
    await h.connect();
    const item = action("pat", { expires: Date.now() + 1500 });
    await h.wire({ type: "action.received", action: item });
    const publishes = h.published().length;
    const acks = h.sentOps("action.ack").length;
    await h.control({ op: "ui.shown", id: "nothing" });
    await h.advance(999);
    expect(h.last().actions).toHaveLength(1);
    vi.setSystemTime(Date.now() + 600); // expired, not yet swept
    await h.control({ op: "ui.shown", id: item.id });
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toHaveLength(acks);
  });

  it("acknowledges an instant action when shown and does not record it as read", async () => {
    const h = await startSession();
    await h.connect();
    const item = action("hug");
    await h.wire({ type: "action.received", action: item });
    h.bridge.deliver("control", { op: "ui.shown", id: item.id });
    await h.advance(0);
    await h.answer(h.sentOps("action.ack").at(-1)!);
    expect(h.sentOps("action.ack").at(-1)).toMatchObject({ id: item.id, phase: "shown" });
    expect(h.last().reads).toEqual([]);
    expect(h.last().actions).toHaveLength(1);
  });
});

describe("action.send", () => {
  it("keeps the receipts of the last 40 sends", async () => {
    const h = await startSession();
    await h.connect();
    const ids = Array.from({ length: 41 }, (_, i) => `a-${i}`);
    for (const id of ids) {
      h.bridge.deliver("control", { op: "action.send", id, kind: "pat" });
      await h.advance(0);
      await h.answer(h.sent().at(-1)!, { phase: "stored" });
    }
    let s = h.last();
    expect(s.receiptOrder).toEqual(ids.slice(1));
    expect(Object.keys(s.receipts).sort()).toEqual(ids.slice(1).sort());
    expect(s.notice).toBe("心意已存入信箱，对方离线也能领取（最多 7 天）");

    h.bridge.deliver("control", { op: "action.send", id: "a-5", kind: "pat" });
    await h.advance(0);
    s = h.last();
    expect(s.receiptOrder.at(-1)).toBe("a-5");
    expect(s.receiptOrder).toHaveLength(40);
    expect(s.receipts["a-5"]).toBe("sending");
  });

  it("marks a refused send failed and records the reply", async () => {
    const h = await startSession();
    await h.connect();
    await h.control({ op: "action.send", id: "a-1", kind: "hug_back", replyTo: "r-1" });
    await h.refuse(h.sent().at(-1)!, "UNAVAILABLE");
    expect(h.last()).toMatchObject({ receipts: { "a-1": "failed" }, error: "对方暂不接收互动" });
    expect(h.last().replied).toEqual([]);

    await h.control({ op: "action.send", id: "a-2", kind: "hug_back", replyTo: "r-1" });
    await h.answer(h.sent().at(-1)!, { phase: "accepted" });
    expect(h.last().replied).toEqual(["r-1"]);
  });

  it.each([
    ["a loss of the connection", (h: SessionHarness) => h.wire({ type: "transport.closed" })],
    ["the user's reconnect", (h: SessionHarness) => h.control({ op: "native.reconnect" })],
    [
      "a refusal after a pairing change",
      async (h: SessionHarness) => {
        await h.connect({ paired: { id: "pair-2", peerId: "other" } });
        await h.refuse(h.sentOps("action.send")[0]!, "NOT_PAIRED");
      },
    ],
  ])("shows a send failed by %s as failed, although a reset cleared the receipts", async (_name, fail) => {
    const h = await startSession();
    await h.connect();
    await h.control({ op: "action.send", id: "a-1", kind: "hug" });
    expect(h.last().receipts).toEqual({ "a-1": "sending" });
    await fail(h);
    expect(h.last()).toMatchObject({ receipts: { "a-1": "failed" }, receiptOrder: ["a-1"] });
    expect(h.last().error).toBeDefined();
  });

  it("puts a failed send back within the last 40 receipts", async () => {
    const h = await startSession();
    await h.connect();
    await h.control({ op: "action.send", id: "first", kind: "hug" });
    await h.connect({ paired: { id: "pair-2", peerId: "other" } });
    const later = Array.from({ length: 40 }, (_, i) => `a-${i}`);
    for (const id of later) {
      await h.control({ op: "action.send", id, kind: "pat" });
      await h.answer(h.sent().at(-1)!, { phase: "accepted" });
    }
    await h.refuse(h.sentOps("action.send")[0]!, "NOT_PAIRED");
    const s = h.last();
    expect(s.receiptOrder).toEqual([...later.slice(1), "first"]);
    expect(Object.keys(s.receipts)).toHaveLength(40);
    expect(s.receipts.first).toBe("failed");
    expect(s.receipts["a-0"]).toBeUndefined();
  });

  it("marks a send failed and sends nothing when publishing its receipt fails", async () => {
    let failPublish = false;
    const h = await startSession({
      setup: (b) =>
        b.handle("publish", () => {
          if (!failPublish) return null;
          failPublish = false;
          throw "emit failed";
        }),
    });
    await h.connect();
    failPublish = true;
    await h.control({ op: "action.send", id: "a-1", kind: "hug" });
    expect(h.sentOps("action.send")).toEqual([]);
    expect(h.last()).toMatchObject({ receipts: { "a-1": "failed" }, receiptOrder: ["a-1"], error: "emit failed" });
  });

  it("keeps replied to the last 20", async () => {
    const h = await startSession();
    await h.connect();
    for (let i = 0; i < 21; i += 1) {
      h.bridge.deliver("control", { op: "action.send", id: `a-${i}`, kind: "poke_back", replyTo: `r-${i}` });
      await h.advance(0);
      await h.answer(h.sent().at(-1)!, { phase: "accepted" });
    }
    expect(h.last().replied).toEqual(Array.from({ length: 20 }, (_, i) => `r-${i + 1}`));
  });
});

describe("local ops", () => {
  it("records client errors and reports them only while connected, without publishing", async () => {
    const h = await startSession();
    const publishes = h.published().length;
    await h.control({ op: "ui.client.error", code: "CLIENT_ERROR" });
    expect(h.diagnostics()).toEqual(["CLIENT_ERROR"]);
    expect(h.sent()).toEqual([]);

    await h.connect();
    await h.control({ op: "ui.client.error", code: "UNHANDLED_REJECTION" });
    await h.control({ op: "ui.client.error", code: "SOMETHING" });
    await h.control({ op: "ui.telemetry", event: "client.error" });
    expect(h.diagnostics()).toEqual(["CLIENT_ERROR", "UNHANDLED_REJECTION", "CLIENT_ERROR"]);
    expect(h.sentOps("telemetry.record").map((m) => [m.event, m.code])).toEqual([
      ["client.error", "UNHANDLED_REJECTION"],
      ["client.error", "CLIENT_ERROR"],
    ]);
    expect(h.published()).toHaveLength(publishes + 1); // the state alone
  });

  it.each([
    ["ui.client.error", { op: "ui.client.error", code: "CLIENT_ERROR" }],
    ["ui.telemetry", { op: "ui.telemetry", event: "app.open" }],
    ["a skipped ui.shown", { op: "ui.shown", id: "nothing" }],
    ["a skipped ui.read", { op: "ui.read", id: "nothing" }],
    ["a ui.read without an id", { op: "ui.read" }],
    ["a ui.shown with an id of the wrong type", { op: "ui.shown", id: 7 }],
  ])("leaves error and notice alone on %s, which publishes nothing", async (_name, command) => {
    const h = await startSession();
    await h.wire({ type: "result", rid: "auth", ok: false, error: "UNAUTHORIZED" });
    await h.wire({ type: "pair.pending", reason: "rejected" });
    expect(h.last()).toMatchObject({ error: "身份验证失败", notice: "配对请求已拒绝" });
    const publishes = h.published().length;
    await h.control(command);
    expect(h.published()).toHaveLength(publishes);
    await h.wire({ type: "something.new" });
    expect(h.last()).toMatchObject({ error: "身份验证失败", notice: "配对请求已拒绝" });
  });

  it("exports the diagnostics log and shows where", async () => {
    let fail = false;
    const h = await startSession({
      setup: (b) =>
        b.handle("diagnostic_export", () => {
          if (fail) throw "无法打开桌面";
          return "/home/me/Desktop/桌宠诊断-1.json";
        }),
    });
    await h.control({ op: "native.diagnostics" });
    expect(h.last().notice).toBe("诊断文件已保存：/home/me/Desktop/桌宠诊断-1.json");
    fail = true;
    await h.control({ op: "native.diagnostics" });
    expect(h.last()).toMatchObject({ error: "无法打开桌面" });
    expect(h.last().notice).toBeUndefined();
  });

  it.each([
    ["a command that is no object", "dnd.set"],
    ["a list", [{ op: "dnd.set", value: true }]],
    ["a server change without an address", { op: "server.change" }],
    ["a server change whose address is no text", { op: "server.change", server: 443 }],
  ])("refuses %s", async (_name, command) => {
    const h = await startSession();
    await h.connect();
    await h.control(command);
    expect(h.sent()).toEqual([]);
    expect(h.callsOf("set_server")).toEqual([]);
    expect(h.last().error).toBe("内容或操作无效");
  });
});
