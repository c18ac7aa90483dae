import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type Drawing, type ReceiptPhase, type Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { DrawingComposer } from "./drawing-composer";
import { DRAWING_FULL } from "./drawing-rules";
import { DRAFT_SAVE_FAILED } from "./use-drawing-board";

const KEY = "drawing:http://127.0.0.1:4318:pair-1:default";
const ready: Snapshot = { ...defaultSnapshot(), connected: true, paired: { id: "pair-1", peerId: "peer" } };

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(options: { s?: Snapshot; send?: (c: SessionCommand) => Promise<unknown>; key?: string } = {}) {
  const sent: SessionCommand[] = [];
  const send =
    options.send ??
    ((command: SessionCommand) => {
      sent.push(command);
      return Promise.resolve();
    });
  const props = { s: options.s ?? ready, send, storageKey: options.key ?? KEY };
  const view = render(<DrawingComposer {...props} />);
  const board = screen.getByLabelText("绘画画板");
  // The board is laid out as 512 by 400 pixels at the page's origin: one pixel, one unit.
  board.getBoundingClientRect = () => ({ left: 0, top: 0, width: 512, height: 400 }) as DOMRect;
  const rerender = (next: Partial<typeof props>) => view.rerender(<DrawingComposer {...props} {...next} />);
  return { sent, view, board, rerender };
}

function draw(board: Element, points: Array<[number, number]>, button = 0) {
  const [first, ...rest] = points;
  fireEvent.pointerDown(board, { pointerId: 1, button, clientX: first![0], clientY: first![1] });
  for (const [x, y] of rest) fireEvent.pointerMove(board, { pointerId: 1, clientX: x, clientY: y });
  fireEvent.pointerUp(board, { pointerId: 1 });
}

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null") as Drawing | null;
// Text queries: role queries with names are slow enough to time out on a busy machine.
const sendButton = () => screen.getByText(/寄出这张画|正在寄出/) as HTMLButtonElement;
const tool = (name: string) => screen.getByText(name) as HTMLButtonElement;
const withReceipt = (id: string, phase: ReceiptPhase): Snapshot => ({ ...ready, receipts: { [id]: phase }, receiptOrder: [id] });

describe("DrawingComposer", () => {
  it("draws a tap as a dot, keeps the draft and makes the drawing sendable", () => {
    const { board } = mount();
    expect(sendButton().disabled).toBe(true);
    draw(board, [[40, 30]]);
    expect(stored()).toEqual({ strokes: [{ color: "#604c47", width: 7, points: [[40, 30]] }] });
    expect(board.querySelector("polyline")!.getAttribute("points")).toBe("40,30 40.01,30");
    expect(sendButton().disabled).toBe(false);
  });

  it("adds a point for a move of 2 units but not of 1", () => {
    const { board } = mount();
    draw(board, [[10, 10], [11, 10], [12, 10]]);
    expect(stored()!.strokes[0]!.points).toEqual([[10, 10], [12, 10]]);
  });

  it("draws nothing with the secondary button", () => {
    const { board } = mount();
    draw(board, [[10, 10], [50, 50]], 2);
    expect(stored()).toBeNull();
  });

  it("stores an eraser stroke in the paper colour at width 28", () => {
    const { board } = mount();
    fireEvent.click(tool("橡皮"));
    fireEvent.change(screen.getByLabelText("画笔粗细"), { target: { value: "3" } });
    draw(board, [[5, 5]]);
    expect(stored()!.strokes[0]).toMatchObject({ color: "#fffaf3", width: 28 });
  });

  it.each([
    ["bad JSON", "{"],
    ["a width of 5", JSON.stringify({ strokes: [{ color: "#604c47", width: 5, points: [[1, 1]] }] })],
    ["an empty stroke list", JSON.stringify({ strokes: [] })],
  ])("drops a stored draft with %s and starts empty", (_name, text) => {
    localStorage.setItem(KEY, text);
    const { board } = mount();
    expect(board.querySelectorAll("polyline")).toHaveLength(0);
    expect(screen.getByText("随手画一点，寄给想念的人")).toBeTruthy();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("keeps drawing and says so when storage refuses the draft", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const { board } = mount();
    draw(board, [[10, 10]]);
    expect(board.querySelectorAll("polyline")).toHaveLength(1);
    expect(screen.getByRole("status").textContent).toBe(DRAFT_SAVE_FAILED);
  });

  it("refuses the 101st stroke; undo makes room but the message stays until cleared", () => {
    localStorage.setItem(KEY, JSON.stringify({ strokes: Array.from({ length: 100 }, () => ({ color: "#604c47", width: 7, points: [[1, 1]] })) }));
    const { board } = mount();
    draw(board, [[200, 200]]);
    expect(board.querySelectorAll("polyline")).toHaveLength(100);
    expect(screen.getByRole("status").textContent).toBe(DRAWING_FULL);
    fireEvent.click(tool("撤销"));
    draw(board, [[200, 200]]);
    expect(stored()!.strokes.at(-1)!.points).toEqual([[200, 200]]);
    expect(screen.getByRole("status").textContent).toBe(DRAWING_FULL);
    fireEvent.click(tool("清空"));
    expect(screen.queryByRole("status")).toBeNull();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("sends the drawing, holds the board while it is on its way and empties it once stored", () => {
    const { board, sent, rerender } = mount();
    draw(board, [[10, 10], [20, 20]]);
    fireEvent.click(sendButton());
    expect(sent).toEqual([{ op: "action.send", id: expect.stringMatching(/^[0-9a-f-]{36}$/), kind: "drawing", drawing: stored() }]);
    const id = (sent[0] as { id: string }).id;
    expect(sendButton().textContent).toBe("正在寄出…");
    expect(sendButton().disabled).toBe(true);
    expect((tool("撤销")).disabled).toBe(true);
    draw(board, [[300, 300]]);
    expect(stored()!.strokes).toHaveLength(1);

    rerender({ s: withReceipt(id, "sending") });
    expect(sendButton().textContent).toBe("正在寄出…");
    rerender({ s: withReceipt(id, "stored") });
    expect(sendButton().textContent).toBe("寄出这张画 ↗");
    expect(board.querySelectorAll("polyline")).toHaveLength(0);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    ["a failed receipt", (id: string) => withReceipt(id, "failed")],
    ["receipts that vanish after the session was reset", () => ({ ...ready, receipts: {}, receiptOrder: [] })],
  ])("gives the board back with the drawing intact after %s", (_name, next) => {
    const { board, sent, rerender } = mount();
    draw(board, [[10, 10]]);
    fireEvent.click(sendButton());
    const id = (sent[0] as { id: string }).id;
    rerender({ s: withReceipt(id, "sending") });
    rerender({ s: next(id) });
    expect(sendButton().textContent).toBe("寄出这张画 ↗");
    expect(stored()!.strokes).toHaveLength(1);
    draw(board, [[100, 100]]);
    expect(stored()!.strokes).toHaveLength(2);
  });

  it("gives the board back at once when the send itself is refused", async () => {
    const { board } = mount({ send: () => Promise.reject("此窗口无权限") });
    draw(board, [[10, 10]]);
    await act(async () => fireEvent.click(sendButton()));
    expect(sendButton().textContent).toBe("寄出这张画 ↗");
    expect(stored()!.strokes).toHaveLength(1);
  });

  it("starts afresh with the other draft when the pair or server changes, leaving the old draft", () => {
    const other = "drawing:http://127.0.0.1:4318:pair-2:default";
    localStorage.setItem(other, JSON.stringify({ strokes: [{ color: "#8999bb", width: 3, points: [[9, 9]] }] }));
    const { board, rerender } = mount();
    draw(board, [[10, 10]]);
    fireEvent.click(sendButton());
    rerender({ storageKey: other, s: { ...ready, paired: { id: "pair-2", peerId: "peer" } } });
    expect(sendButton().textContent).toBe("寄出这张画 ↗");
    expect(screen.getByLabelText("绘画画板").querySelector("polyline")!.getAttribute("stroke")).toBe("#8999bb");
    expect(stored()!.strokes).toHaveLength(1);
  });

  it.each([
    ["not connected", { ...ready, connected: false }],
    ["not paired", { ...ready, paired: undefined }],
  ])("cannot send while %s", (_name, s) => {
    const { board } = mount({ s });
    draw(board, [[10, 10]]);
    expect(sendButton().disabled).toBe(true);
  });
});
