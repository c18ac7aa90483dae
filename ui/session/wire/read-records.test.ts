import { describe, expect, it } from "vitest";
import { ownLookup } from "../own-lookup";
import { MoodLabels } from "../labels";
import { defaultProfile } from "../records";
import { readProfile } from "../profile-reader";
import { readAction, readDays, readGame, readPlace, readRoom } from "./read-records";
import { readWireMessage, readSendPhase } from "./read-messages";

// A JSON text as the service might send it: keys such as "__proto__" arrive as own members.
const wire = (text: string) => JSON.parse(text) as Record<string, unknown>;

describe("profiles", () => {
  it("keeps a well-formed profile as it came", () => {
    const peer = { avatar: "cool-cat", nickname: "桃桃", color: "sage", mood: "miss", activity: "rest", expires: 5, updated: 4 };
    expect(readProfile(peer)).toEqual(peer);
  });

  it.each([
    ["a non-text nickname", { nickname: 42 }, { nickname: "小云朵" }],
    ["an object for a nickname", { nickname: { text: "x" } }, { nickname: "小云朵" }],
    ["an inherited name for a mood", wire('{"mood":"__proto__"}'), { mood: "normal" }],
    ["an unknown activity", { activity: "constructor" }, { activity: "free" }],
    ["an unknown avatar and colour", { avatar: "toString", color: "red" }, { avatar: "cloud", color: "peach" }],
    ["times that are no numbers", { expires: "soon", updated: null }, { expires: 0, updated: 0 }],
  ])("reads %s as the default's value", (_name, raw, expected) => {
    const profile = readProfile({ ...defaultProfile(), ...raw });
    expect(profile).toEqual({ ...defaultProfile(), ...expected });
    expect(typeof ownLookup(MoodLabels, profile.mood)).toBe("string");
  });
});

describe("the records of a pairing", () => {
  it("leaves out list items that are no records and fills members without their form", () => {
    expect(readDays([null, "x", { id: "d", title: 5, kind: "party", remind: 2, annual: "yes" }])).toEqual([
      { id: "d", title: "", date: "", kind: "together", annual: false, remind: 0, accepted: false, creator: "" },
    ]);
    expect(readDays({ length: 1 })).toEqual([]);
  });

  it("reads a place without a city as sharing nothing, and weather only as a record", () => {
    expect(readPlace({ cityId: 7, weather: true, distance: false, weatherData: "sunny" })).toEqual({
      cityId: null,
      weather: true,
      distance: false,
    });
  });

  it("keeps the shared pet's care map keyed by whatever ids arrive, and only known care kinds", () => {
    const room = readRoom(wire('{"pet":{"kind":"dog","care":{"__proto__":["feed","dance"],"u1":"feed"}}}'));
    const care = room.pet!.care;
    expect(Object.keys(care)).toEqual(["__proto__", "u1"]);
    expect(ownLookup(care, "__proto__")).toEqual(["feed"]);
    expect(ownLookup(care, "u1")).toEqual([]);
    expect(Object.getPrototypeOf(care)).toBe(Object.prototype);
    expect(room).toMatchObject({ self: "", chat: [], memories: [], tasks: [], quota: { used: 0, limit: 0 } });
  });

  it("marks a shared pet that lacks a member the house decides by, and reads a whole one as it came", () => {
    const whole = { kind: "dog", name: "豆豆", experience: 6, accepted: true, creator: "u1", care: { u1: ["feed"] }, decoration: "scarf", day: "2026-03-15" };
    const photo = { id: "p1", at: 5, kind: "dog", name: "豆豆", decoration: "none" };
    expect(readRoom({ pet: { ...whole, last: { kind: "feed", at: 9 }, photos: [photo, 3] } }).pet).toEqual({
      ...whole,
      last: { kind: "feed", at: 9 },
      photos: [photo],
    });
    for (const change of [{ kind: "horse" }, { name: 7 }, { experience: "six" }, { accepted: "yes" }, { creator: null }, { day: 20260315 }]) {
      expect(readRoom({ pet: { ...whole, ...change } }).pet).toMatchObject({ malformed: true });
    }
    for (const pet of ["团团", 3, [whole]]) expect(readRoom({ pet }).pet).toMatchObject({ malformed: true, kind: "cat", name: "" });
    expect(readRoom({ pet: null }).pet).toBeUndefined();
    expect(readRoom({}).pet).toBeUndefined();
  });

  it("drops suggestions of an unknown kind and reads the rest", () => {
    const room = readRoom({
      suggestions: [
        { kind: "memory", text: "看海", sources: ["s1", 2] },
        { kind: "poem", text: "x" },
        { kind: "day", day: { title: "生日", date: "2026-01-01", kind: "birthday", annual: true, remind: 7, id: "x" }, sources: [] },
      ],
    });
    expect(room.suggestions).toEqual([
      { kind: "memory", text: "看海", sources: ["s1"] },
      { kind: "day", day: { title: "生日", date: "2026-01-01", kind: "birthday", annual: true, remind: 7 }, sources: [], malformed: true },
    ]);
  });

  it("marks a suggested day whose kind, repeat or reminder had to be replaced; a bad title or date stays correctable", () => {
    const day = { title: "", date: "2026-02-30", kind: "birthday", annual: true, remind: 7 };
    const read = (changes: object) => readRoom({ suggestions: [{ kind: "day", day: { ...day, ...changes }, sources: [] }] }).suggestions;
    expect(read({})).toEqual([{ kind: "day", day, sources: [] }]);
    for (const changes of [{ kind: "wedding" }, { annual: "yes" }, { remind: 2 }]) {
      expect(read(changes)?.[0]).toMatchObject({ malformed: true });
    }
  });

  it("keeps each round of a game in its place, a round that is no record naming no question", () => {
    const game = readGame({ phase: "playing", round: 1, rounds: [null, { question: "comfort", peerAnswered: true }, "trip"] });
    expect(game.rounds).toEqual([
      { question: "", peerAnswered: false },
      { question: "comfort", peerAnswered: true },
      { question: "", peerAnswered: false },
    ]);
    expect(game.rounds[game.round]?.question).toBe("comfort");
  });

  it("keeps a game's counters within their ranges", () => {
    const game = readGame({ phase: "won", round: 9, matches: -1, rounds: [{ question: "q", ownChoice: 7, revealed: { mine: 1 } }] });
    expect(game).toMatchObject({ phase: "cancelled", round: 0, matches: 0 });
    expect(game.rounds).toEqual([{ question: "q", peerAnswered: false, revealed: { mine: 1, peer: 0, match: false } }]);
  });
});

describe("actions", () => {
  it("leaves out an action without an id or of an unknown kind", () => {
    expect(readAction({ kind: "hug" })).toBeUndefined();
    expect(readAction({ id: "a", kind: "slap" })).toBeUndefined();
    expect(readAction({ id: "a", kind: "__proto__" })).toBeUndefined();
  });

  it("reads a drawing's strokes and keeps only points of two finite numbers", () => {
    const action = readAction({
      id: "a",
      pairId: "p",
      kind: "drawing",
      at: 1,
      expires: 2,
      text: 9,
      drawing: { strokes: [{ color: "#000", width: 5, points: [[1, 2], [3], "x", [4, "5"], [6, 7]] }, "stroke"] },
    });
    expect(action).toEqual({
      id: "a",
      pairId: "p",
      kind: "drawing",
      at: 1,
      expires: 2,
      drawing: { strokes: [{ color: "#604c47", width: 3, points: [[1, 2], [6, 7]] }] },
    });
  });
});

describe("messages", () => {
  it("reads a state's records and leaves out those that are no records", () => {
    const message = readWireMessage({
      type: "state",
      dnd: "no",
      paired: { id: 5 },
      peerProfile: wire('{"nickname":7,"mood":"__proto__"}'),
      profile: "me",
      days: "none",
      room: [],
      peerOnline: 1,
    });
    expect(message).toEqual({
      type: "state",
      dnd: false,
      receive: true,
      peerProfile: { ...defaultProfile() },
      days: [],
    });
  });

  it("takes an acknowledgement's phase only when it is one", () => {
    expect(readWireMessage({ type: "action.ack", id: "a", phase: "toString" })).toEqual({ type: "action.ack", id: "a" });
  });

  it.each([
    [{ phase: "stored" }, "stored"],
    [{ phase: "received" }, "received"],
    [{ phase: "sending" }, "accepted"],
    [{ phase: "failed" }, "accepted"],
    [{ phase: 3 }, "accepted"],
    [{}, "accepted"],
  ])("reads the phase of a send's result %j as %s", (result, phase) => {
    expect(readSendPhase(result)).toBe(phase);
  });
});
