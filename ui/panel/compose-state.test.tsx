import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type Snapshot } from "../session/records";
import { CardBoundary } from "./card-boundary";
import { useComposeState, type Send } from "./compose-state";
import { draftKey } from "./draft-storage";

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.restoreAllMocks();
});

const SERVER = "http://127.0.0.1:4318";
function paired(fields: Partial<Snapshot> = {}): Snapshot {
  return { ...defaultSnapshot(SERVER), connected: true, paired: { id: "pair-1", peerId: "peer" }, ...fields };
}

function mount(first: Snapshot, send: Send = vi.fn(() => Promise.resolve())) {
  const view = renderHook(({ s, profile }) => useComposeState(s, send, profile), { initialProps: { s: first, profile: "qa-a" } });
  return { ...view, send };
}

function sentId(send: Send): string {
  const calls = (send as ReturnType<typeof vi.fn>).mock.calls;
  return (calls[calls.length - 1]![0] as { id: string }).id;
}

describe("the pending note", () => {
  it("clears the text and the draft on delivery when the text is still what was sent", () => {
    const { result, rerender, send } = mount(paired());
    act(() => result.current.edit("晚安"));
    act(() => result.current.sendNote());
    expect(result.current.pending).toBe(true);
    const id = sentId(send);
    rerender({ s: paired({ receipts: { [id]: "sending" }, receiptOrder: [id] }), profile: "qa-a" });
    expect(result.current.pending).toBe(true);
    rerender({ s: paired({ receipts: { [id]: "accepted" }, receiptOrder: [id] }), profile: "qa-a" });
    expect(result.current).toMatchObject({ pending: false, text: "" });
    expect(localStorage.getItem(draftKey("note", SERVER, "pair-1", "qa-a"))).toBeNull();
  });

  it("never erases what was typed after pressing send", () => {
    const { result, rerender, send } = mount(paired());
    act(() => result.current.edit("第一句"));
    act(() => result.current.sendNote());
    act(() => result.current.edit("第一句，第二句"));
    const id = sentId(send);
    rerender({ s: paired({ receipts: { [id]: "shown" }, receiptOrder: [id] }), profile: "qa-a" });
    expect(result.current).toMatchObject({ pending: false, text: "第一句，第二句" });
    expect(localStorage.getItem(draftKey("note", SERVER, "pair-1", "qa-a"))).toBe("第一句，第二句");
  });

  it("keeps the text and the reply target when the receipt fails", () => {
    const letter = { id: "00000000-0000-4000-8000-000000000001", pairId: "pair-1", kind: "note" as const, text: "在吗", at: 1, expires: 2 };
    const { result, rerender, send } = mount(paired());
    act(() => result.current.replyTo(letter));
    act(() => result.current.edit("在"));
    act(() => result.current.sendNote());
    expect((send as ReturnType<typeof vi.fn>).mock.calls[0]![0]).toMatchObject({ kind: "note_reply", text: "在", replyTo: letter.id });
    const id = sentId(send);
    rerender({ s: paired({ receipts: { [id]: "failed" }, receiptOrder: [id] }), profile: "qa-a" });
    expect(result.current).toMatchObject({ pending: false, text: "在", replyTarget: letter });
  });

  it("stops waiting when the shell refuses the send", async () => {
    const send = vi.fn(() => Promise.reject("此窗口无权限"));
    const { result } = mount(paired(), send);
    act(() => result.current.edit("嗨"));
    await act(async () => result.current.sendNote());
    expect(result.current).toMatchObject({ pending: false, text: "嗨" });
  });

  it.each([
    ["the pair", paired({ paired: { id: "pair-2", peerId: "peer" } })],
    ["the server", paired({ server: "https://relay.example.com" })],
  ])("settles when %s changes", (_, next) => {
    const { result, rerender } = mount(paired());
    act(() => result.current.edit("嗨"));
    act(() => result.current.sendNote());
    rerender({ s: next, profile: "qa-a" });
    expect(result.current.pending).toBe(false);
  });
});

describe("note drafts", () => {
  it("load per server, pair and profile, and a dissolved pair's drafts go", () => {
    localStorage.setItem(draftKey("note", SERVER, "pair-1", "qa-b"), "B 的草稿");
    localStorage.setItem(draftKey("drawing", SERVER, "pair-1", "qa-a"), "{}");
    const { result, rerender } = mount(paired());
    act(() => result.current.edit("A 的草稿"));
    rerender({ s: paired(), profile: "qa-b" });
    expect(result.current.text).toBe("B 的草稿");
    rerender({ s: paired(), profile: "qa-a" });
    expect(result.current.text).toBe("A 的草稿");
    rerender({ s: { ...paired(), paired: undefined }, profile: "qa-a" });
    expect(result.current.text).toBe("");
    expect(localStorage.getItem(draftKey("note", SERVER, "pair-1", "qa-a"))).toBeNull();
    expect(localStorage.getItem(draftKey("drawing", SERVER, "pair-1", "qa-a"))).toBeNull();
  });

  it("read as empty and keep the typing going when storage fails", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const { result } = mount(paired());
    expect(result.current.text).toBe("");
    act(() => result.current.edit("照样能写"));
    expect(result.current.text).toBe("照样能写");
  });
});

describe("the card boundary", () => {
  function Fragile({ value }: { value: unknown }) {
    if (typeof value !== "string") throw new TypeError("not a text");
    return <p>{value}</p>;
  }

  it("shows its placeholder for a record that fails and recovers with the next record", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const view = render(
      <CardBoundary resetKey={1} fallback={<p>占位</p>}>
        <Fragile value={{}} />
      </CardBoundary>,
    );
    expect(screen.getByText("占位")).toBeTruthy();
    view.rerender(
      <CardBoundary resetKey={1} fallback={<p>占位</p>}>
        <Fragile value="好了" />
      </CardBoundary>,
    );
    expect(screen.getByText("占位")).toBeTruthy();
    view.rerender(
      <CardBoundary resetKey={2} fallback={<p>占位</p>}>
        <Fragile value="好了" />
      </CardBoundary>,
    );
    expect(screen.getByText("好了")).toBeTruthy();
  });
});
