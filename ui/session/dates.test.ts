import { describe, expect, it } from "vitest";
import { countdownText, dayValue, daysUntil, today } from "./dates";

describe("today", () => {
  it("gives the local date, not the UTC date, just after local midnight", () => {
    const previous = process.env.TZ;
    process.env.TZ = "Asia/Shanghai";
    try {
      expect(today(Date.parse("2026-02-28T16:30:00Z"))).toBe("2026-03-01");
      expect(today(Date.parse("2024-02-28T16:30:00Z"))).toBe("2024-02-29");
      expect(today(Date.parse("2026-12-31T15:59:59Z"))).toBe("2026-12-31");
    } finally {
      process.env.TZ = previous;
    }
  });

  it("pads month and day", () => {
    const previous = process.env.TZ;
    process.env.TZ = "UTC";
    try {
      expect(today(new Date("2026-01-05T12:00:00Z"))).toBe("2026-01-05");
    } finally {
      process.env.TZ = previous;
    }
  });
});

describe("day counts", () => {
  it("dayValue is midnight UTC", () => {
    expect(dayValue("1970-01-02")).toBe(86_400_000);
  });

  it.each([
    // date, annual, kind, today, days, text
    ["2026-03-10", false, "meet", "2026-03-10", 0, "就是今天"],
    ["2026-03-07", false, "meet", "2026-03-10", -3, "已经过去 3 天"],
    ["2026-05-29", false, "meet", "2026-03-10", 80, "还有 80 天"],
    ["2026-03-10", false, "together", "2026-03-10", 0, "在一起第 1 天"],
    ["2025-12-01", false, "together", "2026-03-10", -99, "在一起第 100 天"],
    ["2026-03-11", false, "together", "2026-03-10", 1, "还有 1 天开始我们的故事"],
    ["2000-02-29", true, "birthday", "2024-02-28", 1, "还有 1 天"],
    ["2000-02-29", true, "birthday", "2025-02-28", 0, "就是今天"],
    ["2000-02-29", true, "birthday", "2025-03-01", 364, "还有 364 天"],
    ["2000-02-29", true, "birthday", "2027-03-01", 365, "还有 365 天"],
    ["2010-03-01", true, "anniversary", "2026-03-10", 356, "还有 356 天"],
    ["2010-03-10", true, "anniversary", "2026-03-10", 0, "就是今天"],
    ["2026-03-29", false, "meet", "2026-03-28", 1, "还有 1 天"], // across a clock change in Europe
  ])("%s (annual %s, %s) on %s is %i days: %s", (date, annual, kind, todayText, days, text) => {
    expect(daysUntil({ date, annual }, todayText)).toBe(days);
    expect(countdownText({ date, annual, kind }, todayText)).toBe(text);
  });
});
