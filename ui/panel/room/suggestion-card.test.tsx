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
  it("waits one 10 s stretch from confirming, however many snapshots arrive meanwhile", async () => {
    const { send, show, confirm } = setup(memorySuggestion);
    confirm();
    expect(send).toHaveBeenCalledWith({ op: "memory.propose", text: "一起看海" });
    for (let i = 0; i < 9; i++) {
      await act(async () => vi.advanceTimersByTime(1_000));
      show(room([mem(`00000000-0000-4000-8000-00000000001${i}`, "peer", `别的 ${i}`)]));
    }
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS - 9_000));
    expect(screen.getByRole("alert").textContent).toBe("暂未确认提交成功，请查看连接状态后重试。");
    expect((screen.getByRole("button", { name: "核对好了，请TA确认" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("takes only a memory that did not exist at confirming as its submission", async () => {
    const older = mem("00000000-0000-4000-8000-000000000009", "me");
    const { show, confirm } = setup(memorySuggestion, room([older]));
    confirm();
    show(room([older]));
    expect(screen.queryByText("已提交，等待TA确认。")).toBeNull();
    await act(async () => vi.advanceTimersByTime(SUBMISSION_WAIT_MS));
    expect(screen.getByRole("alert").textContent).toBe("暂未确认提交成功，请查看连接状态后重试。");
    confirm();
    show(room([older, mem("00000000-0000-4000-8000-00000000000a", "me")]));
    expect(screen.getByText("已提交，等待TA确认。")).toBeTruthy();
    // The timer of the second attempt ends with the submission.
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
