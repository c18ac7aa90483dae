// The state-only handlers are pure: most cases need no session window, only a snapshot.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type Action, type Snapshot } from "../records";
import { readWireMessage, type InboundMessage } from "../wire/read-messages";
import { applyInbound, type InboundChange, type InboundState } from "./inbound";
import { action, PAIR, startSession, stateMessage, useSessionTimers } from "./session-test-harness";

const NOW = Date.UTC(2026, 5, 1, 12);

function inbound(message: Record<string, unknown>): InboundMessage {
  const read = readWireMessage(message);
  if (read.type === "result" || read.type === "transport.closed") throw new Error("not an inbound message");
  return read;
}

// Runs messages one after the other from a fresh snapshot, as the session window would.
class Session {
  state: InboundState;
  last: InboundChange | undefined;
  acks: string[] = [];
  private ids = 0;

  constructor(hidden = false) {
    this.state = {
      snapshot: defaultSnapshot(),
      seenLetterIds: new Set(),
      hidden,
      now: NOW,
      newId: () => `delivery-${++this.ids}`,
    };
  }

  get s(): Snapshot {
    return this.state.snapshot;
  }

  apply(message: Record<string, unknown>): InboundChange | undefined {
    this.last = applyInbound(this.state, inbound(message));
    if (this.last) {
      this.state = { ...this.state, snapshot: this.last.snapshot, seenLetterIds: this.last.seenLetterIds };
      this.acks.push(...this.last.acks);
    }
    return this.last;
  }

  connect(extra: Record<string, unknown> = {}): this {
    this.apply(stateMessage(extra));
    return this;
  }
}

const item = (kind: string, extra: Partial<Action> = {}) => action(kind, { at: NOW, expires: NOW + 3_600_000, ...extra });

describe("state", () => {
  it("keeps pairing-bound state for the same pairing and resets it for a new one", () => {
    const w = new Session().connect({ days: [{ id: "d1" }] });
    w.state.snapshot = { ...w.s, receipts: { "a-1": "accepted" }, receiptOrder: ["a-1"] };
    w.apply({ type: "action.received", action: item("hug") });
    expect(w.s.actions).toHaveLength(1);

    w.connect({ days: [{ id: "d2" }] });
    expect(w.s).toMatchObject({ receipts: { "a-1": "accepted" }, receiptOrder: ["a-1"], days: [{ id: "d2" }] });
    expect(w.s.actions).toHaveLength(1);

    w.connect({ paired: { id: "pair-2", peerId: "other" }, days: [{ id: "d3" }], room: { self: "me" }, game: { id: "g" } });
    expect(w.s).toMatchObject({ receipts: {}, receiptOrder: [], actions: [], reads: [], replied: [] });
    expect(w.s).toMatchObject({ days: [{ id: "d3" }], room: { self: "me" }, game: { id: "g" }, paired: { id: "pair-2" } });

    const { paired: _gone, ...unpaired } = stateMessage();
    w.apply(unpaired);
    expect(w.s.paired).toBeUndefined();
    expect(w.s.actions).toEqual([]);
  });

  it("becomes connected and takes the flags as the service gives them", () => {
    const w = new Session().connect({ dnd: true, receive: false, peerOnline: false });
    expect(w.s).toMatchObject({ connected: true, connecting: false, dnd: true, receive: false, peerOnline: false });
    expect(w.s.peerAvailable).toBe(true);
  });

  it("announces the letters of a new pairing again", () => {
    const w = new Session().connect();
    const letter = item("note");
    w.apply({ type: "letters.sync", actions: [letter] });
    expect(w.s.delivery).toEqual({ id: "delivery-1", at: NOW, count: 1 });
    w.apply({ type: "letters.sync", actions: [letter] });
    expect(w.s.delivery?.id).toBe("delivery-1");

    w.connect({ paired: { id: "pair-2", peerId: "x" } });
    w.connect({ paired: { id: PAIR, peerId: "x" } });
    expect(w.s.delivery).toBeUndefined();
    w.apply({ type: "letters.sync", actions: [letter] });
    expect(w.s.delivery).toEqual({ id: "delivery-2", at: NOW, count: 1 });
  });
});

describe("letters.sync", () => {
  it("keeps this pairing's unexpired letters, acknowledges new ones once and announces unread ones", () => {
    const w = new Session().connect();
    const instant = item("pat");
    w.apply({ type: "action.received", action: instant });
    const mine = item("note");
    w.apply({ type: "letters.sync", actions: [mine, item("note", { pairId: "pair-9" }), item("drawing", { expires: NOW })] });
    expect(w.s.actions.map((a) => a.id)).toEqual([instant.id, mine.id]);
    expect(w.s.replied).toEqual([]);
    expect(w.s.reads).toBeUndefined();
    expect(w.s.delivery).toMatchObject({ count: 1, at: NOW });
    expect(w.acks).toEqual([instant.id, mine.id]);

    const delivery = w.s.delivery;
    w.apply({ type: "letters.sync", actions: [mine] });
    expect(w.s.delivery).toEqual(delivery);
    expect(w.acks).toHaveLength(2);

    const readAlready = item("card");
    w.apply({ type: "letters.sync", actions: [mine, readAlready], reads: [readAlready.id], replied: [mine.id] });
    expect(w.s.delivery).toEqual(delivery);
    expect(w.s.reads).toEqual([readAlready.id]);
    expect(w.s.replied).toEqual([mine.id]);
    expect(w.acks).toEqual([instant.id, mine.id, readAlready.id]);
  });

  it.each([
    ["in do-not-disturb", false, { dnd: true }],
    ["while hidden", true, {}],
    ["while busy", false, { profile: { ...(stateMessage().profile as object), activity: "rest" } }],
  ])("announces nothing %s", (_name, hidden, state) => {
    const w = new Session(hidden).connect(state);
    w.apply({ type: "letters.sync", actions: [item("note")] });
    expect(w.s.delivery).toBeUndefined();
    expect(w.s.actions).toHaveLength(1);
  });

  it("is ignored while not paired, whatever it carries", () => {
    const { paired: _none, ...unpaired } = stateMessage();
    const w = new Session();
    w.apply(unpaired);
    expect(w.apply({ type: "letters.sync", actions: [item("note")] })).toBeUndefined();
    expect(w.apply({ type: "letters.sync", actions: "nope" })).toBeUndefined();
  });

  it.each([
    ["left out", {}],
    ["null", { reads: null, replied: null }],
  ])("takes reads and replied %s as none", (_name, members) => {
    const w = new Session().connect();
    const letter = item("note");
    w.apply({ type: "letters.sync", actions: [letter], ...members });
    expect(w.s.actions.map((a) => a.id)).toEqual([letter.id]);
    expect(w.s.reads).toBeUndefined();
    expect(w.s.replied).toEqual([]);
    expect(w.s.delivery?.count).toBe(1);
  });

  it("fails where its letters are no list", () => {
    const w = new Session().connect();
    expect(() => w.apply({ type: "letters.sync", actions: "nope" })).toThrow(TypeError);
  });
});

describe("action.received", () => {
  const busy = { profile: { ...(stateMessage().profile as object), activity: "meeting" } };
  it.each([
    ["not connected", false, null, {}],
    ["another pairing", false, {}, { pairId: "pair-9" }],
    ["expired", false, {}, { expires: NOW }],
    ["do-not-disturb", false, { dnd: true }, {}],
    ["hidden", true, {}, {}],
    ["busy", false, busy, {}],
    ["receiving off", false, { receive: false }, {}],
    ["of an unknown kind", false, {}, { kind: "slap" }],
  ])("drops an action when %s", (_name, hidden, state, change) => {
    const w = new Session(hidden);
    if (state !== null) w.connect(state);
    expect(w.apply({ type: "action.received", action: item("hug", change as Partial<Action>) })).toBeUndefined();
  });

  it.each([
    ["no action", {}],
    ["a text for the action", { action: "hug" }],
  ])("fails on a push with %s while it could be taken", (_name, members) => {
    const w = new Session().connect();
    expect(() => w.apply({ type: "action.received", ...members })).toThrow(TypeError);
    expect(new Session().apply({ type: "action.received", ...members })).toBeUndefined();
  });

  it("drops an action it already holds", () => {
    const w = new Session().connect();
    const once = item("hug");
    w.apply({ type: "action.received", action: once });
    expect(w.apply({ type: "action.received", action: once })).toBeUndefined();
    expect(w.acks).toEqual([once.id]);
  });

  it("keeps every unexpired letter and the newest 20 instant actions", () => {
    const w = new Session().connect();
    const letter = item("note");
    w.apply({ type: "letters.sync", actions: [letter] });
    const instants = Array.from({ length: 21 }, () => item("pat"));
    for (const one of instants) w.apply({ type: "action.received", action: one });
    expect(w.s.actions.map((a) => a.id)).toEqual([letter.id, ...instants.slice(1).map((a) => a.id)]);
  });
});

describe("pairing and receipts", () => {
  it("applies pairing code, pending request and revocation", () => {
    const w = new Session().connect();
    w.apply({ type: "pair.code", code: "12345678", expires: 99 });
    expect(w.s).toMatchObject({ code: "12345678", codeExpires: 99 });
    w.apply({ type: "pair.pending", request: { id: "r", role: "owner", phrase: "p" } });
    expect(w.s.request).toEqual({ id: "r", role: "owner", phrase: "p" });
    w.apply({ type: "pair.pending", reason: "rejected" });
    expect(w.s.request).toBeUndefined();
    expect(w.s.notice).toBe("配对请求已拒绝");
    w.apply({ type: "pair.pending", reason: "expired" });
    expect(w.s.notice).toBe("配对请求已过期");
    w.apply({ type: "pair.revoked" });
    expect(w.s.paired).toBeUndefined();
    expect(w.s.code).toBeUndefined();
    expect(w.s.notice).toBe("配对已解除，当前纸条已清理");
  });

  it("takes a pushed phase for a receipt it holds and keeps none for ids it never sent", () => {
    const w = new Session().connect();
    w.state.snapshot = { ...w.s, receipts: { "a-1": "sending" }, receiptOrder: ["a-1"] };
    const before = w.s;
    w.apply({ type: "action.ack", id: "a-1", phase: "received" });
    expect(w.s.receipts).toEqual({ "a-1": "received" });
    expect(before.receipts).toEqual({ "a-1": "sending" }); // the old snapshot is left as it was
    for (const id of ["x-1", "__proto__", "constructor"]) w.apply({ type: "action.ack", id, phase: "shown" });
    w.apply({ type: "action.ack", id: "a-1", phase: "bogus" });
    expect(w.s.receipts).toEqual({ "a-1": "received" });
  });

  it("leaves the snapshot as it was for an unknown message type", () => {
    const w = new Session().connect();
    const before = w.s;
    expect(w.apply({ type: "something.new" })?.snapshot).toEqual(before);
  });
});

// What the session window does with a handler's outcome: send, publish, or neither.
describe("the wire handler", () => {
  beforeEach(() => useSessionTimers(NOW));
  afterEach(() => vi.useRealTimers());

  it("sends no acknowledgement beyond the 32nd at once", async () => {
    const h = await startSession();
    await h.connect();
    await h.wire({ type: "letters.sync", actions: Array.from({ length: 40 }, () => item("note")) });
    expect(h.sentOps("action.ack")).toHaveLength(32);
    expect(h.last().actions).toHaveLength(40);
  });

  it("publishes nothing for a dropped message and records a malformed one", async () => {
    const h = await startSession();
    await h.connect();
    const publishes = h.published().length;
    await h.wire({ type: "action.received", action: item("hug", { pairId: "pair-9" }) });
    expect(h.diagnostics()).toEqual([]);
    await h.wire({ type: "letters.sync", actions: "nope" });
    await h.wire("not a message");
    expect(h.published()).toHaveLength(publishes);
    expect(h.sentOps("action.ack")).toEqual([]);
    expect(h.diagnostics()).toEqual(["UNHANDLED_REJECTION", "UNHANDLED_REJECTION"]);
  });

  it("publishes the partner's profile in its own types whatever the service sent", async () => {
    const h = await startSession();
    const peerProfile = JSON.parse('{"avatar":"cool-cat","nickname":{"text":"桃桃"},"mood":"__proto__","activity":7}');
    await h.connect({ peerProfile });
    const peer = h.last().peerProfile!;
    expect(peer).toEqual({ avatar: "cool-cat", nickname: "小云朵", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 });
    expect(Object.hasOwn(peer, "__proto__")).toBe(false);
  });

  it("publishes the unchanged snapshot for an unknown message type", async () => {
    const h = await startSession();
    await h.connect();
    const before = h.last();
    await h.wire({ type: "something.new" });
    expect(h.last()).toEqual(before);
    expect(h.published()).toHaveLength(3);
  });
});
