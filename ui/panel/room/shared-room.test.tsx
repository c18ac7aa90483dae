import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearPairingState } from "../../session/manager/pairing-state";
import { defaultProfile, defaultSnapshot, type Game, type Room, type RoomTask, type Snapshot } from "../../session/records";
import { WeatherShare } from "../weather-share";
import { findQuestion } from "../game/question-bank";
import { SharedRoom } from "./shared-room";
import { testRoom } from "./test-room";

afterEach(cleanup);

const NOTICE = "聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。";
const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

const game: Game = {
  id: uuid(9),
  phase: "playing",
  isCreator: true,
  at: 1,
  expires: 2,
  round: 0,
  matches: 0,
  rounds: ["weekend", "rain", "home"].map((question) => ({ question, peerAnswered: false })),
};
const room: Room = testRoom({
  chat: [{ id: uuid(1), sender: "peer", text: "今天下雨了", at: 0, citations: [] }],
  tasks: [
    { id: uuid(2), mine: true, phase: "draft", at: 0, goal: "第一件事", turns: [], shares: [] },
    { id: uuid(3), mine: true, phase: "draft", at: 0, goal: "第二件事", turns: [], shares: [] },
  ],
  pet: { kind: "cat", name: "团团", experience: 0, accepted: true, creator: "me", care: {}, decoration: "none", day: "2026-03-15" },
});
const day = { id: uuid(4), title: "第一次见面", date: "2025-05-20", kind: "anniversary", annual: true, remind: 3, accepted: true, creator: "me" } as const;

// A paired, connected snapshot with the room, a shared day, a running game and my city.
function connected(pairId = "pair-1", fields: Partial<Snapshot> = {}): Snapshot {
  return {
    ...defaultSnapshot(),
    connected: true,
    paired: { id: pairId, peerId: "peer" },
    profile: { ...defaultProfile(), avatar: "cloud" },
    peerProfile: { ...defaultProfile(), nickname: "桃桃" },
    room,
    days: [day],
    game,
    place: { cityId: "beijing", weather: true, distance: false },
    ...fields,
  };
}

// What the session window publishes after a loss of the connection.
const lost = (s: Snapshot): Snapshot => ({ ...clearPairingState(s), connected: false, connecting: true, peerOnline: false });

function mount(first: Snapshot) {
  const send = vi.fn(() => Promise.resolve());
  const tree = (s: Snapshot) => (
    <SharedRoom s={s} send={send} weather={(shown) => <WeatherShare s={shown} send={send} />}>
      <p>信箱内容</p>
    </SharedRoom>
  );
  const view = render(tree(first));
  return { send, show: (s: Snapshot) => view.rerender(tree(s)) };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement | HTMLTextAreaElement;
const typeInto = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });
const tab = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const mailBox = () => document.querySelector("details.ritual-mail") as HTMLDetailsElement;
const answers = findQuestion("weekend")!.answers;

// Leaves something typed, picked or opened in every tab, and ends on the pet tab.
function leaveWorkEverywhere() {
  typeInto("聊天内容", "晚上一起吃饭吧");
  typeInto("搜索聊天记录", "下雨");
  fireEvent.click(button("搜索"));
  typeInto("这次想解决什么？", "想好好道个歉");
  fireEvent.click(screen.getAllByRole("button", { name: "我的委托 · 准备委托" })[1]!);
  const mail = mailBox();
  mail.open = true;
  fireEvent(mail, new Event("toggle"));
  tab("我们");
  typeInto("提议记住一件事", "我们都喜欢清淡一点的晚餐");
  tab("宠物");
  fireEvent.change(screen.getByRole("combobox", { name: /我的城市/ }), { target: { value: "shanghai" } });
  fireEvent.click(button(answers[2]));
}

// The pet tab's picks: left when the tab is left, like every block's own state.
function expectPicksKept() {
  expect(button(answers[2]).getAttribute("aria-pressed")).toBe("true");
  expect((screen.getByRole("combobox", { name: /我的城市/ }) as HTMLSelectElement).value).toBe("shanghai");
}

// The room's own state, held in every tab; ends on the chat tab.
function expectDraftsKept() {
  tab("我们");
  expect(field("提议记住一件事").value).toBe("我们都喜欢清淡一点的晚餐");
  tab("聊天");
  expect(field("聊天内容").value).toBe("晚上一起吃饭吧");
  expect(field("搜索聊天记录").value).toBe("下雨");
  expect(screen.queryByRole("button", { name: "回到聊天" })).not.toBeNull();
  expect(field("这次想解决什么？").value).toBe("想好好道个歉");
  expect(screen.getAllByRole("button", { name: "我的委托 · 准备委托" }).map((b) => b.className)).toEqual(["", "selected"]);
  expect(mailBox().open).toBe(true);
}

describe("the shared room across a dropped connection", () => {
  it("keeps the pair's last room on screen, controls off, and loses nothing typed or picked", () => {
    const s = connected();
    const { show } = mount(s);
    leaveWorkEverywhere();

    const away = lost(s);
    show(away);
    expect(screen.queryByText(NOTICE)).toBeNull();
    // The pet tab is still shown, with its pet, weather and game, and nothing can be sent.
    expect(screen.getByText("团团", { exact: false })).not.toBeNull();
    expect(button(answers[0]).disabled).toBe(true);
    expectPicksKept();
    // A retry that waits for its state, then the state itself.
    show({ ...away, error: "连接状态同步超时，正在重试" });
    show({ ...s, room: { ...room } });
    expect(button(answers[0]).disabled).toBe(false);
    expectPicksKept();
    expectDraftsKept();

    // Once more, from the chat tab.
    show(lost(s));
    expect(button("发送").disabled).toBe(true);
    expect(button("搜索").disabled).toBe(true);
    expectDraftsKept();
    tab("我们");
    expect(screen.getByText("第一次见面", { exact: false })).not.toBeNull();
    show(s);
    expectDraftsKept();
    expect(button("发送").disabled).toBe(false);
  });

  it.each([
    ["a connected service without a room", { ...connected(), room: undefined }, NOTICE],
    ["a session still connecting, nothing held", { ...lost(connected()), connecting: true }, "正在连接…"],
    ["a session that gave up, nothing held", { ...lost(connected()), connecting: false }, "服务未连接"],
  ])("without a room to show, %s says so", (_, s, text) => {
    mount(s);
    expect(screen.getByRole("heading", { name: "我们的小空间" })).not.toBeNull();
    expect(screen.getByText(text)).not.toBeNull();
    expect(screen.queryByRole("navigation")).toBeNull();
  });

  it("keeps what was typed while the room is briefly missing, and brings it back with the room", () => {
    const { show } = mount(lost(connected()));
    show(connected());
    typeInto("聊天内容", "晚上一起吃饭吧");
    show({ ...connected(), room: undefined });
    expect(screen.getByText(NOTICE)).not.toBeNull();
    show(connected());
    expect(field("聊天内容").value).toBe("晚上一起吃饭吧");
  });

  it("starts afresh for a new pairing, even one that arrives after a loss", () => {
    const { show } = mount(connected("pair-1"));
    typeInto("聊天内容", "给上一位的话");
    show(lost(connected("pair-1")));
    show(connected("pair-2", { room: testRoom() }));
    expect(field("聊天内容").value).toBe("");
    expect(screen.queryByText("今天下雨了")).toBeNull();
  });
});

describe("the room's folds and the icebreaker task across tabs and phases", () => {
  const fold = (summary: string) => screen.getByText(summary).closest("details") as HTMLDetailsElement;
  const toggle = (summary: string, open: boolean) => {
    const details = fold(summary);
    details.open = open;
    fireEvent(details, new Event("toggle"));
  };

  // [the fold's summary, the tab it lives in]
  it.each([
    ["让小助手帮忙破冰", "聊天"],
    ["写纸条 / 画一画 · 信箱", "聊天"],
    ["AI授权与隐私", "我们"],
    ["一起玩一局默契翻牌", "宠物"],
  ])("%s stays as the user left it when the %s tab is left and shown again", (summary, home) => {
    mount(connected());
    const away = home === "聊天" ? "我们" : "聊天";
    tab(home);
    expect(fold(summary).open).toBe(false);
    toggle(summary, true);
    tab(away);
    tab(home);
    expect(fold(summary).open).toBe(true);
    toggle(summary, false);
    tab(away);
    tab(home);
    expect(fold(summary).open).toBe(false);
  });

  const invitation: RoomTask = { id: uuid(20), mine: false, phase: "pending", at: 0, goal: "想聊聊周末", turns: [], shares: [] };
  const withTasks = (...tasks: RoomTask[]) => connected("pair-1", { room: { ...room, tasks } });

  // [what became of the invitation, the fold open afterwards]
  it.each([
    ["taken up: the task it became stays in view", [{ ...invitation, phase: "active" }], true],
    ["turned down: the task it became stays in view", [{ ...invitation, phase: "declined" }], true],
    ["withdrawn", [], false],
    ["ended by the service", [{ ...invitation, phase: "closed" }], false],
  ] as const)("an invitation opens the fold, also behind another tab; %s", (_, after, open) => {
    const { show } = mount(withTasks());
    tab("我们");
    show(withTasks(invitation));
    tab("聊天 · 新邀请");
    expect(fold("让小助手帮忙破冰").open).toBe(true);
    show(withTasks(...after));
    expect(fold("让小助手帮忙破冰").open).toBe(open);
  });

  it("keeps the task's texts and the open fold while the task moves from phase to phase", () => {
    const own: RoomTask = { id: uuid(21), mine: true, phase: "draft", at: 0, goal: "想道歉", turns: [], shares: [] };
    const { show } = mount(withTasks(own));
    toggle("让小助手帮忙破冰", true);
    typeInto("只和小助手说", "我想先说说那天的事");
    show(withTasks({ ...own, phase: "pending" }));
    expect(screen.queryByLabelText("只和小助手说")).toBeNull();
    show(withTasks({ ...own, phase: "active" }));
    expect(fold("让小助手帮忙破冰").open).toBe(true);
    expect(field("只和小助手说").value).toBe("我想先说说那天的事");
    typeInto("准备转达的具体内容", "对不起");
    show(withTasks({ ...own, phase: "active", proposal: { from: "peer", text: "今晚聊十分钟" } }));
    expect(field("准备转达的具体内容").value).toBe("对不起");
    expect(field("只和小助手说").value).toBe("我想先说说那天的事");
  });
});
