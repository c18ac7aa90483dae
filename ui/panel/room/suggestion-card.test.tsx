import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Room, RoomMemory, SharedDay, Suggestion } from "../../session/records";
import { SuggestionCard } from "./suggestion-card";
import { SUBMISSION_WAIT_MS } from "./suggestion-submission";
import { testRoom } from "./test-room";

const room = (memories: RoomMemory[] = []): Room => testRoom({ memories });
const memorySuggestion: Suggestion = { kind: "memory", text: "一起看海", sources: ["00000000-0000-4000-8000-000000000001"] };
const daySuggestion: Suggestion = {
  kind: "day",
  day: { title: "第一次见面", date: "2025-04-02", kind: "meet", annual: false, remind: 0 },
  sources: ["00000000-0000-4000-8000-000000000001"],
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup(item: Suggestion, first: Room = room(), days: SharedDay[] = []) {
  const send = vi.fn((_: unknown) => Promise.resolve());
  const view = render(<SuggestionCard r={first} days={days} item={item} send={send} disabled={false} onSource={() => {}} />);
  const show = (r: Room, d: SharedDay[] = days) =>
    view.rerender(<SuggestionCard r={r} days={d} item={item} send={send} disabled={false} onSource={() => {}} />);
  const confirm = () => {
    fireEvent.click(screen.getByRole("button", { name: "核对好了，请TA确认" }));
    fireEvent.click(screen.getByRole("button", { name: "确认" }));
  };
  return { send, show, confirm };
}

const mem = (id: string, creator: string, text = "一起看海"): RoomMemory => ({ id, creator, text, accepted: false });

describe("SuggestionCard", () => {
  it("waits 10 s from the last snapshot, restarting with each one that does not hold its submission", async () => {
    const { send, show, confirm } = setup(memorySuggestion);
    confirm();
    expect(send).toHaveBeenCalledWith({ op: "memory.propose", text: "一起看海" });
    for (let i = 0; i < 3; i++) {
      await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS - 1));
      show(room([mem(`00000000-0000-4000-8000-00000000001${i}`, "peer", `别的 ${i}`)]));
    }
    expect(screen.queryByRole("alert")).toBeNull();
    expect((screen.getByRole("button", { name: "核对好了，请TA确认" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS));
    expect(screen.getByRole("alert").textContent).toBe("暂未确认提交成功，请查看连接状态后重试。");
    expect((screen.getByRole("button", { name: "核对好了，请TA确认" }) as HTMLButtonElement).disabled).toBe(false);
  });

  const ownDay: SharedDay = { ...daySuggestion.day, id: "00000000-0000-4000-8000-00000000000d", creator: "me", accepted: false } as SharedDay;
  it.each([
    ["a memory of mine that already holds the text", memorySuggestion, room([mem("00000000-0000-4000-8000-000000000009", "me")]), [], true],
    ["a day of mine proposed before with the same title and date", daySuggestion, room(), [ownDay], true],
    ["the partner's memory with the text", memorySuggestion, room([mem("00000000-0000-4000-8000-000000000009", "peer")]), [], false],
    ["the partner's identical day", daySuggestion, room(), [{ ...ownDay, creator: "peer" }], false],
  ] as const)("with %s in the room is submitted right after confirming: %s", async (_name, item, r, days, submitted) => {
    const { confirm } = setup(item, r, [...days]);
    confirm();
    await act(async () => {});
    expect(screen.queryByText("已提交，等待TA确认。") !== null).toBe(submitted);
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS));
    expect(screen.queryByRole("alert") === null).toBe(submitted);
  });

  it("takes a memory that arrives while it waits as its submission, and its wait ends there", async () => {
    const { show, confirm } = setup(memorySuggestion);
    confirm();
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS - 1));
    show(room([mem("00000000-0000-4000-8000-00000000000a", "me")]));
    expect(screen.getByText("已提交，等待TA确认。")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("proposes a day only while the edited day is valid, and sends its title trimmed", () => {
    const { send, confirm } = setup(daySuggestion);
    const date = screen.getByLabelText("修改建议日期");
    const button = () => screen.getByRole("button", { name: "核对好了，请TA确认" }) as HTMLButtonElement;
    fireEvent.change(date, { target: { value: "" } });
    expect(button().disabled).toBe(true);
    fireEvent.change(date, { target: { value: "2025-04-03" } });
    fireEvent.change(screen.getByLabelText("修改AI建议"), { target: { value: "  见面日 " } });
    confirm();
    expect(send).toHaveBeenCalledWith({ op: "day.add", day: { title: "见面日", date: "2025-04-03", kind: "meet", annual: false, remind: 0 } });
    expect(button().disabled).toBe(true);
  });

  it("never proposes a suggested day that came in another form, however it is edited", () => {
    setup({ ...daySuggestion, malformed: true } as Suggestion);
    fireEvent.change(screen.getByLabelText("修改AI建议"), { target: { value: "见面日" } });
    expect((screen.getByRole("button", { name: "核对好了，请TA确认" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("says so when the hand-over fails", async () => {
    const send = vi.fn((_: unknown) => Promise.reject(new Error("gone")));
    render(<SuggestionCard r={room()} days={[]} item={memorySuggestion} send={send} disabled={false} onSource={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "核对好了，请TA确认" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "确认" })));
    expect(screen.getByRole("alert").textContent).toBe("提交未完成，请重试");
  });
});
