import { describe, expect, it } from "vitest";
import type { RoomMemory, RoomMessage, SharedDay } from "../../session/records";
import { assistantAvailable } from "./assistant";
import { consentRequest, settleConsents } from "./consent-choice";
import { formatShortTime } from "./format-short-time";
import { tabOfSection } from "./room-sections";
import { searchFailed, searchObserved, searchSent, shownSearch } from "./search-answer";
import { boxSent, boxSettled } from "./sent-box";
import { submissionArrived } from "./suggestion-submission";
import { testRoom } from "./test-room";

const message = (id: string, text: string): RoomMessage => ({ id, sender: "me", text, at: 0, citations: [] });

describe("formatShortTime", () => {
  it("reads month/day hour:minute on the 24-hour clock", () => {
    expect(formatShortTime(new Date(2026, 2, 14, 9, 5).getTime())).toBe("3/14 09:05");
    expect(formatShortTime(new Date(2026, 11, 1, 23, 59).getTime())).toBe("12/1 23:59");
  });
});

describe("tabOfSection", () => {
  it.each([
    ["days", "we"],
    ["we", "we"],
    ["pet", "pet"],
    ["games", "pet"],
    ["room", "chat"],
    ["inbox", "chat"],
    ["avatar", "chat"],
  ] as const)("%s opens the %s tab", (section, tab) => expect(tabOfSection(section)).toBe(tab));
});

describe("search answers", () => {
  const old = [message("a", "海边")];
  const fresh = [message("b", "猫")];

  it.each([
    // [what the next snapshot carries, the status, what the list shows]
    ["a changed list", fresh, undefined, "answered", fresh],
    ["an error that was not there when sending", old, "这项操作已失效或不属于你", "failed", []],
    ["the same list and no error: the same answer", old, undefined, "quiet", old],
    ["the error that was already shown", old, "旧的错误", "waiting", []],
  ] as const)("%s", (_, list, error, status, shown) => {
    const sent = searchSent(old, "旧的错误");
    const next = searchObserved(sent, list, error);
    expect(next.status).toBe(status);
    expect(shownSearch(next, list)).toEqual(shown);
  });

  it("stays failed when a later snapshot clears the error, until the list changes", () => {
    let request = searchObserved(searchSent(old, undefined), old, "请求超时");
    request = searchObserved(request, old, undefined);
    expect(shownSearch(request, old)).toEqual([]);
    request = searchObserved(request, fresh, undefined);
    expect(shownSearch(request, fresh)).toEqual(fresh);
  });

  it("a quiet request still fails when the refusal comes after an unrelated snapshot", () => {
    let request = searchObserved(searchSent(old, undefined), old, undefined);
    expect(request.status).toBe("quiet");
    request = searchObserved(request, old, "请求超时");
    expect(shownSearch(request, old)).toEqual([]);
  });

  it("a failed hand-over shows nothing; an answered request ignores later errors", () => {
    expect(shownSearch(searchFailed(searchSent(old, undefined)), old)).toEqual([]);
    const answered = searchObserved(searchSent(old, undefined), fresh, undefined);
    expect(shownSearch(searchObserved(answered, fresh, "别的请求失败"), fresh)).toEqual(fresh);
    expect(shownSearch(undefined, undefined)).toEqual([]);
  });
});

describe("consent boxes", () => {
  it("send the other flag as last asked while its change is pending", () => {
    const mine = { chatAI: true, tasks: true };
    // The assistant was just turned off; the service has not shown it yet.
    expect(consentRequest(mine, { chatAI: false }, "tasks", false)).toEqual({ op: "room.preferences", chatAI: false, tasks: false });
    expect(consentRequest(mine, {}, "chatAI", false)).toEqual({ op: "room.preferences", chatAI: false, tasks: true });
  });

  it("drop a pending value once the service shows it", () => {
    expect(settleConsents({ chatAI: false, tasks: true }, { chatAI: false, tasks: false })).toEqual({ tasks: true });
  });
});

describe("sent boxes", () => {
  it.each([
    ["a new record and the box unchanged", "  看海 ", 1, false, { arrived: true, empty: true }],
    ["a new record, but more typed since", "  看海 再去爬山", 1, false, { arrived: true, empty: false }],
    ["only the older identical record", "  看海 ", 0, false, { arrived: false, empty: false }],
    ["only the older identical record, where older ones answer", "  看海 ", 0, true, { arrived: true, empty: true }],
    ["an older one answers, but more typed since", "  看海 再去爬山", 0, true, { arrived: true, empty: false }],
  ] as const)("%s", (_, box, added, olderAnswer, outcome) => {
    const sent = boxSent("  看海 ", 1, olderAnswer);
    expect(sent.text).toBe("看海");
    expect(boxSettled(sent, box, 1 + added)).toEqual(outcome);
  });

  it("with older ones answering, waits while no record has the text", () => {
    expect(boxSettled(boxSent("看海", 0, true), "看海", 0)).toEqual({ arrived: false, empty: false });
  });
});

describe("suggestion submissions", () => {
  const memory = (id: string, creator: string, text: string): RoomMemory => ({ id, creator, text, accepted: false });
  const day = (id: string, creator: string, date = "2026-05-01"): SharedDay => ({
    id,
    creator,
    title: "生日",
    date,
    kind: "birthday",
    annual: true,
    remind: 0,
    accepted: false,
  });
  const sentMemory = { kind: "memory", text: "看海" } as const;
  const sentDay = { kind: "day", title: "生日", date: "2026-05-01" } as const;

  it.each([
    ["a memory of mine with the text", sentMemory, [memory("m1", "me", "看海")], [], true],
    ["a memory of the partner's with the text", sentMemory, [memory("m2", "peer", "看海")], [], false],
    ["a memory of mine with another text", sentMemory, [memory("m3", "me", "看海吧")], [], false],
    ["a day of mine with the title and date", sentDay, [], [day("d1", "me")], true],
    ["a day of mine on another date", sentDay, [], [day("d2", "me", "2026-05-02")], false],
    ["the partner's day", sentDay, [], [day("d3", "peer")], false],
  ] as const)("%s", (_, sent, memories, days, arrived) => {
    expect(submissionArrived(sent, "me", memories, days)).toBe(arrived);
  });
});

describe("assistantAvailable", () => {
  const room = testRoom;
  it.each([
    ["everything in place", true, {}, true],
    ["not connected", false, {}, false],
    ["busy", true, { busy: true }, false],
    ["my chat consent off", true, { mine: { chatAI: false, tasks: true } }, false],
    ["the partner's chat consent off", true, { peer: { chatAI: false, tasks: true } }, false],
    ["no assistant configured", true, { aiReady: false }, false],
  ] as const)("%s", (_, connected, fields, available) => {
    expect(assistantAvailable(connected, room(fields))).toBe(available);
  });
});
