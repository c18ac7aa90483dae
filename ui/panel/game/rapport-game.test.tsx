import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultProfile, defaultSnapshot, type Game, type GameRound, type Snapshot } from "../../session/records";
import type { SessionCommand } from "../../session/schemas";
import { RapportGame } from "./rapport-game";

afterEach(cleanup);

const ID = "00000000-0000-4000-8000-000000000001";
const round = (question: string, fields: Partial<GameRound> = {}): GameRound => ({ question, peerAnswered: false, ...fields });
const revealed = (mine: number, peer: number) => ({ revealed: { mine, peer, match: mine === peer }, ownChoice: mine, peerAnswered: true });

function game(fields: Partial<Game> = {}): Game {
  return {
    id: ID,
    phase: "playing",
    isCreator: true,
    at: 0,
    expires: 0,
    round: 0,
    matches: 0,
    rounds: [round("weekend"), round("comfort"), round("trip")],
    ...fields,
  };
}

const snap = (fields: Partial<Snapshot> = {}): Snapshot => ({
  ...defaultSnapshot(),
  connected: true,
  paired: { id: "pair-1", peerId: "peer-1" },
  profile: defaultProfile(),
  peerProfile: { ...defaultProfile(), avatar: "cool-cat" },
  ...fields,
});

function setup(first: Partial<Snapshot> = {}) {
  const send = vi.fn((_: SessionCommand) => Promise.resolve());
  const view = render(<RapportGame s={snap(first)} send={send} />);
  const show = (fields: Partial<Snapshot>) => view.rerender(<RapportGame s={snap(fields)} send={send} />);
  const section = () => view.container.querySelector("section")!;
  const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
  const sent = () => send.mock.calls.map(([command]) => command);
  return { send, show, section, button, sent };
}

const texts = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const buttons = (root: ParentNode) => texts(root, "button");
const settle = () => act(async () => {});

describe("RapportGame", () => {
  it("with no game shows only the heading row, the muted text and the invitation button", () => {
    const t = setup();
    expect(t.section().id).toBe("games");
    expect(t.section().className).toBe("card match-game");
    expect(t.section().querySelector(".section-heading")!.textContent).toBe("一起玩 · 默契翻牌每局 3 题");
    expect(texts(t.section(), ".muted")).toEqual(["各自选一个答案，两个人都选完才揭晓。不同的选择，也是认识对方的小机会。"]);
    expect(buttons(t.section())).toEqual(["邀请对方一起玩"]);
    fireEvent.click(t.button("邀请对方一起玩"));
    expect(t.sent()).toEqual([{ op: "game.create" }]);
  });

  it("while not paired says only that pairing comes first", () => {
    const t = setup({ paired: undefined, game: game() });
    expect(t.section().querySelector(":scope > p:not(.muted)")!.textContent).toBe("配对后，邀请对方玩一局。");
    expect(buttons(t.section())).toEqual([]);
  });

  it("shows the inviter only the button that takes the invitation back", () => {
    const t = setup({ game: game({ phase: "invited", isCreator: true }) });
    const box = t.section().querySelector(".game-invitation")!;
    expect(box.querySelectorAll(".game-pets .pet-art")).toHaveLength(2);
    expect(box.querySelector(".game-pets > span")!.textContent).toBe("♡");
    expect(box.querySelector("h3")!.textContent).toBe("邀请已经送出，等你一起翻牌");
    expect(box.querySelector("p")!.textContent).toBe("不必同时在线，有空再来。邀请和本局进度保留 24 小时。");
    expect(buttons(t.section())).toEqual(["收回邀请"]);
    fireEvent.click(t.button("收回邀请"));
    expect(t.sent()).toEqual([{ op: "game.cancel", id: ID }]);
  });

  it.each([
    ["一起玩", true],
    ["这次先不了", false],
  ])("lets the invited partner answer %s", (name, accept) => {
    const t = setup({ game: game({ phase: "invited", isCreator: false }) });
    expect(t.section().querySelector(".game-invitation h3")!.textContent).toBe("对方邀你玩一局默契翻牌");
    expect(buttons(t.section())).toEqual(["一起玩", "这次先不了"]);
    expect(t.button("一起玩").className).toBe("primary");
    fireEvent.click(t.button(name));
    expect(t.sent()).toEqual([{ op: "game.respond", id: ID, accept }]);
  });

  it("sends the last answer picked; a new round clears the pick", async () => {
    const t = setup({ game: game() });
    const block = t.section().querySelector(".game-question")!;
    expect(block.querySelector("h3")!.textContent).toBe("下次见面，最想一起做什么？");
    expect(buttons(block.querySelector(".game-options")!)).toEqual(["宅家看电影", "出门散步", "吃一顿好的", "随便去哪都行"]);
    expect(t.button("选好了，等你翻牌").disabled).toBe(true);
    expect(block.querySelector(".muted")!.textContent).toBe("提交前可以改选；提交后锁定答案。");
    fireEvent.click(t.button("吃一顿好的"));
    fireEvent.click(t.button("宅家看电影"));
    expect(t.button("宅家看电影").getAttribute("aria-pressed")).toBe("true");
    expect(t.button("吃一顿好的").className).toBe("");
    fireEvent.click(t.button("选好了，等你翻牌"));
    expect(t.sent()).toEqual([{ op: "game.answer", id: ID, round: 0, choice: 0 }]);
    await settle();

    fireEvent.click(t.button("吃一顿好的"));
    t.show({ game: game({ round: 1, rounds: [round("weekend", revealed(0, 0)), round("comfort", { peerAnswered: true }), round("trip")] }) });
    expect(t.section().querySelectorAll(".game-options .selected")).toHaveLength(0);
    expect(t.button("选好了，等你翻牌").disabled).toBe(true);
    expect(t.section().querySelector(".game-question .muted")!.textContent).toBe("对方已选好，你提交后就会一起揭晓。");
  });

  it("seals the submitted answer until the round is revealed", () => {
    const t = setup({ game: game({ rounds: [round("weekend", { ownChoice: 3 }), round("comfort"), round("trip")] }) });
    const options = [...t.section().querySelectorAll<HTMLButtonElement>(".game-options button")];
    expect(options.every((b) => b.disabled)).toBe(true);
    expect(options.map((b) => b.className)).toEqual(["", "", "", "selected"]);
    expect(screen.getByRole("status").textContent).toBe("✉ 你的答案已封好，等对方选完再揭晓。");
    expect(screen.getByRole("status").className).toBe("game-wait");
    expect(screen.queryByRole("button", { name: "选好了，等你翻牌" })).toBeNull();
    fireEvent.click(t.button("结束这局"));
    expect(t.sent()).toEqual([{ op: "game.cancel", id: ID }]);
  });

  it("marks revealed rounds done and the current one, and shows the cards revealed so far below the question", () => {
    const t = setup({ game: game({ round: 2, rounds: [round("weekend", revealed(1, 1)), round("comfort", revealed(0, 2)), round("trip")] }) });
    const progress = t.section().querySelector(".game-progress")!;
    expect(progress.getAttribute("aria-label")).toBe("第 3 题，共 3 题");
    expect([...progress.querySelectorAll("span")].map((s) => [s.textContent, s.className])).toEqual([
      ["1", "done"],
      ["2", "done"],
      ["3", "current"],
    ]);
    const cards = [...t.section().querySelectorAll(".game-reveals article")];
    expect(cards.map((c) => c.className)).toEqual(["revealed-card match", "revealed-card"]);
    expect(cards.map((c) => texts(c, "span, h4, p"))).toEqual([
      ["♡ 一样的心意", "下次见面，最想一起做什么？", "我选：出门散步", "对方选：出门散步"],
      ["两种小心思", "累了一天，最想收到哪种关心？", "我选：一个抱抱", "对方选：听我碎碎念"],
    ]);
    expect(t.section().querySelector(".game-question + .game-reveals")).not.toBeNull();
  });

  it.each([
    [3, "小小的默契，被我们发现啦。"],
    [2, "不同答案也没关系，问问对方为什么选它吧。"],
  ])("a finished game with %i matches says so, shows every card and offers another round", (matches, line) => {
    const rounds = [round("weekend", revealed(0, 0)), round("comfort", revealed(1, 1)), round("trip", revealed(2, matches === 3 ? 2 : 3))];
    const t = setup({ game: game({ phase: "finished", round: 2, matches, rounds }) });
    const result = t.section().querySelector(".game-result")!;
    expect(result.querySelectorAll(".game-pets .pet-art")).toHaveLength(2);
    expect(result.querySelector("h3")!.textContent).toBe(`这次有 ${matches} / 3 个相同的选择`);
    expect(result.querySelector("p")!.textContent).toBe(line);
    expect(t.section().querySelectorAll(".revealed-card")).toHaveLength(3);
    expect(buttons(t.section())).toEqual(["再邀请一局"]);
  });

  it.each([
    ["declined", "这次先不玩，换个时间再来。"],
    ["cancelled", "这局已结束，想玩时再开一局。"],
  ] as const)("a %s game says so and offers another round", (phase, line) => {
    const t = setup({ game: game({ phase }) });
    expect(texts(t.section(), ".muted")[1]).toBe(line);
    expect(buttons(t.section())).toEqual(["再邀请一局"]);
  });

  it.each([
    ["a question the bank lacks", game({ rounds: [round("picnic"), round("comfort"), round("trip")] })],
    ["a round beyond the list", game({ round: 2, rounds: [round("weekend", revealed(0, 1))] })],
    ["no rounds at all", game({ rounds: [] })],
  ])("can always end a game being played, even with %s", (_name, shown) => {
    const t = setup({ game: shown });
    expect(t.section().querySelector(".game-question")).toBeNull();
    fireEvent.click(t.button("结束这局"));
    expect(t.sent()).toEqual([{ op: "game.cancel", id: ID }]);
  });

  it("shows no card for a revealed round whose question the bank lacks", () => {
    const t = setup({ game: game({ round: 2, rounds: [round("picnic", revealed(0, 0)), round("comfort", revealed(1, 2)), round("trip")] }) });
    expect(texts(t.section(), ".revealed-card h4")).toEqual(["累了一天，最想收到哪种关心？"]);
    expect(t.section().querySelector(".game-progress span")!.className).toBe("done");
  });

  it("disables every button while not connected", () => {
    const t = setup({ connected: false, game: game({ phase: "invited", isCreator: false }) });
    expect([...t.section().querySelectorAll("button")].every((b) => b.disabled)).toBe(true);
  });

  it("is busy until the first snapshot after the hand-over, even when the same refusal repeats", async () => {
    const refused = "请先结束当前这局";
    const t = setup({ error: refused });
    for (let attempt = 0; attempt < 2; attempt++) {
      fireEvent.click(t.button("邀请对方一起玩"));
      expect(t.button("邀请对方一起玩").disabled).toBe(true);
      await settle();
      t.show({ error: refused });
      expect(t.button("邀请对方一起玩").disabled).toBe(false);
    }
    expect(t.sent()).toEqual([{ op: "game.create" }, { op: "game.create" }]);
  });

  it("is busy during play until the next snapshot, which may bring the same game", async () => {
    const playing = game();
    const t = setup({ game: playing });
    fireEvent.click(t.button("出门散步"));
    fireEvent.click(t.button("选好了，等你翻牌"));
    expect(t.button("结束这局").disabled).toBe(true);
    expect(t.button("出门散步").disabled).toBe(true);
    await settle();
    t.show({ game: playing, error: "TIMEOUT" });
    expect(t.button("结束这局").disabled).toBe(false);
    // The answer not taken stays picked for another try.
    expect(t.button("出门散步").getAttribute("aria-pressed")).toBe("true");
  });
});
