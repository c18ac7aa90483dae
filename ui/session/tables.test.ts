import { describe, expect, it } from "vitest";
import { ActionKinds, isLetterKind } from "./action-kinds";
import { CityTable, findCity } from "./cities";
import { commandFailureText, connectFailureText, ErrorMessages, loginRefusalText, RoomErrorMessages, roomErrorText } from "./error-messages";
import { ActionCaptions, ActivityLabels, MoodLabels } from "./labels";
import { ownLookup } from "./own-lookup";
import { defaultProfile, defaultSnapshot, isBusy } from "./records";
import { ErrorCodes } from "../tables/generated/protocol-words";

describe("text tables", () => {
  it("has the room part first and 42 messages in all", () => {
    expect(Object.keys(RoomErrorMessages)).toHaveLength(16);
    expect(Object.keys(ErrorMessages)).toHaveLength(42);
    expect(Object.keys(ErrorMessages).slice(0, 16)).toEqual(Object.keys(RoomErrorMessages));
    expect(Object.keys(ErrorMessages).at(-1)).toBe("DISCONNECTED");
    expect(Object.keys(ActionCaptions)).toEqual([...ActionKinds]);
    expect(Object.keys(MoodLabels)).toEqual(["normal", "happy", "sad", "tired", "miss"]);
    expect(Object.keys(ActivityLabels)).toEqual(["free", "focus", "meeting", "rest"]);
  });

  it.each([
    [commandFailureText, "OFFLINE", "对方离线，未发送"],
    [commandFailureText, "NEW_CODE", "NEW_CODE"],
    [commandFailureText, "toString", "toString"],
    [commandFailureText, "__proto__", "__proto__"],
    [loginRefusalText, "UNAUTHORIZED", "身份验证失败"],
    [loginRefusalText, "NEW_CODE", "身份验证失败"],
    [connectFailureText, "NETWORK_ERROR", "无法连接验证服务，请检查网络后重新连接"],
    [connectFailureText, "无法建立安全连接，请检查服务地址", "连接未完成，请检查服务并重试"],
    [roomErrorText, "AI_QUOTA", "今天的共同AI体验额度已用完"],
    [roomErrorText, "OFFLINE", "这次回答未完成，请稍后重试"],
    [roomErrorText, "hasOwnProperty", "这次回答未完成，请稍后重试"],
  ])("%o(%s) is %s", (lookup, code, text) => {
    expect(lookup(code)).toBe(text);
  });

  it("has a message for every code the relay answers with", () => {
    expect(ErrorCodes.filter((code) => ownLookup(ErrorMessages, code) === undefined)).toEqual([]);
  });

  it("keeps AI_RATE_LIMIT and RATE_LIMIT apart", () => {
    expect(ErrorMessages.AI_RATE_LIMIT).not.toBe(ErrorMessages.RATE_LIMIT);
  });

  it("looks up own keys only", () => {
    expect(ownLookup(MoodLabels, "constructor")).toBeUndefined();
    expect(ownLookup(MoodLabels, 7)).toBeUndefined();
    expect(ownLookup(ActionCaptions, "card")).toBe("收到一张历史纸条");
  });
});

describe("cities", () => {
  it("holds 62 distinct cities", () => {
    expect(CityTable).toHaveLength(62);
    expect(new Set(CityTable.map((c) => c.id)).size).toBe(62);
    for (const c of CityTable) expect(c.id).toMatch(/^[a-z]+$/);
    expect(CityTable[0]).toEqual({ id: "beijing", name: "北京", latitude: 39.9, longitude: 116.4 });
    expect(CityTable.at(-1)).toEqual({ id: "auckland", name: "奥克兰", latitude: -36.8, longitude: 174.8 });
    expect(findCity("london")).toMatchObject({ latitude: 51.5, longitude: -0.1 });
  });

  it.each([
    ["hangzhou", "杭州"],
    ["Hangzhou", undefined],
    ["", undefined],
  ])("findCity(%j) is %s", (id, name) => {
    expect(findCity(id)?.name).toBe(name);
  });
});

describe("record rules", () => {
  it.each(ActionKinds.map((k) => [k, ["drawing", "card", "card_reply", "note", "note_reply"].includes(k)]))(
    "isLetterKind(%s) is %s",
    (kind, letter) => {
      expect(isLetterKind(kind)).toBe(letter);
    },
  );

  it("counts meetings and rest as busy", () => {
    const p = defaultProfile();
    expect(isBusy({ ...p, activity: "rest" })).toBe(true);
    expect(isBusy({ ...p, activity: "meeting" })).toBe(true);
    expect(isBusy({ ...p, activity: "focus" })).toBe(false);
    expect(isBusy(undefined)).toBe(false);
  });

  it("builds fresh defaults", () => {
    expect(defaultSnapshot()).toEqual({
      connected: false,
      dnd: false,
      receive: true,
      actions: [],
      receipts: {},
      receiptOrder: [],
      server: "http://127.0.0.1:4318",
    });
    expect(defaultSnapshot("https://a.example").server).toBe("https://a.example");
    const a = defaultProfile();
    const b = defaultProfile();
    a.nickname = "改";
    expect(b).toEqual({ avatar: "cloud", nickname: "小云朵", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 });
  });
});
