import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type Snapshot } from "../session/records";
import { BUSY_FALLBACK_MS, useRequestBusy } from "./use-request-busy";
import { useRequestsInFlight } from "./use-requests-in-flight";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const snap = (error?: string): Snapshot => ({ ...defaultSnapshot(), connected: true, ...(error ? { error } : {}) });

function setup() {
  const hook = renderHook(({ s }) => useRequestBusy(s), { initialProps: { s: snap() } });
  const show = (s: Snapshot) => hook.rerender({ s });
  return { hook, show, waiting: () => hook.result.current.busy };
}

const settle = () => act(async () => {});

describe("useRequestBusy", () => {
  it("ends on the first snapshot after the hand-over settled, even one that repeats the last error", async () => {
    const t = setup();
    t.show(snap("对方暂时无法接收"));
    for (let attempt = 0; attempt < 2; attempt++) {
      act(() => t.hook.result.current.run(() => Promise.resolve()));
      expect(t.waiting()).toBe(true);
      await settle();
      expect(t.waiting()).toBe(true);
      // The same refusal again: a new snapshot whose error text equals the last one.
      t.show(snap("对方暂时无法接收"));
      expect(t.waiting()).toBe(false);
    }
  });

  it("does not end on a snapshot that came before the hand-over settled", async () => {
    const t = setup();
    let handOver!: () => void;
    act(() => t.hook.result.current.run(() => new Promise<void>((resolve) => (handOver = resolve))));
    t.show(snap());
    expect(t.waiting()).toBe(true);
    handOver();
    await settle();
    expect(t.waiting()).toBe(true);
    t.show(snap());
    expect(t.waiting()).toBe(false);
  });

  it.each([
    ["a refused hand-over", () => Promise.reject(new Error("relay"))],
    ["a request that throws", () => {
      throw new Error("bridge");
    }],
  ])("ends at once on %s", async (_name, request) => {
    const t = setup();
    act(() => t.hook.result.current.run(request));
    await settle();
    expect(t.waiting()).toBe(false);
  });

  it("ends after the fallback when no snapshot comes, and not before", async () => {
    const t = setup();
    act(() => t.hook.result.current.run(() => Promise.resolve()));
    await settle();
    act(() => void vi.advanceTimersByTime(BUSY_FALLBACK_MS - 1));
    expect(t.waiting()).toBe(true);
    act(() => void vi.advanceTimersByTime(1));
    expect(t.waiting()).toBe(false);
  });
});

describe("useRequestsInFlight", () => {
  it("keeps each control's request apart, and answers only with the snapshots a request names", async () => {
    const hook = renderHook(({ s }) => useRequestsInFlight(s), { initialProps: { s: snap() } });
    const inFlight = () => ["feed", "play", "photo"].filter((c) => hook.result.current.inFlight(c));
    act(() => hook.result.current.run("feed", () => Promise.resolve(), { answeredBy: (s) => s.error !== undefined }));
    act(() => hook.result.current.run("play", () => Promise.reject(new Error("relay"))));
    act(() => hook.result.current.run("photo", () => Promise.resolve()));
    await settle();
    expect(inFlight()).toEqual(["feed", "photo"]);
    hook.rerender({ s: snap() });
    expect(inFlight()).toEqual(["feed"]);
    hook.rerender({ s: snap("今天已经做过这项照顾啦") });
    expect(inFlight()).toEqual([]);
  });
});
