import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Action } from "../records";
import { action, PAIR, startSession, stateMessage, useSessionTimers, type SessionHarness } from "./session-test-harness";

beforeEach(() => useSessionTimers());
afterEach(() => vi.useRealTimers());

async function connected(options: Parameters<typeof startSession>[0] = {}, state: Record<string, unknown> = {}) {
  const h = await startSession(options);
  await h.connect(state);
  return h;
}

// Sends an action and answers it, so the window holds a receipt for it.
async function sendAndAnswer(h: SessionHarness, id: string, phase = "accepted") {
  h.bridge.deliver("control", { op: "action.send", id, kind: "pat" });
  await h.advance(0);
  await h.answer(h.sent().at(-1)!, { phase });
}

describe("state", () => {
  it("keeps pairing-bound state for the same pairing and resets it for a new one", async () => {
    const h = await connected({}, { days: [{ id: "d1" }] });
    await sendAndAnswer(h, "a-1");
    await h.wire({ type: "action.received", action: action("hug") });
    expect(h.last().actions).toHaveLength(1);

    await h.connect({ days: [{ id: "d2" }] });
    expect(h.last()).toMatchObject({ receipts: { "a-1": "accepted" }, receiptOrder: ["a-1"], days: [{ id: "d2" }] });
    expect(h.last().actions).toHaveLength(1);

    const room = { self: "me", chat: [] };
    await h.connect({ paired: { id: "pair-2", peerId: "other" }, days: [{ id: "d3" }], room, game: { id: "g" } });
    expect(h.last()).toMatchObject({ receipts: {}, receiptOrder: [], actions: [], reads: [], replied: [] });
    expect(h.last()).toMatchObject({ days: [{ id: "d3" }], room, game: { id: "g" }, paired: { id: "pair-2" } });

    const { paired: _gone, ...unpaired } = stateMessage();
    await h.wire(unpaired);
    expect(h.last().paired).toBeUndefined();
    expect(h.last().actions).toEqual([]);
  });

  it("announces the letters of a new pairing again", async () => {
    const h = await connected();
    const letter = action("note");
    await h.wire({ type: "letters.sync", actions: [letter] });
    const first = h.last().delivery;
    expect(first?.count).toBe(1);
    await h.connect({ paired: { id: "pair-2", peerId: "x" } });
    await h.connect({ paired: { id: PAIR, peerId: "x" } });
    await h.wire({ type: "letters.sync", actions: [letter] });
    expect(h.last().delivery?.id).not.toBe(first?.id);
  });
});

describe("letters.sync", () => {
  it("keeps this pairing's unexpired letters, acknowledges new ones once and announces unread ones", async () => {
    const h = await connected();
    const instant = action("pat");
    await h.wire({ type: "action.received", action: instant });
    const mine = action("note");
    const other = action("note", { pairId: "pair-9" });
    const expired = action("drawing", { expires: Date.now() });
    await h.wire({ type: "letters.sync", actions: [mine, other, expired] });
    let s = h.last();
    expect(s.actions.map((a) => a.id)).toEqual([instant.id, mine.id]);
    expect(s.replied).toEqual([]);
    expect(s.reads).toBeUndefined();
    expect(s.delivery).toMatchObject({ count: 1, at: Date.now() });
    expect(h.sentOps("action.ack").map((m) => [m.id, m.phase])).toEqual([
      [instant.id, "received"],
      [mine.id, "received"],
    ]);

    const delivery = s.delivery;
    await h.wire({ type: "letters.sync", actions: [mine] });
    expect(h.last().delivery).toEqual(delivery);
    expect(h.sentOps("action.ack")).toHaveLength(2);

    const readAlready = action("card");
    await h.wire({ type: "letters.sync", actions: [mine, readAlready], reads: [readAlready.id], replied: [mine.id] });
    s = h.last();
    expect(s.delivery).toEqual(delivery);
    expect(s.reads).toEqual([readAlready.id]);
    expect(s.replied).toEqual([mine.id]);
    expect(h.sentOps("action.ack").map((m) => m.id)).toEqual([instant.id, mine.id, readAlready.id]);
  });

  it("announces nothing in do-not-disturb, while hidden or while busy", async () => {
    for (const [options, state] of [
      [{}, { dnd: true }],
      [{ hidden: true }, {}],
      [{}, { profile: { ...(stateMessage().profile as object), activity: "rest" } }],
    ] as const) {
      const h = await connected(options, state);
      await h.wire({ type: "letters.sync", actions: [action("note")] });
      expect(h.last().delivery).toBeUndefined();
      expect(h.last().actions).toHaveLength(1);
    }
  });

  it("is ignored while not paired", async () => {
    const { paired: _none, ...unpaired } = stateMessage();
    const h = await startSession();
    await h.wire(unpaired);
    const publishes = h.published().length;
    await h.wire({ type: "letters.sync", actions: [action("note")] });
    expect(h.published()).toHaveLength(publishes);
  });

  it("sends no acknowledgement beyond the 32nd at once", async () => {
    const h = await connected();
    await h.wire({ type: "letters.sync", actions: Array.from({ length: 40 }, () => action("note")) });
    expect(h.sentOps("action.ack")).toHaveLength(32);
    expect(h.last().actions).toHaveLength(40);
  });

  it.each([
    ["left out", {}],
    ["null", { reads: null, replied: null }],
  ])("takes reads and replied %s as none", async (_name, members) => {
    const h = await connected();
    const letter = action("note");
    await h.wire({ type: "letters.sync", actions: [letter], ...members });
    const s = h.last();
    expect(s.actions.map((a) => a.id)).toEqual([letter.id]);
    expect(s.reads).toBeUndefined();
    expect(s.replied).toEqual([]);
    expect(s.delivery?.count).toBe(1);
    expect(h.diagnostics()).toEqual([]);
  });

  it("ends without a publish when its letters are no list", async () => {
    const h = await connected();
    const publishes = h.published().length;
    await h.wire({ type: "letters.sync", actions: "nope" });
    expect(h.published()).toHaveLength(publishes);
    expect(h.diagnostics()).toEqual(["UNHANDLED_REJECTION"]);
  });
});

describe("action.received", () => {
  const busy = { profile: { ...(stateMessage().profile as object), activity: "meeting" } };
  it.each([
    ["not connected", null, {}, {}],
    ["another pairing", {}, {}, { pairId: "pair-9" }],
    ["expired", {}, {}, { expires: 0 }],
    ["do-not-disturb", {}, { dnd: true }, {}],
    ["hidden", { hidden: true }, {}, {}],
    ["busy", {}, busy, {}],
    ["receiving off", {}, { receive: false }, {}],
  ])("drops an action when %s", async (_name, options, state, change) => {
    const h = await startSession(options ?? {});
    if (options !== null) await h.connect(state);
    const publishes = h.published().length;
    const item = action("hug", { expires: Date.now() + 60_000, ...(change as Partial<Action>) });
    await h.wire({ type: "action.received", action: item });
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toEqual([]);
  });

  it.each([
    ["while connected and paired", true, {}, ["UNHANDLED_REJECTION"]],
    ["with a text for the action", true, { action: "hug" }, ["UNHANDLED_REJECTION"]],
    ["while not connected", false, {}, []],
  ])("ends without a publish on a push without an action %s", async (_name, online, members, recorded) => {
    const h = await startSession();
    if (online) await h.connect();
    const publishes = h.published().length;
    await h.wire({ type: "action.received", ...members });
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toEqual([]);
    expect(h.diagnostics()).toEqual(recorded);
  });

  it("drops an action it already holds", async () => {
    const h = await connected();
    const item = action("hug");
    await h.wire({ type: "action.received", action: item });
    const publishes = h.published().length;
    await h.wire({ type: "action.received", action: item });
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toHaveLength(1);
  });

  it("keeps every unexpired letter and the newest 20 instant actions", async () => {
    const h = await connected();
    const letter = action("note");
    await h.wire({ type: "letters.sync", actions: [letter] });
    const instants = Array.from({ length: 21 }, () => action("pat"));
    for (const item of instants) await h.wire({ type: "action.received", action: item });
    const ids = h.last().actions.map((a) => a.id);
    expect(ids).toEqual([letter.id, ...instants.slice(1).map((a) => a.id)]);
  });
});

describe("pairing and receipts", () => {
  it("applies pairing code, pending request and revocation", async () => {
    const h = await connected();
    await h.wire({ type: "pair.code", code: "12345678", expires: 99 });
    expect(h.last()).toMatchObject({ code: "12345678", codeExpires: 99 });
    await h.wire({ type: "pair.pending", request: { id: "r", role: "owner", phrase: "p" } });
    expect(h.last().request).toEqual({ id: "r", role: "owner", phrase: "p" });
    await h.wire({ type: "pair.pending", reason: "rejected" });
    expect(h.last().request).toBeUndefined();
    expect(h.last().notice).toBe("配对请求已拒绝");
    await h.wire({ type: "pair.pending", reason: "expired" });
    expect(h.last().notice).toBe("配对请求已过期");
    await h.wire({ type: "pair.revoked" });
    expect(h.last().paired).toBeUndefined();
    expect(h.last().code).toBeUndefined();
    expect(h.last().notice).toBe("配对已解除，当前纸条已清理");
  });

  it("keeps a receipt pushed before the result of its send", async () => {
    const h = await connected();
    h.bridge.deliver("control", { op: "action.send", id: "a-1", kind: "hug" });
    await h.advance(0);
    expect(h.last().receipts).toEqual({ "a-1": "sending" });
    await h.wire({ type: "action.ack", id: "a-1", phase: "received" });
    expect(h.last().receipts).toEqual({ "a-1": "received" });
    await h.answer(h.sent().at(-1)!, { phase: "accepted" });
    expect(h.last()).toMatchObject({ receipts: { "a-1": "received" }, notice: "互动已发送" });
    expect(h.last().outbound).toEqual({ id: "a-1", kind: "hug", at: Date.now() });
  });

  it("keeps no receipt for ids it never sent", async () => {
    const h = await connected();
    for (let i = 0; i < 100; i += 1) await h.wire({ type: "action.ack", id: `x-${i}`, phase: "shown" });
    await h.wire({ type: "action.ack", id: "__proto__", phase: "shown" });
    expect(h.last().receipts).toEqual({});
  });

  it("publishes the unchanged snapshot for an unknown message type", async () => {
    const h = await connected();
    const before = h.last();
    const publishes = h.published().length;
    await h.wire({ type: "something.new" });
    expect(h.published()).toHaveLength(publishes + 1);
    expect(h.last()).toEqual(before);
  });
});
