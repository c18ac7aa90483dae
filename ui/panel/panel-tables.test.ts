import { describe, expect, it } from "vitest";
import { codeFieldText, isPairingCode, spacedCode } from "./pairing-code";
import { canSendNoteText, codePointCount } from "./note-limits";
import { interactionAvailable, statusLine } from "./presence";
import { receiptLabel, receiptList } from "./receipts";
import { clockText } from "./clock-text";

describe("the pairing code field", () => {
  it.each([
    ["1234-5678", "12345678"],
    [" 1234 5678 ", "12345678"],
    ["１２34abc", "34"],
    ["123456789", "12345678"],
    ["12-34-56-78-90", "12345678"],
  ])("keeps the digits of %j", (typed, kept) => {
    expect(codeFieldText(typed)).toBe(kept);
  });

  it("accepts exactly eight digits and shows a code in two fours", () => {
    expect([isPairingCode("12345678"), isPairingCode("1234567"), isPairingCode("1234-567")]).toEqual([true, false, false]);
    expect(spacedCode("87654321")).toBe("8765 4321");
  });
});

describe("the note limit", () => {
  it("counts code points, so a character outside the basic plane counts once", () => {
    expect(codePointCount("🌙".repeat(120))).toBe(120);
    expect("🌙".repeat(120).length).toBe(240);
    expect(canSendNoteText("🌙".repeat(120))).toBe(true);
    expect(canSendNoteText("🌙".repeat(121))).toBe(false);
  });

  it("refuses a note of white space only", () => {
    expect(canSendNoteText(" \n\t ")).toBe(false);
    expect(canSendNoteText("  嗨  ")).toBe(true);
  });
});

describe("the partner's status line", () => {
  const base = { connected: true, paired: { id: "p", peerId: "q" }, peerOnline: true, peerAvailable: true };
  it.each([
    [base, "对方在线 · 可以互动", true],
    [{ ...base, peerAvailable: false }, "对方正安静陪伴 · 可以留信", false],
    [{ ...base, peerOnline: false }, "对方离线", false],
    [{ ...base, paired: undefined }, "还没有配对", false],
    [{ ...base, connected: false, connecting: true }, "正在连接…", false],
    [{ ...base, connected: false }, "服务未连接", false],
  ])("%j reads %s", (s, text, available) => {
    expect(statusLine(s)).toBe(text);
    expect(interactionAvailable(s)).toBe(available);
  });
});

describe("send receipts", () => {
  it("lists the ids of the order that have a receipt, in the order sent", () => {
    const s = { receiptOrder: ["a", "b", "c", "toString"], receipts: { c: "shown", a: "sending" } as never };
    expect(receiptList(s)).toEqual([
      { id: "a", phase: "sending" },
      { id: "c", phase: "shown" },
    ]);
  });

  it("shows a phase it has no words for as it came", () => {
    expect(receiptLabel("shown")).toBe("已展示（不代表已读）");
    expect(receiptLabel("constructor")).toBe("constructor");
  });
});

describe("clock texts", () => {
  it("give an empty text for a time that is no moment", () => {
    expect([clockText(Number.NaN), clockText(9e99)]).toEqual(["", ""]);
    expect(clockText(new Date(2026, 0, 2, 7, 5).getTime())).toBe("07:05");
  });
});
