import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../shell/fake-bridge";

const NOW = Date.parse("2026-06-10T09:00:00Z");
const LATER = NOW + 3_600_000;

const hug = { id: "a-hug", pairId: "p1", kind: "hug", at: NOW, expires: LATER };
const pat = { id: "a-pat", pairId: "p1", kind: "pat", at: NOW, expires: LATER };
const note = { id: "a-note", pairId: "p1", kind: "note", text: "晚安", at: NOW, expires: LATER };
const peer = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "miss", activity: "focus", expires: 0, updated: 1 };

function snapshot(fields: Record<string, unknown> = {}) {
  return {
    connected: true,
    dnd: false,
    receive: true,
    server: "http://127.0.0.1:4318",
    actions: [],
    receipts: {},
    receiptOrder: [],
    paired: { id: "p1", peerId: "u2" },
    profile: { ...peer, nickname: "我", mood: "normal", activity: "free" },
    peerProfile: peer,
    ...fields,
  };
}

let bridge: FakeBridge;
let root: HTMLElement;

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

async function mount(info: Record<string, unknown> = { interactive: true, opacity: 1 }) {
  vi.resetModules();
  bridge = installFakeBridge();
  bridge.handle("get_snapshot", () => null);
  bridge.handle("native_info", () => ({ hidden: false, profile: "default", server: "", ...info }));
  for (const command of ["relay", "open_panel", "open_section", "pet_menu", "interaction", "plugin:window|start_dragging"]) {
    bridge.handle(command, () => null);
  }
  const { PetWindowView } = await import("./pet-window-view");
  const view = render(<PetWindowView />);
  await flush();
  await flush();
  root = view.container.querySelector(".pet-window") as HTMLElement;
  return view;
}

async function publish(fields: Record<string, unknown> = {}) {
  await act(async () => bridge.deliver("snapshot", snapshot(fields)));
  root = document.querySelector(".pet-window") as HTMLElement;
}

function advance(ms: number) {
  act(() => void vi.advanceTimersByTime(ms));
}

const calls = (command: string) => bridge.calls.filter((c) => c.command === command).map((c) => c.args);
const shownIds = () => calls("relay").map((a) => a.command).filter((c: any) => c.op === "ui.shown").map((c: any) => c.id);
const text = (selector: string) => root.querySelector(selector)?.textContent ?? null;

// Compile the view once up front; each test then loads a fresh copy bound to its own fake bridge.
beforeAll(async () => {
  await import("./pet-window-view");
}, 30_000);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__nookling;
});

describe("gestures", () => {
  it("plays each gesture for 5.2 s, one after the other, each sending ui.shown once as it starts", async () => {
    await mount();
    await publish({ actions: [note, hug, pat] });
    expect(root.dataset.pose).toBe("hug");
    expect(text(".bubble")).toBe("收到一个抱抱");
    expect(shownIds()).toEqual(["a-hug"]);

    await publish({ actions: [note, hug, pat] });
    advance(5_199);
    expect(root.dataset.pose).toBe("hug");
    expect(shownIds()).toEqual(["a-hug"]);

    advance(1);
    expect(root.dataset.pose).toBe("pat");
    expect(text(".bubble")).toBe("给你摸摸头");
    expect(shownIds()).toEqual(["a-hug", "a-pat"]);

    advance(5_200);
    expect(root.dataset.pose).toBe("idle");
    expect(root.querySelector(".bubble")).toBeNull();
    expect(shownIds()).toEqual(["a-hug", "a-pat"]);
  });

  it.each([
    ["do-not-disturb", { dnd: true }],
    ["receiving off", { receive: false }],
    ["the connection lost", { connected: false }],
    ["a meeting", { profile: { ...peer, activity: "meeting" } }],
    ["a rest", { profile: { ...peer, activity: "rest" } }],
  ])("stops a gesture at once on %s, and plays none while it lasts", async (_, change) => {
    await mount();
    await publish({ actions: [hug] });
    advance(1_000);
    await publish({ actions: [hug, pat], ...change });
    expect(root.dataset.pose).toBe("idle");
    expect(root.querySelector(".bubble")).toBeNull();
    advance(20_000);
    expect(shownIds()).toEqual(["a-hug"]);
  });

  it("replays the theatre from the start for the same kind twice in a row", async () => {
    await mount();
    const second = { ...hug, id: "a-hug-2" };
    await publish({ actions: [hug, second] });
    advance(2_000);
    expect(text(".theatre-caption")).toBe("抱紧一点，再紧一点");
    advance(3_200);
    expect(root.dataset.pose).toBe("hug");
    expect(shownIds()).toEqual(["a-hug", "a-hug-2"]);
    expect(text(".theatre-caption")).toBe("先张开双手");
    advance(600);
    expect(root.querySelector(".pet-theatre")!.className).toContain("phase-1");
  });

  it("skips an action that expired while waiting and never shows a letter as a pose", async () => {
    await mount();
    const soon = { ...pat, expires: NOW + 1_000 };
    await publish({ actions: [hug, soon, note] });
    advance(5_200);
    expect(root.dataset.pose).toBe("idle");
    expect(shownIds()).toEqual(["a-hug"]);
  });

  it("a click just before a gesture does not cut the gesture short", async () => {
    await mount();
    await publish({ actions: [] });
    fireEvent.pointerDown(root, { button: 0, screenX: 10, screenY: 10 });
    fireEvent.pointerUp(root, { button: 0, screenX: 10, screenY: 10 });
    expect(root.dataset.pose).toBe("poke");
    advance(300);
    await publish({ actions: [hug] });
    advance(400);
    expect(root.dataset.pose).toBe("hug");
  });

  it("a new pair clears what was shown", async () => {
    await mount();
    await publish({ actions: [hug] });
    await publish({ actions: [hug], paired: { id: "p2", peerId: "u3" } });
    expect(root.dataset.pose).toBe("idle");
    advance(5_200);
    expect(shownIds()).toEqual(["a-hug", "a-hug"]);
  });
});

describe("pointer", () => {
  it.each([
    [6, 0, "click"],
    [0, 6, "click"],
    [3, 5, "click"],
    [7, 0, "drag"],
    [5, 5, "drag"],
  ])("a press moved by (%i, %i) px is a %s", async (dx, dy, kind) => {
    await mount();
    await publish();
    fireEvent.pointerDown(root, { button: 0, screenX: 100, screenY: 100 });
    fireEvent.pointerMove(root, { screenX: 100 + dx, screenY: 100 + dy });
    fireEvent.pointerUp(root, { button: 0, screenX: 100 + dx, screenY: 100 + dy });
    const clicked = kind === "click";
    expect(calls("plugin:window|start_dragging").length).toBe(clicked ? 0 : 1);
    expect(calls("open_panel").length).toBe(clicked ? 1 : 0);
    expect(root.dataset.pose).toBe(clicked ? "poke" : "idle");
    advance(650);
    expect(root.dataset.pose).toBe("idle");
  });

  it("ignores presses while interaction is off, and other buttons", async () => {
    await mount({ interactive: false, opacity: 1 });
    await publish();
    fireEvent.pointerDown(root, { button: 0, screenX: 1, screenY: 1 });
    fireEvent.pointerUp(root, { button: 0, screenX: 1, screenY: 1 });
    await act(async () => bridge.deliver("interaction", true));
    fireEvent.pointerDown(root, { button: 2, screenX: 1, screenY: 1 });
    fireEvent.pointerUp(root, { button: 2, screenX: 1, screenY: 1 });
    expect(calls("open_panel")).toEqual([]);
  });

  it("opens the pet menu at the pointer on a right click and forgets the press", async () => {
    await mount();
    await publish();
    fireEvent.pointerDown(root, { button: 0, screenX: 5, screenY: 5 });
    const shown = fireEvent.contextMenu(root, { clientX: 120, clientY: 80 });
    fireEvent.pointerUp(root, { button: 0, screenX: 5, screenY: 5 });
    expect(shown).toBe(false);
    expect(calls("pet_menu")).toEqual([{ x: 120, y: 80 }]);
    expect(calls("open_panel")).toEqual([]);
  });

  it("pressing a badge neither pokes nor drags; its click opens its section", async () => {
    await mount();
    await publish({ actions: [note] });
    const envelope = root.querySelector(".envelope")!;
    fireEvent.pointerDown(envelope, { button: 0, screenX: 0, screenY: 0 });
    fireEvent.pointerMove(envelope, { screenX: 50, screenY: 0 });
    fireEvent.click(envelope);
    expect(calls("plugin:window|start_dragging")).toEqual([]);
    expect(calls("open_section")).toEqual([{ section: "inbox" }]);
  });
});

describe("what is drawn", () => {
  const day = (fields: Record<string, unknown>) => ({
    id: "d",
    title: "见面",
    date: "2026-06-13",
    kind: "meet",
    annual: false,
    remind: 0,
    accepted: true,
    creator: "u1",
    ...fields,
  });
  const game = { id: "g", phase: "playing", isCreator: true, at: NOW, expires: LATER, round: 0, matches: 0, rounds: [] };

  it("a caption hides the status tag and the game and day badges; the envelope stays", async () => {
    await mount();
    await publish({ days: [day({})] });
    expect(text(".pet-day")).toBe("▦ 见面 · 还有 3 天");
    await publish({ days: [day({})], game });
    expect(text(".pet-day")).toBe("♡ 继续这局默契翻牌");
    expect(text(".status-tag")).toBe("想你 · 专注中");
    await publish({ days: [day({})], game, actions: [hug, note] });
    expect(root.querySelector(".status-tag")).toBeNull();
    expect(root.querySelector(".pet-day")).toBeNull();
    expect(root.querySelector(".envelope")).not.toBeNull();
    advance(5_200);
    expect(text(".status-tag")).toBe("想你 · 专注中");
    expect(text(".pet-day")).toBe("♡ 继续这局默契翻牌");
  });

  it("counts unread letters on the envelope", async () => {
    await mount();
    const card = { ...note, id: "a-card", kind: "card" };
    await publish({ actions: [note, card, hug] });
    expect(root.querySelector(".envelope")!.getAttribute("aria-label")).toBe("打开信箱，2 封未读");
    expect(text(".envelope b")).toBe("2");
    await publish({ actions: [note, card, hug], reads: ["a-card"] });
    expect(text(".envelope b")).toBe("1");
  });

  it.each([
    [{ phase: "invited", isCreator: true }, "♡ 等对方一起翻牌"],
    [{ phase: "invited", isCreator: false }, "♡ 对方邀你一起翻牌"],
    [{ phase: "finished", isCreator: false }, null],
  ])("game %j shows %s", async (fields, badge) => {
    await mount();
    await publish({ game: { ...game, ...fields } });
    expect(text(".pet-day")).toBe(badge);
  });

  it("takes the nearest accepted day, the earlier in the list between equals, never a together day", async () => {
    await mount();
    await publish({
      days: [
        day({ title: "在一起", kind: "together", date: "2026-06-10" }),
        day({ title: "未确认", date: "2026-06-10", accepted: false }),
        day({ title: "过去", date: "2026-06-01" }),
        day({ title: "甲", date: "2026-06-13" }),
        day({ title: "乙", date: "2026-06-13" }),
        day({ title: "坏日期", date: "2026-02-30" }),
      ],
    });
    expect(text(".pet-day")).toBe("▦ 甲 · 还有 3 天");
    await publish({ days: [day({ title: "生日", kind: "birthday", date: "1990-06-10", annual: true })] });
    expect(text(".pet-day")).toBe("▦ 生日 · 就是今天");
  });

  it("with do-not-disturb: no weather remark, invitation or game badge; the day and envelope stay", async () => {
    await mount();
    const peerPlace = { cityId: "beijing", weather: true, distance: true, weatherData: { temperature: 20, code: 0, at: NOW, fetched: NOW } };
    const room = { tasks: [{ id: "t", mine: false, phase: "pending" }] };
    await publish({ peerPlace, room, game, actions: [note] });
    expect(text(".bubble")).toBe("北京现在晴，20°C，给TA一点关心吧。");
    expect(text(".pet-task-badge")).toBe("✉ 小使者带来一个邀请");
    await publish({ peerPlace, room, game, actions: [note], dnd: true, days: [day({})] });
    expect(root.querySelector(".bubble")).toBeNull();
    expect(root.querySelector(".pet-task-badge")).toBeNull();
    expect(text(".pet-day")).toBe("▦ 见面 · 还有 3 天");
    expect(root.querySelector(".envelope")).not.toBeNull();
  });

  it("the minute clock drops a weather remark that has gone stale without a new snapshot", async () => {
    await mount();
    const peerPlace = { cityId: "beijing", weather: true, distance: true, weatherData: { temperature: 20, code: 0, at: NOW, fetched: NOW } };
    await publish({ peerPlace });
    advance(3_600_000);
    expect(root.querySelector(".bubble")).not.toBeNull();
    advance(60_000);
    expect(root.querySelector(".bubble")).toBeNull();
  });

  it("plays the courier for a new delivery and for an outbound letter, not for an outbound hug", async () => {
    await mount();
    await publish({ delivery: { id: "d1", at: NOW, count: 2 }, outbound: { id: "o1", kind: "hug", at: NOW } });
    expect(root.querySelector(".mail-receive .mail-caption")!.textContent).toBe("小信使送来心意啦 · 2 封");
    expect(root.querySelector(".mail-send")).toBeNull();
    await publish({ outbound: { id: "o2", kind: "note_reply", at: NOW } });
    expect(root.querySelector(".mail-send .posting-pet")).not.toBeNull();
  });
});

describe("native settings", () => {
  it("listens for interaction and opacity before asking native_info, then follows the events", async () => {
    vi.resetModules();
    bridge = installFakeBridge();
    bridge.handle("get_snapshot", () => null);
    bridge.handle("native_info", () => {
      expect([bridge.listenerCount("interaction"), bridge.listenerCount("opacity")]).toEqual([1, 1]);
      return { hidden: false, interactive: true, opacity: null, profile: "default", server: "" };
    });
    bridge.handle("interaction", () => null);
    const { PetWindowView } = await import("./pet-window-view");
    const view = render(<PetWindowView />);
    await flush();
    await flush();
    root = view.container.querySelector(".pet-window") as HTMLElement;
    expect(calls("native_info")).toHaveLength(1);
    expect(root.className).toBe("pet-window interactive");
    expect(root.style.opacity).toBe("1");

    await act(async () => bridge.deliver("opacity", 0.6));
    expect(root.style.opacity).toBe("0.6");
    fireEvent.click(root.querySelector(".exit-interaction")!);
    expect(calls("interaction")).toEqual([{ enabled: false }]);
    await act(async () => bridge.deliver("interaction", false));
    expect(root.className).toBe("pet-window");
    expect(root.querySelector(".exit-interaction")).toBeNull();

    view.unmount();
    await flush();
    expect([bridge.listenerCount("interaction"), bridge.listenerCount("opacity"), bridge.listenerCount("snapshot")]).toEqual([0, 0, 0]);
  });
});

describe("native settings heard before native_info answers", () => {
  it("keeps the events' values over the older answer", async () => {
    vi.resetModules();
    bridge = installFakeBridge();
    bridge.handle("get_snapshot", () => null);
    let answer: (info: unknown) => void = () => {};
    bridge.handle("native_info", () => new Promise((resolve) => (answer = resolve)));
    const { PetWindowView } = await import("./pet-window-view");
    const view = render(<PetWindowView />);
    await flush();
    await act(async () => {
      bridge.deliver("interaction", true);
      bridge.deliver("opacity", 0.5);
    });
    await act(async () => answer({ hidden: false, interactive: false, opacity: 1, profile: "default", server: "" }));
    await flush();
    root = view.container.querySelector(".pet-window") as HTMLElement;
    expect(root.className).toBe("pet-window interactive");
    expect(root.style.opacity).toBe("0.5");
    view.unmount();
  });
});

describe("outside input", () => {
  const malformed = {
    connected: "yes",
    dnd: 1,
    receive: "no",
    server: 42,
    paired: "p1",
    profile: [1, 2],
    peerProfile: { avatar: 7, nickname: {}, mood: "toString", activity: null },
    actions: [null, 3, { id: 4, kind: "hug", expires: "later" }, { id: "x", kind: "dance", expires: LATER }],
    reads: "all",
    game: { phase: 9 },
    days: [{ title: 5, date: "tomorrow" }, "day"],
    room: { tasks: "none" },
    peerPlace: { weather: "yes", cityId: 3, weatherData: [] },
    delivery: { id: {}, at: "now" },
    outbound: { kind: 5 },
  };

  it("renders the bare figure for a snapshot of wrong types throughout", async () => {
    await mount();
    await act(async () => bridge.deliver("snapshot", malformed));
    root = document.querySelector(".pet-window") as HTMLElement;
    expect(root.querySelector(".pet-art")!.getAttribute("data-pose")).toBe("idle");
    expect(root.querySelectorAll(".bubble, .envelope, .pet-day, .pet-task-badge, .mail-scene")).toHaveLength(0);
    expect(text(".status-tag")).toBe(" · ");
    for (const value of [null, 7, "snapshot", [], { actions: {} }]) {
      await act(async () => bridge.deliver("snapshot", value));
      expect(document.querySelector(".pet-window .pet-art")).not.toBeNull();
    }
    expect(shownIds()).toEqual([]);
  });

  it("falls back to the bare figure when the view fails, keeps listening and recovers with the next snapshot", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await mount();
    const poisoned = snapshot();
    Object.defineProperty(poisoned, "peerPlace", {
      enumerable: true,
      get() {
        throw new Error("broken record");
      },
    });
    await act(async () => bridge.deliver("snapshot", poisoned));
    const fallback = document.querySelector(".pet-window")!;
    expect(fallback.hasAttribute("data-fallback")).toBe(true);
    expect(fallback.querySelector(".pet-art")).not.toBeNull();
    expect(bridge.listenerCount("snapshot")).toBe(1);

    await publish({ actions: [hug] });
    expect(root.hasAttribute("data-fallback")).toBe(false);
    expect(root.dataset.pose).toBe("hug");
    errors.mockRestore();
  });
});
