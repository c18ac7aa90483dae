import { describe, expect, it } from "vitest";
import { readGame } from "../session/wire/read-records";
import { gameBadgeText } from "./pet-badges";
import { readPetSnapshot } from "./pet-snapshot";

describe("the pet window's game", () => {
  it.each([
    [{ id: "g", phase: "playing", isCreator: true, round: 1, rounds: [{ question: "weekend" }] }, "♡ 继续这局默契翻牌"],
    [{ phase: "invited", isCreator: "yes" }, "♡ 对方邀你一起翻牌"],
    [{ phase: "won", isCreator: true }, ""],
  ])("is the record the panel's game reads: %j", (raw, badge) => {
    const game = readPetSnapshot({ game: raw }).game;
    expect(game).toEqual(readGame(raw));
    expect(gameBadgeText(game, false, false)).toBe(badge);
  });

  it.each([[null], ["playing"], [[]]])("is absent for %j", (raw) => {
    expect(readPetSnapshot({ game: raw }).game).toBeUndefined();
  });
});
