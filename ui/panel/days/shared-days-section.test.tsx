import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type SharedDay, type Snapshot } from "../../session/records";
import type { SessionCommand } from "../../session/schemas";
import { BUSY_FALLBACK_MS } from "../use-request-busy";
import { SharedDaysSection } from "./shared-days-section";

// Local noon of 10 June 2026.
const NOON = new Date(2026, 5, 10, 12, 0);
const ME = "me-1";
const PEER = "peer-1";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOON);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

let n = 0;
function day(fields: Partial<SharedDay> = {}): SharedDay {
  n += 1;
  return {
    id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
    title: "纪念日",
    date: "2026-06-13",
    kind: "anniversary",
    annual: false,
    remind: 3,
    accepted: true,
    creator: ME,
    ...fields,
  };
}

const snap = (fields: Partial<Snapshot> = {}): Snapshot => ({
  ...defaultSnapshot(),
  connected: true,
  paired: { id: "pair-1", peerId: PEER },
  days: [],
  ...fields,
});

function setup(first: Partial<Snapshot> = {}, send = vi.fn((_: SessionCommand) => Promise.resolve())) {
  const view = render(<SharedDaysSection s={snap(first)} send={send} />);
  const show = (fields: Partial<Snapshot>) => view.rerender(<SharedDaysSection s={snap(fields)} send={send} />);
  const section = () => view.container.querySelector("section")!;
  const openForm = () => fireEvent.click(screen.getByRole("button", { name: "添加日子" }));
  const submitButton = () => screen.getByRole("button", { name: /邀请对方共同记住|正在添加…/ }) as HTMLButtonElement;
  return { view, send, show, section, openForm, submitButton };
}

const texts = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const settle = () => act(async () => {});

describe("the day list", () => {
  it("shows the section's frame, the texts for no pairing and no days, and opens and closes the form", () => {
    const t = setup({ paired: undefined, days: undefined });
    expect(t.section().id).toBe("days");
    expect(t.section().className).toBe("card together-days");
    expect(texts(t.section(), ".muted")).toEqual([
      "配对后，一起记下纪念日、生日和见面时间。",
      "在一起的每一天，都值得记住。添加后，对方确认即可共同展示。",
    ]);
    t.openForm();
    expect(t.section().querySelector("form.day-form")).not.toBeNull();
    expect(t.submitButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "收起" }));
    expect(t.section().querySelector("form")).toBeNull();
  });

  it("writes each day's symbol, countdown and line; a pending day waits for both", () => {
    const t = setup({
      days: [
        day({ title: "在一起", kind: "together", date: "2026-03-03" }),
        day({ title: "见面", kind: "meet", date: "2026-06-30", remind: 0 }),
        day({ title: "生日", kind: "birthday", date: "1998-01-02", annual: true, remind: 0 }),
        day({ title: "等确认", accepted: false }),
      ],
    });
    const items = [...t.section().querySelectorAll("article")];
    expect(items.map((a) => a.className)).toEqual(["shared-day", "shared-day", "shared-day", "shared-day pending-day"]);
    expect(items.map((a) => a.querySelector(".day-symbol")!.textContent)).toEqual(["▦", "♡", "♧", "▦"]);
    expect(items.map((a) => a.querySelector("p")!.textContent)).toEqual(["在一起第 100 天", "还有 20 天", "还有 206 天", "等待双方确认"]);
    expect(items.map((a) => a.querySelector("div > small")!.textContent)).toEqual([
      "2026-03-03 · 在一起",
      "2026-06-30 · 下次见面",
      "1998-01-02 · 生日 · 每年重复",
      "2026-06-13 · 纪念日",
    ]);
  });

  it("lets the partner's proposal be confirmed, and only mine or shared days be removed, at once", () => {
    const theirs = day({ title: "TA的提议", accepted: false, creator: PEER });
    const mine = day({ title: "我的提议", accepted: false, creator: ME });
    const shared = day({ title: "生日", kind: "birthday", annual: true, creator: PEER });
    const t = setup({ days: [theirs, mine, shared] });
    const [a, b, c] = [...t.section().querySelectorAll("article")] as HTMLElement[];
    expect(within(a!).queryByRole("button", { name: /移除/ })).toBeNull();
    expect(within(a!).getByText("不想添加可先不确认").tagName).toBe("SMALL");
    fireEvent.click(within(a!).getByRole("button", { name: "确认共享" }));
    expect(within(b!).queryByRole("button", { name: "确认共享" })).toBeNull();
    within(b!).getByRole("button", { name: "移除我的提议" });
    fireEvent.click(within(c!).getByRole("button", { name: "移除生日" }));
    expect(t.send.mock.calls.map(([command]) => command)).toEqual([
      { op: "day.accept", id: theirs.id },
      { op: "day.remove", id: shared.id },
    ]);
  });

  it("disables confirming and removing while not connected", () => {
    setup({ connected: false, days: [day({ accepted: false, creator: PEER }), day({ title: "生日" })] });
    expect((screen.getByRole("button", { name: "确认共享" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "移除生日" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows a day whose date is unreadable with a placeholder, and it can still be removed", () => {
    const broken = day({ title: "坏日期", date: "2026-02-30", kind: "birthday", remind: 7 });
    setup({ days: [broken] });
    expect(document.querySelector("article p")!.textContent).toBe("日期无法显示");
    expect(document.querySelector(".day-reminder")).toBeNull();
    screen.getByRole("button", { name: "移除坏日期" });
  });
});

describe("reminders", () => {
  it.each([
    ["a birthday 3 days ahead, reminded 3 days ahead", day({ kind: "birthday", title: "生日", date: "2000-06-13", annual: true, remind: 3 }), "♡ 生日 · 还有 3 天"],
    ["the same, reminded 1 day ahead", day({ kind: "birthday", title: "生日", date: "2000-06-13", annual: true, remind: 1 }), null],
    ["a meeting on the day itself", day({ kind: "meet", title: "见面", date: "2026-06-10", remind: 0 }), "♡ 见面 · 就是今天"],
    ["a day that has passed", day({ kind: "meet", title: "见面", date: "2026-06-09", remind: 7 }), null],
    ["a together day", day({ kind: "together", title: "在一起", date: "2026-06-10", remind: 7 }), null],
    ["a pending day", day({ title: "纪念日", date: "2026-06-11", accepted: false }), null],
  ])("%s", (_name, shown, reminder) => {
    const t = setup({ days: [shown] });
    expect(t.section().querySelector(".day-reminder")?.textContent ?? null).toBe(reminder);
  });

  it("turn over within a minute after local midnight", () => {
    vi.setSystemTime(new Date(2026, 5, 10, 23, 59, 30));
    const t = setup({ days: [day({ title: "见面", kind: "meet", date: "2026-06-13", remind: 1 })] });
    expect(t.section().querySelector("article p")!.textContent).toBe("还有 3 天");
    act(() => void vi.advanceTimersByTime(60_000));
    expect(t.section().querySelector("article p")!.textContent).toBe("还有 2 天");
    act(() => void vi.advanceTimersByTime(24 * 3_600_000));
    expect(t.section().querySelector(".day-reminder")!.textContent).toBe("♡ 见面 · 还有 1 天");
  });
});

describe("the form", () => {
  const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement & HTMLSelectElement;

  it("starts at today, an anniversary repeating every year and reminded 3 days ahead, with its menus in order", () => {
    const t = setup();
    t.openForm();
    expect(field("日子名称").maxLength).toBe(24);
    expect(field("日子名称").placeholder).toBe("例如：第一次见面的日子");
    expect(field("日子日期").value).toBe("2026-06-10");
    expect([field("日子日期").min, field("日子日期").max]).toEqual(["1900-01-01", "2199-12-31"]);
    expect(texts(field("日子类型"), "option")).toEqual(["在一起", "下次见面", "生日", "纪念日"]);
    expect(field("日子类型").value).toBe("anniversary");
    expect(texts(field("提前提醒"), "option")).toEqual(["当天", "1 天", "3 天", "7 天"]);
    expect(field("提前提醒").value).toBe("3");
    expect(field("每年重复").checked).toBe(true);
    expect(t.section().querySelector(".day-form .muted")!.textContent).toBe("提醒在应用中显示；2 月 29 日在非闰年按 2 月 28 日提醒。共享上限 20 个。");
  });

  it.each([
    ["meet", false, true],
    ["together", false, true],
    ["birthday", true, false],
    ["anniversary", true, false],
  ])("choosing %s sets repeating to %s (disabled: %s)", (kind, checked, disabled) => {
    const t = setup();
    t.openForm();
    fireEvent.change(field("日子类型"), { target: { value: kind === "meet" ? "birthday" : "meet" } });
    fireEvent.change(field("日子类型"), { target: { value: kind } });
    expect([field("每年重复").checked, field("每年重复").disabled]).toEqual([checked, disabled]);
  });

  it("sends a title of 24 characters with a trailing blank trimmed; a title of blanks keeps the button disabled", async () => {
    const t = setup();
    t.openForm();
    fireEvent.change(field("日子名称"), { target: { value: "   " } });
    expect(t.submitButton().disabled).toBe(true);
    const title = "我".repeat(23) + "们";
    fireEvent.change(field("日子名称"), { target: { value: `${title} ` } });
    fireEvent.change(field("日子类型"), { target: { value: "birthday" } });
    fireEvent.change(field("日子日期"), { target: { value: "2000-02-29" } });
    fireEvent.change(field("提前提醒"), { target: { value: "7" } });
    fireEvent.click(t.submitButton());
    await settle();
    expect(t.send).toHaveBeenCalledWith({ op: "day.add", day: { title, date: "2000-02-29", kind: "birthday", annual: true, remind: 7 } });
    // The form stays open with its values.
    expect(field("日子名称").value).toBe(`${title} `);
  });

  it.each([["2026-02-30"], ["1899-12-31"], [""]])("refuses the date %j with a message and sends nothing", (date) => {
    const t = setup();
    t.openForm();
    fireEvent.change(field("日子名称"), { target: { value: "见面" } });
    fireEvent.change(field("日子日期"), { target: { value: date } });
    fireEvent.click(t.submitButton());
    expect(screen.getByRole("alert").textContent).toBe("请填写名称和有效日期");
    expect(t.send).not.toHaveBeenCalled();
  });

  it.each([
    ["not connected", { connected: false }],
    ["not paired", { paired: undefined }],
  ])("keeps submitting disabled while %s", (_name, fields) => {
    const t = setup(fields);
    t.openForm();
    fireEvent.change(field("日子名称"), { target: { value: "见面" } });
    expect(t.submitButton().disabled).toBe(true);
  });

  it("adds until the first snapshot after the hand-over, even when it repeats the last refusal", async () => {
    const full = "共享日子已达上限";
    const t = setup({ error: full });
    t.openForm();
    fireEvent.change(field("日子名称"), { target: { value: "见面" } });
    for (let attempt = 0; attempt < 2; attempt++) {
      fireEvent.click(t.submitButton());
      expect(t.submitButton().textContent).toBe("正在添加…");
      expect(t.submitButton().disabled).toBe(true);
      await settle();
      t.show({ error: full });
      expect(t.submitButton().textContent).toBe("邀请对方共同记住");
      expect(t.submitButton().disabled).toBe(false);
    }
    expect(t.send).toHaveBeenCalledTimes(2);
  });

  it("stops adding when the hand-over is refused, or after the fallback when no snapshot comes", async () => {
    const send = vi.fn().mockRejectedValueOnce("relay").mockResolvedValue(undefined);
    const t = setup({}, send);
    t.openForm();
    fireEvent.change(field("日子名称"), { target: { value: "见面" } });
    fireEvent.click(t.submitButton());
    await settle();
    expect(t.submitButton().textContent).toBe("邀请对方共同记住");
    fireEvent.click(t.submitButton());
    await settle();
    act(() => void vi.advanceTimersByTime(BUSY_FALLBACK_MS - 1));
    expect(t.submitButton().textContent).toBe("正在添加…");
    act(() => void vi.advanceTimersByTime(1));
    expect(t.submitButton().textContent).toBe("邀请对方共同记住");
  });
});
