import { describe, expect, it } from "vitest";
import { settlement } from "./pending-receipt";

describe("settlement of a letter's receipt", () => {
  it.each([
    [undefined, false, undefined],
    ["sending", false, undefined],
    ["sending", true, undefined],
    ["stored", false, "delivered"],
    ["accepted", true, "delivered"],
    ["received", true, "delivered"],
    ["shown", true, "delivered"],
    ["failed", true, "undelivered"],
    ["lost-in-the-post", true, "undelivered"],
    [undefined, true, "undelivered"],
  ] as const)("phase %j (seen before: %j) gives %j", (phase, seen, expected) => {
    expect(settlement(phase, seen)).toBe(expected);
  });
});
